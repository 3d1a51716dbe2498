/*
 * Decodes the class board's notice reply. ClassNoticeInfo reads its code and message through a
 * field table. Only when the message is "操作成功" does it build a ClassNoticeInfoResult from
 * "RESULT". That result reads the four page counters through its own table and decodes each
 * "classNotice" entry with ClassNotice::classNoticeWithDict.
 */
#include "classlife/ClassNoticeInfo.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

using platform::Json;

namespace {
const ModelField<ClassNoticeInfoResult> kClassNoticeInfoResultFields[] = {
    {"pageSize", &ClassNoticeInfoResult::pageSize},
    {"pageNumber", &ClassNoticeInfoResult::pageNumber},
    {"totalRow", &ClassNoticeInfoResult::totalRow},
    {"totalPage", &ClassNoticeInfoResult::totalPage},
};
const ModelField<ClassNoticeInfo> kClassNoticeInfoFields[] = {
    {"RETURN_CODE", &ClassNoticeInfo::returnCode},
    {"RETURN_MSG", &ClassNoticeInfo::returnMsg},
};
}  // namespace

FieldTable<ClassNoticeInfoResult> ClassNoticeInfoResult::fields() {
    return kClassNoticeInfoResultFields;
}

FieldTable<ClassNoticeInfo> ClassNoticeInfo::fields() {
    return kClassNoticeInfoFields;
}

std::shared_ptr<ClassNoticeInfoResult> ClassNoticeInfoResult::classNoticeInfoResultWithDict(const Json& dict) {
    auto r = std::make_shared<ClassNoticeInfoResult>();
    readFields(*r, dict);
    r->classNotices = decodeObjects(platform::jArray(dict, "classNotice"), ClassNotice::classNoticeWithDict);
    return r;
}

std::shared_ptr<ClassNoticeInfo> ClassNoticeInfo::classNoticeInfoWithDict(const Json& dict) {
    auto r = std::make_shared<ClassNoticeInfo>();
    readFields(*r, dict);
    // Any other message leaves result null, a reply with no notices.
    if (r->returnMsg == "操作成功")
        r->result = ClassNoticeInfoResult::classNoticeInfoResultWithDict(platform::jObject(dict, "RESULT"));
    return r;
}
