/*
 * Builds a child's class record from a JSON object through one table of reply keys, which fields()
 * also returns.
 */
#include "common/Classes.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
// Each entry ties a reply key to the text member it fills.
const ModelField<Classes> kClassesFields[] = {
    {"createTime", &Classes::createTime},   {"gradeName", &Classes::gradeName}, {"tchCode", &Classes::tchCode},
    {"customPhoto", &Classes::customPhoto}, {"nickname", &Classes::nickname},   {"classCode", &Classes::classCode},
    {"schCode", &Classes::schCode},         {"enrolYear", &Classes::enrolYear},
};
}  // namespace

FieldTable<Classes> Classes::fields() {
    return kClassesFields;
}

std::shared_ptr<Classes> Classes::classesWithDict(const platform::Json& dict) {
    // Fields the decoding leaves untouched stay empty texts.
    auto c = std::make_shared<Classes>();
    readFields(*c, dict);
    return c;
}
