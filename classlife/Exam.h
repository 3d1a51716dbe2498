// The test-score records: Exam (one exam result of a child, a row of the
// score list, handed to the detail) and ExamDetail (the "EXAMRESULE" reply
// read for the detail: the class's score bands with their shares and the
// child's differences from the class average in the subject's exams).
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Exam {
public:
    // "result" may be a number: it keeps its decimal text.
    static std::shared_ptr<Exam> examWithDict(const platform::Json& dict);
    static FieldTable<Exam> fields();
    // One exam per object of the reply's "RESULT" array, in order.
    static std::vector<std::shared_ptr<Exam>> examsOfReply(const platform::Json& reply);

    std::string stuCode, result, tchNote, examCode, examTime, examName, sbjName;
};

struct ExamDetail {
    // One band per element of "RESULT" → "bing", in order; an unnamed band is "未分配".
    std::vector<std::string> resultArr;
    std::vector<std::int64_t> numberArr, minScoreArr, maxScoreArr;
    // Each band's share of the pupils (count ÷ sum), 0 for every band when
    // the counts sum to 0.
    std::vector<double> scale;
    // Score − average for each of "RESULT" → "sbjexam"; an empty or missing
    // value counts as 0.
    std::vector<std::int64_t> difference_results;
    // The largest and smallest difference, 0 always between them.
    std::int64_t max = 0, min = 0;

    static ExamDetail fromResult(const platform::Json& result);
};

// The subjects of `exams` in the order they first appear, each once.
std::vector<std::string> subjectsOf(const std::vector<std::shared_ptr<Exam>>& exams);
