/*
 * Decodes one page of the class circle. classFieldInfoWithDict reads the return code and message
 * through the field table. Only when the message is "操作成功" does it build a ClassFieldResult from
 * the "RESULT" object. That result copies the four page counters as raw JSON values and decodes
 * each "classPost" entry with ClassField::classFieldWithDict.
 */
#include "classlife/ClassFieldInfo.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {

// Returns the value under key as sent, whatever its JSON type. A dict that is not an object, or a
// missing key, gives an empty Json rather than a lookup on a non-object.
platform::Json member(const platform::Json& dict, const char* key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? platform::Json() : *it;
}

}  // namespace

std::shared_ptr<ClassFieldResult> ClassFieldResult::classFieldResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<ClassFieldResult>();
    r->pageSize = member(dict, "pageSize");
    r->pageNumber = member(dict, "pageNumber");
    r->totalRow = member(dict, "totalRow");
    r->totalPage = member(dict, "totalPage");
    r->classFields = decodeObjects(platform::jArray(dict, "classPost"), ClassField::classFieldWithDict);
    return r;
}

namespace {
const ModelField<ClassFieldInfo> kClassFieldInfoFields[] = {
    {"RETURN_CODE", &ClassFieldInfo::returnCode},
    {"RETURN_MSG", &ClassFieldInfo::returnMsg},
};
}  // namespace

FieldTable<ClassFieldInfo> ClassFieldInfo::fields() {
    return kClassFieldInfoFields;
}

std::shared_ptr<ClassFieldInfo> ClassFieldInfo::classFieldInfoWithDict(const platform::Json& dict) {
    auto info = std::make_shared<ClassFieldInfo>();
    readFields(*info, dict);
    // This is an exact text match. A reply with a good RETURN_CODE but any other message still
    // leaves result null.
    if (info->returnMsg == "操作成功")
        info->result = ClassFieldResult::classFieldResultWithDict(platform::jObject(dict, "RESULT"));
    return info;
}
