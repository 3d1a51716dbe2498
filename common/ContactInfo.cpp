/*
 * Decodes the teacher-contact reply: the status code and message first, then the teacher and
 * parent lists only when the message reports success.
 */
#include "common/ContactInfo.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
const ModelField<ContactInfo> kContactInfoFields[] = {
    {"RETURN_CODE", &ContactInfo::returnCode},
    {"RETURN_MSG", &ContactInfo::returnMsg},
};
}  // namespace

FieldTable<ContactInfo> ContactInfo::fields() {
    return kContactInfoFields;
}

std::shared_ptr<ContactInfo> ContactInfo::ContactInfoWithDict(const platform::Json& dict) {
    auto c = std::make_shared<ContactInfo>();
    readFields(*c, dict);
    // The exact success text gates the lists, so on failure teachers and parents stay unset, which
    // callers can tell apart from an empty list.
    if (c->returnMsg != "操作成功") return c;
    const platform::Json& result = platform::jObject(dict, "RESULT");
    // Each list keeps the order of its array.
    c->teachers = decodeObjects(platform::jArray(result, "teachers"), Teacher::teacherWithDict);
    c->parents = decodeObjects(platform::jArray(result, "parents"), Parent::parentWithDict);
    return c;
}
