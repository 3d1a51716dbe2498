// The educational log of a class: EducationalLog, one entry, and
// EducationalLogResult, the reply model of "GETCLASSLOGS".
//
// An entry measures its text once, when built: system font 15, wrapped at
// characters within the screen width − 50, at most 10000 points high.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/Geometry.h"
#include "platform/JsonFwd.h"

class EducationalLog {
public:
    static std::shared_ptr<EducationalLog> EducationalLogWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<EducationalLog> fields();

    void computeSize();

    std::string content;
    std::string shcoolCode;
    std::string createTime;
    std::string logId;
    std::string classCode;
    std::string creater;
    std::string isvalid;
    platform::Size contentSize;
};

class EducationalLogResult {
public:
    // logs is set only for "RETURN_CODE" "00": one entry per object of
    // "RESULT" → "classLogs" in order, empty when there is no such array.
    static std::shared_ptr<EducationalLogResult> EducationalLogResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<EducationalLogResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::vector<std::shared_ptr<EducationalLog>>> logs;
};
