// Homework of one day: HomeWork, one item, and HomeWorkInfo, the reply model
// of "HOMEWORKDAYO".
//
// The reply packs the day's items into "RESULT" → "content": items joined by
// "=|=", each item its name and its content joined by "=+=". An item without
// "=+=" has an empty content; an empty item (an empty text, a trailing
// separator) is no item.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/JsonFwd.h"

class HomeWork {
public:
    std::string homeWorkNmae;
    std::string homeWorkContent;
};

class HomeWorkInfo {
public:
    // homeWorks stays empty unless "RETURN_CODE" is "00".
    static std::shared_ptr<HomeWorkInfo> homeWorkInfoWithDict(const platform::Json& dict);

    std::vector<std::shared_ptr<HomeWork>> homeWorks;
};
