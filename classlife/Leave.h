// The leave records' models: Leave, one request of a child's list, and
// LeaveResult, the reply of "FINDLEAVELISTBYSTUDENT"; LeaveContent, the
// detail of one request, and LeaveContentResult, the reply of
// "FINDLEAVEDETAIL". A request's state is "I" waiting, "Y" granted or "N"
// refused.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Leave {
public:
    // Every field is the text under its key; a missing key reads as "".
    static std::shared_ptr<Leave> leaveWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<Leave> fields();

    std::string startDate;
    std::string endDate;
    std::string state;
    std::string leaveCode;
};

class LeaveResult {
public:
    // leaves is set only when "RETURN_CODE" is "00" and "RESULT" → "list"
    // is an array: one Leave per object element, in order.
    static std::shared_ptr<LeaveResult> leaveResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<LeaveResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::vector<std::shared_ptr<Leave>>> leaves;
};

class LeaveContent {
public:
    // Every field is the text under its key; a missing key reads as "".
    static std::shared_ptr<LeaveContent> leaveContentWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<LeaveContent> fields();

    std::string startDate;
    std::string endDate;
    std::string note;
    std::string tchName;
    std::string message;
    std::string ratifyDate;
    std::string state;
    std::string tch_code;
    std::string tch_photo;
};

class LeaveContentResult {
public:
    // content is made from "RESULT" only when "RETURN_CODE" is "00".
    static std::shared_ptr<LeaveContentResult> leaveContentResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<LeaveContentResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::shared_ptr<LeaveContent> content;
};

// A state as a user reads it: "待批假", "已准假", "未准假"; "" for any other.
std::string leaveStateText(const std::string& state);
