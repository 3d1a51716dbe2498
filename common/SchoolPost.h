// SchoolPost: one post of a school (its notices are the posts of type "N"),
// as the "FINDSCHOOLPOST" list sends it and as the local cache
// (shell/ZorvoDBClient.h) keeps it in its "school_square" table.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class SchoolPost {
public:
    // Each text from the key of the same name, unconverted; a missing key
    // reads as "".
    static std::shared_ptr<SchoolPost> schoolPostWithDict(const platform::Json& dict);
    // The fields the reply and the cache share (common/ModelFields.h).
    static FieldTable<SchoolPost> fields();

    std::string content;
    std::string createTime;  // "yyyy-MM-dd HH:mm:ss"
    std::string title;
    std::string postType;
    std::string tchCode;
    std::string authorName;
    std::string schPostCode;
    std::string schCode;
    std::string isvalid;
    std::string schPostId;
    std::string postComment;
    std::string noticeType;
    std::string prjCode;
    std::string image;
};
