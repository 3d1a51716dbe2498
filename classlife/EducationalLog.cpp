/*
 * Decodes the class log reply. The return code and message are read by key, and only a "00" reply
 * goes on to decode each entry of "RESULT" → "classLogs". Each entry measures its text when it is
 * built, so the row heights need no layout pass.
 */
#include "classlife/EducationalLog.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"

namespace {
const ModelField<EducationalLog> kEducationalLogFields[] = {
    {"content", &EducationalLog::content},       {"shcoolCode", &EducationalLog::shcoolCode},
    {"createTime", &EducationalLog::createTime}, {"logId", &EducationalLog::logId},
    {"classCode", &EducationalLog::classCode},   {"creater", &EducationalLog::creater},
    {"isvalid", &EducationalLog::isvalid},
};
}  // namespace

FieldTable<EducationalLog> EducationalLog::fields() {
    return kEducationalLogFields;
}

std::shared_ptr<EducationalLog> EducationalLog::EducationalLogWithDict(const platform::Json& dict) {
    auto log = std::make_shared<EducationalLog>();
    readFields(*log, dict);
    // The text is measured here, once, against the screen width at decode time. Changing content
    // later does not remeasure it unless computeSize is called again.
    log->computeSize();
    return log;
}

void EducationalLog::computeSize() {
    const double w = platform::Screen::bounds().width();
    // The 50 points less than the screen match the log card: 15 points of margin on each side,
    // plus 10 inside the card on each side of the text.
    contentSize =
        platform::measureText(content, platform::Font::system(15), {w - 50, 10000}, platform::LineBreakMode::CharWrap);
}

namespace {
const ModelField<EducationalLogResult> kEducationalLogResultFields[] = {
    {"RETURN_CODE", &EducationalLogResult::returnCode},
    {"RETURN_MSG", &EducationalLogResult::returnMsg},
};
}  // namespace

FieldTable<EducationalLogResult> EducationalLogResult::fields() {
    return kEducationalLogResultFields;
}

std::shared_ptr<EducationalLogResult> EducationalLogResult::EducationalLogResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<EducationalLogResult>();
    readFields(*r, dict);
    if (r->returnCode == "00") {
        r->logs = decodeObjects(platform::jArray(platform::jObject(dict, "RESULT"), "classLogs"),
                                EducationalLog::EducationalLogWithDict);
    }
    return r;
}
