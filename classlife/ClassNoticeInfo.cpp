#include "classlife/ClassNoticeInfo.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

using platform::Json;

std::shared_ptr<ClassNoticeInfoResult> ClassNoticeInfoResult::classNoticeInfoResultWithDict(const Json& dict) {
    auto r = std::make_shared<ClassNoticeInfoResult>();
    r->pageSize = platform::jString(dict, "pageSize");
    r->pageNumber = platform::jString(dict, "pageNumber");
    r->totalRow = platform::jString(dict, "totalRow");
    r->totalPage = platform::jString(dict, "totalPage");
    r->classNotices = decodeObjects(platform::jArray(dict, "classNotice"), ClassNotice::classNoticeWithDict);
    return r;
}

std::shared_ptr<ClassNoticeInfo> ClassNoticeInfo::classNoticeInfoWithDict(const Json& dict) {
    auto r = std::make_shared<ClassNoticeInfo>();
    r->returnCode = platform::jString(dict, "RETURN_CODE");
    r->returnMsg = platform::jString(dict, "RETURN_MSG");
    if (r->returnMsg == "操作成功")
        r->result = ClassNoticeInfoResult::classNoticeInfoResultWithDict(platform::jObject(dict, "RESULT"));
    return r;
}
