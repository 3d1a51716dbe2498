// ContactInfo: the reply model of "GETTEACHERCONTACT", the teachers of a
// class and the parents of its pupils.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/LogInResult.h"
#include "common/ModelFields.h"
#include "common/Teacher.h"
#include "platform/JsonFwd.h"

class ContactInfo {
public:
    // Only when "RETURN_MSG" is "操作成功" are the lists set: one Teacher per
    // object of "RESULT" → "teachers" and one Parent per object of
    // "RESULT" → "parents", in order (empty when the array is missing).
    // Otherwise both stay unset.
    static std::shared_ptr<ContactInfo> ContactInfoWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<ContactInfo> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::vector<std::shared_ptr<Teacher>>> teachers;
    std::optional<std::vector<std::shared_ptr<Parent>>> parents;
};
