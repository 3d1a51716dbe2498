/*
 * Turns server replies about leave requests into models, through one key-to-member table per class
 * that the shared readFields helper walks. Each result type first reads "RETURN_CODE" and
 * "RETURN_MSG". It decodes its "RESULT" payload only when the code is "00", so a failed reply
 * gives a model with an unset or null payload. leaveStateText maps the one-letter state codes to
 * the text a user sees.
 */
#include "classlife/Leave.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
// Each entry pairs a reply key with the member it fills, and fields() returns this table to the
// decoding helpers.
const ModelField<Leave> kLeaveFields[] = {
    {"startDate", &Leave::startDate},
    {"endDate", &Leave::endDate},
    {"state", &Leave::state},
    {"leaveCode", &Leave::leaveCode},
};
}  // namespace

FieldTable<Leave> Leave::fields() {
    return kLeaveFields;
}

std::shared_ptr<Leave> Leave::leaveWithDict(const platform::Json& dict) {
    auto l = std::make_shared<Leave>();
    readFields(*l, dict);
    return l;
}

namespace {
const ModelField<LeaveResult> kLeaveResultFields[] = {
    {"RETURN_CODE", &LeaveResult::returnCode},
    {"RETURN_MSG", &LeaveResult::returnMsg},
};
}  // namespace

FieldTable<LeaveResult> LeaveResult::fields() {
    return kLeaveResultFields;
}

std::shared_ptr<LeaveResult> LeaveResult::leaveResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<LeaveResult>();
    readFields(*r, dict);
    // On any code other than "00", leaves stays nullopt, which callers can tell apart from an
    // empty list.
    if (r->returnCode != "00") return r;
    const platform::Json& result = platform::jObject(dict, "RESULT");
    auto list = result.find("list");
    // If "list" is missing or is not an array, leaves stays unset. An empty array gives an empty
    // vector.
    if (list != result.end() && list->is_array()) r->leaves = decodeObjects(*list, Leave::leaveWithDict);
    return r;
}

namespace {
const ModelField<LeaveContent> kLeaveContentFields[] = {
    {"startDate", &LeaveContent::startDate}, {"endDate", &LeaveContent::endDate},
    {"note", &LeaveContent::note},           {"tchName", &LeaveContent::tchName},
    {"message", &LeaveContent::message},     {"ratifyDate", &LeaveContent::ratifyDate},
    {"state", &LeaveContent::state},         {"tch_code", &LeaveContent::tch_code},
    {"tch_photo", &LeaveContent::tch_photo},
};
}  // namespace

FieldTable<LeaveContent> LeaveContent::fields() {
    return kLeaveContentFields;
}

std::shared_ptr<LeaveContent> LeaveContent::leaveContentWithDict(const platform::Json& dict) {
    auto c = std::make_shared<LeaveContent>();
    readFields(*c, dict);
    return c;
}

namespace {
const ModelField<LeaveContentResult> kLeaveContentResultFields[] = {
    {"RETURN_CODE", &LeaveContentResult::returnCode},
    {"RETURN_MSG", &LeaveContentResult::returnMsg},
};
}  // namespace

FieldTable<LeaveContentResult> LeaveContentResult::fields() {
    return kLeaveContentResultFields;
}

std::shared_ptr<LeaveContentResult> LeaveContentResult::leaveContentResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<LeaveContentResult>();
    readFields(*r, dict);
    // On failure, content stays null, so readers must check it before use.
    if (r->returnCode == "00") r->content = LeaveContent::leaveContentWithDict(platform::jObject(dict, "RESULT"));
    return r;
}

std::string leaveStateText(const std::string& state) {
    if (state == "I") return "待批假";
    if (state == "Y") return "已准假";
    if (state == "N") return "未准假";
    // An unknown or empty state gives empty text, which shows as a blank line.
    return {};
}
