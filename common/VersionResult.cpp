#include "common/VersionResult.h"

std::shared_ptr<VersionResult> VersionResult::VersionResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<VersionResult>();
    r->returnCode = platform::jString(dict, "RETURN_CODE");
    r->returnMsg = platform::jString(dict, "RETURN_MSG");
    if (r->returnCode == "00") {
        const auto& result = platform::jObject(dict, "RESULT");
        r->desc = platform::jString(result, "desc");
        r->coerce = platform::jString(result, "coerce");
    }
    return r;
}
