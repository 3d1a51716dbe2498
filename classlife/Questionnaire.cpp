/*
 * Decodes the questionnaire replies and formats submitted answers. Field tables map JSON keys to
 * string members, and readFields fills a record from them. The two result readers then decode
 * their nested arrays only when RETURN_CODE is "00", passing each element to the single-record
 * readers. The answertext helpers mark typed answers with "@" and strip it for display, and
 * answerResultText packs each question's current answers into JSON text.
 */
#include "classlife/Questionnaire.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

using platform::jArray;
using platform::jObject;
using platform::Json;

namespace {
// "qcount" and "dcount" come last, as the reply's reader takes them.
const ModelField<Questionnaire> kQuestionnaireFields[] = {
    {"createTime", &Questionnaire::createTime},
    {"creatorCode", &Questionnaire::creatorCode},
    {"isUnend", &Questionnaire::isUnend},
    {"isStart", &Questionnaire::isStart},
    {"isAnonymous", &Questionnaire::isAnonymous},
    {"qtnNote", &Questionnaire::qtnNote},
    {"endTime", &Questionnaire::endTime},
    {"startTime", &Questionnaire::startTime},
    {"qtnCode", &Questionnaire::qtnCode},
    {"qtnName", &Questionnaire::qtnName},
    {"objType", &Questionnaire::objType},
    {"objCode", &Questionnaire::objCode},
    {"qtnId", &Questionnaire::qtnId},
    {"creatorType", &Questionnaire::creatorType},
    {"isValid", &Questionnaire::isValid},
    {"isAnswer", &Questionnaire::isAnswer},
    {"state", &Questionnaire::state},
    {"stateDepict", &Questionnaire::stateDepict},
    {"isAnonymity", &Questionnaire::isAnonymity},
    {"qcount", &Questionnaire::qcount},
    {"dcount", &Questionnaire::dcount},
};
// Both result tables read only the envelope's RETURN_CODE and RETURN_MSG, which the readers
// compare with "00".
const ModelField<QuestionnaireResult> kQuestionnaireResultFields[] = {
    {"RETURN_CODE", &QuestionnaireResult::returnCode},
    {"RETURN_MSG", &QuestionnaireResult::returnMsg},
};
const ModelField<Question> kQuestionFields[] = {
    {"qtnCode", &Question::qtnCode},     {"createTime", &Question::createTime}, {"sort", &Question::sort},
    {"questCode", &Question::questCode}, {"questType", &Question::questType},   {"isInput", &Question::isInput},
    {"questName", &Question::questName}, {"isValid", &Question::isValid},       {"questId", &Question::questId},
};
const ModelField<QusetionResult> kQusetionResultFields[] = {
    {"RETURN_CODE", &QusetionResult::returnCode},
    {"RETURN_MSG", &QusetionResult::returnMsg},
};

// A non-array gives an empty list, and elements that are not strings are dropped: ["A", 1, "B"]
// gives "A", "B".
std::vector<std::string> answerTexts(const Json& array) {
    std::vector<std::string> out;
    if (!array.is_array()) return out;
    for (const Json& a : array)
        if (a.is_string()) out.push_back(a.get<std::string>());
    return out;
}
}  // namespace

FieldTable<Questionnaire> Questionnaire::fields() {
    return kQuestionnaireFields;
}

std::shared_ptr<Questionnaire> Questionnaire::questionnaireWithDict(const Json& dict) {
    auto q = std::make_shared<Questionnaire>();
    readFields(*q, dict);
    return q;
}

FieldTable<QuestionnaireResult> QuestionnaireResult::fields() {
    return kQuestionnaireResultFields;
}

std::shared_ptr<QuestionnaireResult> QuestionnaireResult::questionnaireResultWithDict(const Json& dict) {
    auto r = std::make_shared<QuestionnaireResult>();
    readFields(*r, dict);
    const Json& result = jObject(dict, "RESULT");
    // Any other code, or a missing array, leaves questionnaires unset, which is distinct from an
    // empty list.
    if (r->returnCode == "00" && result.contains("questionnaires") && result["questionnaires"].is_array())
        r->questionnaires = decodeObjects(result["questionnaires"], Questionnaire::questionnaireWithDict);
    return r;
}

std::shared_ptr<Answer> Answer::answerWithDict(const Json& dict) {
    auto a = std::make_shared<Answer>();
    a->code = platform::jString(dict, "code");
    a->answers = answerTexts(jArray(dict, "answer"));
    return a;
}

std::shared_ptr<QuestOption> QuestOption::questOptionWithDict(const Json& dict) {
    // With several members, the key is the first the iterator yields and the others are ignored.
    if (!dict.is_object() || dict.empty()) return nullptr;
    auto o = std::make_shared<QuestOption>();
    o->key = dict.begin().key();
    o->value = platform::jString(dict, o->key);
    return o;
}

FieldTable<Question> Question::fields() {
    return kQuestionFields;
}

std::shared_ptr<Question> Question::questionWithDict(const Json& dict) {
    auto q = std::make_shared<Question>();
    readFields(*q, dict);
    // questOptions becomes an empty vector rather than staying unset when the array exists but
    // none of its elements is an option.
    if (dict.is_object() && dict.contains("questOptions") && dict["questOptions"].is_array()) {
        const Json& options = dict["questOptions"];
        q->questOptions.emplace();
        for (const Json& o : options)
            if (auto option = QuestOption::questOptionWithDict(o)) q->questOptions->push_back(option);
    }
    return q;
}

FieldTable<QusetionResult> QusetionResult::fields() {
    return kQusetionResultFields;
}

std::shared_ptr<QusetionResult> QusetionResult::qusetionResultWithDict(const Json& dict) {
    auto r = std::make_shared<QusetionResult>();
    readFields(*r, dict);
    if (r->returnCode == "00") {
        const Json& result = jObject(dict, "RESULT");
        // The answers come from "RESULT" → "answer" → "answerResult", and on any other code both
        // vectors stay empty.
        r->questions = decodeObjects(jArray(result, "quests"), Question::questionWithDict);
        r->answers = decodeObjects(jArray(jObject(result, "answer"), "answerResult"), Answer::answerWithDict);
    }
    return r;
}

namespace answertext {
std::string typed(const std::string& text) {
    // typed("") is "@", and typed("hi") is "@hi".
    return "@" + text;
}
bool isTyped(const std::string& answer) {
    // Any "@" counts, so "a@b" is typed too.
    return answer.find('@') != std::string::npos;
}
std::string shown(const std::string& answer) {
    // Every "@" is removed, not only the first: "@a@b" gives "ab".
    std::string out;
    for (char c : answer)
        if (c != '@') out += c;
    return out;
}
}  // namespace answertext

std::string answerResultText(const std::vector<std::shared_ptr<Question>>& questions) {
    Json all = Json::array();
    for (const auto& q : questions) {
        Json answers = Json::array();
        // Answers are copied in the order they were added, and two questions give an array of two
        // objects.
        for (const auto& a : q->answers) answers.push_back(a);
        all.push_back(Json{{"code", q->questCode}, {"answer", std::move(answers)}});
    }
    return platform::toJsonText(all);
}
