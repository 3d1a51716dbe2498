// The reply models of a class circle page ("FINDCLASSPOST" and
// "FINDMYCLASSPOST"): ClassFieldInfo, the reply, and ClassFieldResult, its
// "RESULT" with the page's posts.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/ClassField.h"
#include "common/ModelFields.h"
#include "platform/Json.h"

class ClassFieldResult {
public:
    // The page fields are kept as sent; classFields has one post per object
    // of "classPost", in order (none when it is missing or no array).
    static std::shared_ptr<ClassFieldResult> classFieldResultWithDict(const platform::Json& dict);

    platform::Json pageSize, pageNumber, totalRow, totalPage;
    std::vector<std::shared_ptr<ClassField>> classFields;
};

class ClassFieldInfo {
public:
    // result is made from "RESULT" only when "RETURN_MSG" is "操作成功";
    // otherwise it is null, a page without posts.
    static std::shared_ptr<ClassFieldInfo> classFieldInfoWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<ClassFieldInfo> fields();

    std::string returnCode;
    std::string returnMsg;
    std::shared_ptr<ClassFieldResult> result;
};
