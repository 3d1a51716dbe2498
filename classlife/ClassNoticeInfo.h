// The reply of "FINDCLASSNOTICE": ClassNoticeInfo with its page,
// ClassNoticeInfoResult, read only when "RETURN_MSG" is "操作成功" (the
// notices themselves are common/ClassNotice.h, which the cache keeps).
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ClassNotice.h"
#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class ClassNoticeInfoResult {
public:
    static std::shared_ptr<ClassNoticeInfoResult> classNoticeInfoResultWithDict(const platform::Json& dict);
    static FieldTable<ClassNoticeInfoResult> fields();

    std::string pageSize, pageNumber, totalRow, totalPage;
    std::vector<std::shared_ptr<ClassNotice>> classNotices;
};

class ClassNoticeInfo {
public:
    static std::shared_ptr<ClassNoticeInfo> classNoticeInfoWithDict(const platform::Json& dict);
    static FieldTable<ClassNoticeInfo> fields();

    std::string returnCode, returnMsg;
    std::shared_ptr<ClassNoticeInfoResult> result;
};
