// VersionResult: the reply model of "CHECKVERSION". `desc` (the text of the
// update alert) and `coerce` ("Y" when the update is required) are read
// from "RESULT" only when "RETURN_CODE" is "00" and "RESULT" is an object.
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class VersionResult {
public:
    static std::shared_ptr<VersionResult> VersionResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<VersionResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::string desc;
    std::string coerce;
};
