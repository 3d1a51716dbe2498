/*
 * One table maps each wire key of a picture-feed article to the member of the same name, so
 * decoding a reply and the cache share one list of fields.
 */
#include "common/SchoolMien.h"
#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
const ModelField<SchoolMien> kSchoolMienFields[] = {
    {"schMienId", &SchoolMien::schMienId}, {"content", &SchoolMien::content}, {"createTime", &SchoolMien::createTime},
    {"title", &SchoolMien::title},         {"tchCode", &SchoolMien::tchCode}, {"schMienCode", &SchoolMien::schMienCode},
    {"image", &SchoolMien::image},         {"digest", &SchoolMien::digest},   {"schCode", &SchoolMien::schCode},
    {"isvalid", &SchoolMien::isvalid},
};
}  // namespace

FieldTable<SchoolMien> SchoolMien::fields() {
    return kSchoolMienFields;
}

// The record starts default-built, so any member that readFields does not set stays the empty
// string.
std::shared_ptr<SchoolMien> SchoolMien::schoolMienWithDict(const platform::Json& dict) {
    auto m = std::make_shared<SchoolMien>();
    readFields(*m, dict);
    return m;
}
