// Classes: the record of a child's class, carried by each child of the login
// reply under "classes". Its classCode is the class's request field, part of
// the class features' last-refresh keys and the id of the class's messaging
// group; gradeName followed directly by nickname is the class's name.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Classes {
public:
    // Every field is the text under its key; a missing key reads as "".
    static std::shared_ptr<Classes> classesWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<Classes> fields();

    std::string createTime;
    std::string gradeName;
    std::string tchCode;
    std::string customPhoto;
    std::string nickname;
    std::string classCode;
    std::string schCode;
    std::string enrolYear;

    // The class's name as people read it: the grade, then the class ("一年级(5)班").
    std::string displayName() const { return gradeName + nickname; }
};
