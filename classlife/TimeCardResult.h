// TimeCardResult: the reply model of "FINDDAYMJK", a child's attendance
// punches of one day.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class TimeCardResult {
public:
    // timeCards is set only when "RETURN_CODE" is "00" and "RESULT" →
    // "dateTime" is an array: its elements as texts (a number as its decimal
    // text; elements of other kinds are skipped).
    static std::shared_ptr<TimeCardResult> timeCardResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<TimeCardResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::vector<std::string>> timeCards;
};
