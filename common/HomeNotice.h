// School notices: HomeNotice, one notice of the "GETNOTICES" list (and of
// the cache); StripNotice, a notice of a child in the login reply as Home's
// notice strip keeps it; and HomeNoticeResult, the reply model of
// "GETNOTICES".
//
// A HomeNotice measures its title and text once, when it is built, for the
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

// A notice of a child in the login reply, as Home's notice strip shows it:
// its code, text and date, read by the same keys as a HomeNotice's, and
// nothing else (the notice list asks the server for its notices whole). A
// family's reply may carry tens of thousands, so it is a plain value of
// three texts: no record of its own on the heap, no sizes measured.
class StripNotice {
public:
    static StripNotice stripNoticeWithDict(const platform::Json& dict);
    // The fields read from the notice, each by its own key (common/ModelFields.h).
    static FieldTable<StripNotice> fields();

    bool operator==(const StripNotice&) const = default;

    std::string noticeCode;
    std::string content;
    std::string createTime;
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
