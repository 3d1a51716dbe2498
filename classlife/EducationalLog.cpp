#include "classlife/EducationalLog.h"

#include "common/ModelDecoding.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"

using platform::jString;

std::shared_ptr<EducationalLog> EducationalLog::EducationalLogWithDict(const platform::Json& dict) {
    auto log = std::make_shared<EducationalLog>();
    log->content = jString(dict, "content");
    log->shcoolCode = jString(dict, "shcoolCode");
    log->createTime = jString(dict, "createTime");
    log->logId = jString(dict, "logId");
    log->classCode = jString(dict, "classCode");
    log->creater = jString(dict, "creater");
    log->isvalid = jString(dict, "isvalid");
    log->computeSize();
    return log;
}

void EducationalLog::computeSize() {
    const double w = platform::Screen::bounds().width();
    contentSize =
        platform::measureText(content, platform::Font::system(15), {w - 50, 10000}, platform::LineBreakMode::CharWrap);
}

std::shared_ptr<EducationalLogResult> EducationalLogResult::EducationalLogResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<EducationalLogResult>();
    r->returnCode = jString(dict, "RETURN_CODE");
    r->returnMsg = jString(dict, "RETURN_MSG");
    if (r->returnCode == "00") {
        r->logs = decodeObjects(platform::jArray(platform::jObject(dict, "RESULT"), "classLogs"),
                                EducationalLog::EducationalLogWithDict);
    }
    return r;
}
