#include "common/ContactInfo.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

std::shared_ptr<ContactInfo> ContactInfo::ContactInfoWithDict(const platform::Json& dict) {
    auto c = std::make_shared<ContactInfo>();
    c->returnCode = platform::jString(dict, "RETURN_CODE");
    c->returnMsg = platform::jString(dict, "RETURN_MSG");
    if (c->returnMsg != "操作成功") return c;
    const platform::Json& result = platform::jObject(dict, "RESULT");
    c->teachers = decodeObjects(platform::jArray(result, "teachers"), Teacher::teacherWithDict);
    c->parents = decodeObjects(platform::jArray(result, "parents"), Parent::parentWithDict);
    return c;
}
