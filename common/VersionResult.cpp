/*
 * Reads the version-check reply. The table fills the envelope's code and message, then the update
 * text and the required flag come from "RESULT" when the code is "00".
 */
#include "common/VersionResult.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
const ModelField<VersionResult> kVersionResultFields[] = {
    {"RETURN_CODE", &VersionResult::returnCode},
    {"RETURN_MSG", &VersionResult::returnMsg},
};
}  // namespace

FieldTable<VersionResult> VersionResult::fields() {
    return kVersionResultFields;
}

std::shared_ptr<VersionResult> VersionResult::VersionResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<VersionResult>();
    readFields(*r, dict);
    // With any other code, desc and coerce stay empty.
    if (r->returnCode == "00") {
        const auto& result = platform::jObject(dict, "RESULT");
        r->desc = platform::jString(result, "desc");
        r->coerce = platform::jString(result, "coerce");
    }
    return r;
}
