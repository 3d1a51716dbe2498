// School notices: HomeNotice, one notice (from a child of the login reply
// and from the "GETNOTICES" list), and HomeNoticeResult, the reply model of
// "GETNOTICES".
//
// A notice measures its title and text once, when it is built, for the
// notice card; the card and its row height read the stored sizes.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/Geometry.h"
#include "platform/JsonFwd.h"

class HomeNotice {
public:
    // Reads the notice's texts (a missing key reads as ""), then computeSize().
    static std::shared_ptr<HomeNotice> homeNoticeWithDict(const platform::Json& dict);
    // A notice of the login reply, for Home's notice strip: only its code,
    // text and date (the other texts stay "", the sizes unmeasured: the
    // notice list asks the server for its notices whole). A family's reply
    // may carry tens of thousands of them.
    static std::shared_ptr<HomeNotice> stripNoticeWithDict(const platform::Json& dict);
    // The part of fields() stripNoticeWithDict reads.
    static FieldTable<HomeNotice> stripFields();
    // The fields the reply and the cache share (common/ModelFields.h).
    static FieldTable<HomeNotice> fields();

    // titleSize: the title in system font 15 within screen width − 70;
    // contentSize: the text in system font 14 within screen width − 50;
    // both wrapped at characters, at most 10000 points high.
    void computeSize();

    std::string createTime;
    std::string noticeCode;
    std::string type;
    std::string schCode;
    std::string isvalid;
    std::string content;
    std::string noticeId;
    std::string title;
    std::string tchCode;
    std::string objCode;
    std::string classCode;
    std::string writer;
    std::string noticeType;
    platform::Size titleSize;
    platform::Size contentSize;
};

class HomeNoticeResult {
public:
    // `notices` is set only for "RETURN_CODE" "00": one notice per object of
    // "RESULT" in order, an empty list when "RESULT" is missing or not a list.
    static std::shared_ptr<HomeNoticeResult> homeNoticeResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<HomeNoticeResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::vector<std::shared_ptr<HomeNotice>>> notices;
};
