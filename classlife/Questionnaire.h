// The questionnaire records: Questionnaire (one questionnaire, as the list
// and the detail reply carry it), QuestionnaireResult (the list reply),
// Answer (a parent's submitted answer to one question), QuestOption,
// Question and QusetionResult (the questions reply), and the answer texts
// the answering screen keeps and sends.
//
// An answer text is an option's key exactly as the server gave it, or a
// typed answer: "@" followed by the typed text ("@" alone for an empty
// one). Shown again, any answer holding "@" is a typed answer, shown with
// every "@" removed.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Questionnaire {
public:
    // Reads one questionnaire object; a missing key leaves its field empty,
    // "qcount" and "dcount" (JSON numbers) keep their decimal text.
    static std::shared_ptr<Questionnaire> questionnaireWithDict(const platform::Json& dict);
    static FieldTable<Questionnaire> fields();

    std::string createTime, creatorCode, isUnend, isStart, isAnonymous, qtnNote, endTime, startTime, qtnCode, qtnName,
        objType, objCode, qtnId, creatorType, isValid, isAnswer, state, stateDepict, isAnonymity, qcount, dcount;
};

class QuestionnaireResult {
public:
    // questionnaires is set only for "00" with "RESULT" → "questionnaires" an array.
    static std::shared_ptr<QuestionnaireResult> questionnaireResultWithDict(const platform::Json& dict);
    static FieldTable<QuestionnaireResult> fields();

    std::string returnCode, returnMsg;
    std::optional<std::vector<std::shared_ptr<Questionnaire>>> questionnaires;
};

class Answer {
public:
    // "code" and the texts of the "answer" array (other members are skipped).
    static std::shared_ptr<Answer> answerWithDict(const platform::Json& dict);

    std::string code;
    std::vector<std::string> answers;
};

class QuestOption {
public:
    // An option object has one member: its name is the key, its value the
    // text; null for anything else (not an object, or no member).
    static std::shared_ptr<QuestOption> questOptionWithDict(const platform::Json& dict);

    std::string key;
    std::string value;
};

class Question {
public:
    static std::shared_ptr<Question> questionWithDict(const platform::Json& dict);
    static FieldTable<Question> fields();

    std::string qtnCode, createTime, sort, questCode, questType, isInput, questName, isValid, questId;
    // Only when "questOptions" is an array; elements that are no option are skipped.
    std::optional<std::vector<std::shared_ptr<QuestOption>>> questOptions;
    // The answers given now, in the order they were added.
    std::vector<std::string> answers;

    std::size_t optionCount() const { return questOptions ? questOptions->size() : 0; }
};

class QusetionResult {
public:
    // questions and answers only for "00", each from its array when it is one.
    static std::shared_ptr<QusetionResult> qusetionResultWithDict(const platform::Json& dict);
    static FieldTable<QusetionResult> fields();

    std::string returnCode, returnMsg;
    std::vector<std::shared_ptr<Question>> questions;
    std::vector<std::shared_ptr<Answer>> answers;
};

// Answer texts.
namespace answertext {
// "@" + what was typed.
std::string typed(const std::string& text);
// Whether `answer` is a typed answer (holds "@" anywhere).
bool isTyped(const std::string& answer);
// The answer as shown: every "@" removed.
std::string shown(const std::string& answer);
}  // namespace answertext

// The "answerResult" of a submission: the JSON text of one {"code", "answer"}
// object per question, in page order (an empty array for a question without
// answers).
std::string answerResultText(const std::vector<std::shared_ptr<Question>>& questions);
