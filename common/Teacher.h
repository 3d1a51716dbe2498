// Teacher: one teacher of a class: a child's head teacher in the login reply
// (wire key "teaher") and each entry of the class contacts reply. tchCode is
// the teacher's messaging user id; isShow "Y" makes the phone public, any
// other value or none keeps it private.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Teacher {
public:
    // Every field is the text under its key; a missing key reads as "".
    static std::shared_ptr<Teacher> teacherWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<Teacher> fields();

    std::string tchCode;
    std::string tchName;
    std::string mobilePhone;
    std::string token;
    std::string headPhoto;
    std::string sbjName;
    std::string sex;
    std::string isShow;
};
