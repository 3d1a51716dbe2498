/*
 * Builds a Teacher from one reply object with the shared field reader, using the table that pairs
 * each wire key with its text member.
 */
#include "common/Teacher.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
const ModelField<Teacher> kTeacherFields[] = {
    {"tchCode", &Teacher::tchCode}, {"tchName", &Teacher::tchName},     {"mobilePhone", &Teacher::mobilePhone},
    {"token", &Teacher::token},     {"headPhoto", &Teacher::headPhoto}, {"sbjName", &Teacher::sbjName},
    {"sex", &Teacher::sex},         {"isShow", &Teacher::isShow},
};
}  // namespace

FieldTable<Teacher> Teacher::fields() {
    return kTeacherFields;
}

std::shared_ptr<Teacher> Teacher::teacherWithDict(const platform::Json& dict) {
    // Starts from a fresh record, so a member the reader does not fill stays empty.
    auto t = std::make_shared<Teacher>();
    readFields(*t, dict);
    return t;
}
