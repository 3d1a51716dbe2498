// ClassNotice: one entry of a class's notice board, as the "FINDCLASSNOTICE"
// list sends it and as the local cache (shell/ZorvoDBClient.h) keeps it in
// its "Class_notice" table.
//
// `type` tells what the entry is: "N" or "A" a plain notice (its detail page
// is keyed by `noticeCode`), "P" a fee project, "E" an exam result (both
// pointed to by `objCode`), "W" the day's homework.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class ClassNotice {
public:
    // Every text keeps the value as sent (a missing key reads as "");
    // `noticeId` takes a number or numeric text as an integer, else 0.
    static std::shared_ptr<ClassNotice> classNoticeWithDict(const platform::Json& dict);
    // The fields the reply and the cache share (common/ModelFields.h).
    static FieldTable<ClassNotice> fields();

    std::string content;
    std::string createTime;  // "yyyy-MM-dd HH:mm:ss"
    std::int64_t noticeId = 0;
    std::string title;
    std::string tchCode;
    std::string noticeCode;
    std::string classCode;
    std::string type;
    std::string isvalid;
    std::string authorName;
    std::string objCode;
};
