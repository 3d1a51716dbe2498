#include "classlife/Leave.h"

#include "common/ModelDecoding.h"

using platform::jString;

std::shared_ptr<Leave> Leave::leaveWithDict(const platform::Json& dict) {
    auto l = std::make_shared<Leave>();
    l->startDate = jString(dict, "startDate");
    l->endDate = jString(dict, "endDate");
    l->state = jString(dict, "state");
    l->leaveCode = jString(dict, "leaveCode");
    return l;
}

std::shared_ptr<LeaveResult> LeaveResult::leaveResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<LeaveResult>();
    r->returnCode = jString(dict, "RETURN_CODE");
    r->returnMsg = jString(dict, "RETURN_MSG");
    if (r->returnCode != "00") return r;
    const platform::Json& result = platform::jObject(dict, "RESULT");
    auto list = result.find("list");
    if (list != result.end() && list->is_array()) r->leaves = decodeObjects(*list, Leave::leaveWithDict);
    return r;
}

std::shared_ptr<LeaveContent> LeaveContent::leaveContentWithDict(const platform::Json& dict) {
    auto c = std::make_shared<LeaveContent>();
    c->startDate = jString(dict, "startDate");
    c->endDate = jString(dict, "endDate");
    c->note = jString(dict, "note");
    c->tchName = jString(dict, "tchName");
    c->message = jString(dict, "message");
    c->ratifyDate = jString(dict, "ratifyDate");
    c->state = jString(dict, "state");
    c->tch_code = jString(dict, "tch_code");
    c->tch_photo = jString(dict, "tch_photo");
    return c;
}

std::shared_ptr<LeaveContentResult> LeaveContentResult::leaveContentResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<LeaveContentResult>();
    r->returnCode = jString(dict, "RETURN_CODE");
    r->returnMsg = jString(dict, "RETURN_MSG");
    if (r->returnCode == "00") r->content = LeaveContent::leaveContentWithDict(platform::jObject(dict, "RESULT"));
    return r;
}

std::string leaveStateText(const std::string& state) {
    if (state == "I") return "待批假";
    if (state == "Y") return "已准假";
    if (state == "N") return "未准假";
    return {};
}
