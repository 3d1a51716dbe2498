/*
 * One table maps each wire key of a school post to the member of the same name, so decoding a
 * reply and the cache share one list of fields.
 */
#include "common/SchoolPost.h"
#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
// Only members listed here are read or stored through fields(); a new member of SchoolPost needs
// its own entry here.
const ModelField<SchoolPost> kSchoolPostFields[] = {
    {"content", &SchoolPost::content},
    {"createTime", &SchoolPost::createTime},
    {"title", &SchoolPost::title},
    {"postType", &SchoolPost::postType},
    {"tchCode", &SchoolPost::tchCode},
    {"authorName", &SchoolPost::authorName},
    {"schPostCode", &SchoolPost::schPostCode},
    {"schCode", &SchoolPost::schCode},
    {"isvalid", &SchoolPost::isvalid},
    {"schPostId", &SchoolPost::schPostId},
    {"postComment", &SchoolPost::postComment},
    {"noticeType", &SchoolPost::noticeType},
    {"prjCode", &SchoolPost::prjCode},
    {"image", &SchoolPost::image},
};
}  // namespace

FieldTable<SchoolPost> SchoolPost::fields() {
    return kSchoolPostFields;
}

// The record starts default-built, so any member that readFields does not set stays the empty
// string.
std::shared_ptr<SchoolPost> SchoolPost::schoolPostWithDict(const platform::Json& dict) {
    auto p = std::make_shared<SchoolPost>();
    readFields(*p, dict);
    return p;
}
