/*
 * Builds a class-notice record from a JSON object by pairing each reply key with the member it
 * fills. fields() hands out the same key table, so decoding and any keyed reading of these members
 * use one list.
 */
#include "common/ClassNotice.h"
#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
// Keys must match the reply's spelling exactly, including the lower-case "isvalid"; a member left
// out of this table is not among the keys fields() reports.
const ModelField<ClassNotice> kClassNoticeFields[] = {
    {"content", &ClassNotice::content},     {"createTime", &ClassNotice::createTime},
    {"noticeId", &ClassNotice::noticeId},   {"title", &ClassNotice::title},
    {"tchCode", &ClassNotice::tchCode},     {"noticeCode", &ClassNotice::noticeCode},
    {"classCode", &ClassNotice::classCode}, {"type", &ClassNotice::type},
    {"isvalid", &ClassNotice::isvalid},     {"authorName", &ClassNotice::authorName},
    {"objCode", &ClassNotice::objCode},
};
}  // namespace

FieldTable<ClassNotice> ClassNotice::fields() {
    return kClassNoticeFields;
}

std::shared_ptr<ClassNotice> ClassNotice::classNoticeWithDict(const platform::Json& dict) {
    // A fresh record starts with empty texts and noticeId 0, the values any field the decoding
    // leaves untouched keeps.
    auto n = std::make_shared<ClassNotice>();
    readFields(*n, dict);
    return n;
}
