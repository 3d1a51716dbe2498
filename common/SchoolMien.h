// SchoolMien: one article of a school's picture feed, as the
// "GETSCHOOLMIENS" list sends it and as the local cache
// (shell/ZorvoDBClient.h) keeps it in its "School_mien" table.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class SchoolMien {
public:
    // Each text from the key of the same name, unconverted; a missing key
    // reads as "".
    static std::shared_ptr<SchoolMien> schoolMienWithDict(const platform::Json& dict);
    // The fields the reply and the cache share (common/ModelFields.h).
    static FieldTable<SchoolMien> fields();

    std::string schMienId;
    std::string content;
    std::string createTime;  // "yyyy-MM-dd HH:mm:ss"
    std::string title;
    std::string tchCode;
    std::string schMienCode;  // selects the article's detail page
    std::string image;        // relative to the server base address
    std::string digest;
    std::string schCode;
    std::string isvalid;
};
