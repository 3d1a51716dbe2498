/*
 * Decodes score records. Each exam is read by its keys, and a reply's "RESULT" array becomes a
 * list of exams. The detail reply becomes parallel band vectors, each band's share, and the
 * per-exam differences from the class average.
 */
#include "classlife/Exam.h"

#include <algorithm>

#include "common/ModelDecoding.h"
#include "platform/Json.h"

using platform::Json;

namespace {
const ModelField<Exam> kExamFields[] = {
    {"stuCode", &Exam::stuCode},   {"result", &Exam::result},     {"tchNote", &Exam::tchNote},
    {"examCode", &Exam::examCode}, {"examTime", &Exam::examTime}, {"examName", &Exam::examName},
    {"sbjName", &Exam::sbjName},
};
}  // namespace

FieldTable<Exam> Exam::fields() {
    return kExamFields;
}

std::shared_ptr<Exam> Exam::examWithDict(const Json& dict) {
    auto e = std::make_shared<Exam>();
    readFields(*e, dict);
    return e;
}

std::vector<std::shared_ptr<Exam>> Exam::examsOfReply(const Json& reply) {
    // Anything other than an object holding "RESULT" passes a null value to decodeObjects.
    return decodeObjects(reply.is_object() && reply.contains("RESULT") ? reply["RESULT"] : Json(), examWithDict);
}

ExamDetail ExamDetail::fromResult(const Json& result) {
    ExamDetail d;
    for (const Json& band : platform::jArray(result, "bing")) {
        std::string name = platform::jString(band, "result");
        d.resultArr.push_back(name.empty() ? "未分配" : name);
        d.numberArr.push_back(platform::jInt(band, "cn"));
        d.minScoreArr.push_back(platform::jInt(band, "minScore"));
        d.maxScoreArr.push_back(platform::jInt(band, "maxScore"));
    }
    double sum = 0;
    for (auto n : d.numberArr) sum += static_cast<double>(n);
    // Counts 3, 5 and 2, for example, sum to 10 and give shares of 0.3, 0.5 and 0.2.
    for (auto n : d.numberArr) d.scale.push_back(sum > 0 ? static_cast<double>(n) / sum : 0);
    for (const Json& exam : platform::jArray(result, "sbjexam")) {
        const std::int64_t diff = platform::jInt(exam, "score") - platform::jInt(exam, "avgScore");
        // max and min start at 0, so with differences 5 and 8 min stays 0; with no exams both stay
        // 0.
        d.max = std::max(d.max, diff);
        d.min = std::min(d.min, diff);
        d.difference_results.push_back(diff);
    }
    return d;
}

std::vector<std::string> subjectsOf(const std::vector<std::shared_ptr<Exam>>& exams) {
    std::vector<std::string> out;
    for (const auto& e : exams)
        if (std::find(out.begin(), out.end(), e->sbjName) == out.end()) out.push_back(e->sbjName);
    return out;
}
