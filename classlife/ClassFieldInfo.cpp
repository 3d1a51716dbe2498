#include "classlife/ClassFieldInfo.h"

#include "common/ModelDecoding.h"

namespace {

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

std::shared_ptr<ClassFieldInfo> ClassFieldInfo::classFieldInfoWithDict(const platform::Json& dict) {
    auto info = std::make_shared<ClassFieldInfo>();
    info->returnCode = platform::jString(dict, "RETURN_CODE");
    info->returnMsg = platform::jString(dict, "RETURN_MSG");
    if (info->returnMsg == "操作成功")
        info->result = ClassFieldResult::classFieldResultWithDict(platform::jObject(dict, "RESULT"));
    return info;
}
