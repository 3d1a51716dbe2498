/*
 * Decodes the homework-of-a-day reply into a HomeWorkInfo by splitting the packed content text
 * into items, then each item into a name and an optional content.
 */
#include "classlife/HomeWork.h"

#include "common/ModelDecoding.h"

std::shared_ptr<HomeWorkInfo> HomeWorkInfo::homeWorkInfoWithDict(const platform::Json& dict) {
    auto info = std::make_shared<HomeWorkInfo>();
    // Any other return code gives an empty list, not an error.
    if (platform::jString(dict, "RETURN_CODE") != "00") return info;
    const std::string packed = platform::jString(platform::jObject(dict, "RESULT"), "content");
    for (const std::string& item : componentsSeparatedByString(packed, "=|=")) {
        if (item.empty()) continue;
        std::vector<std::string> parts = componentsSeparatedByString(item, "=+=");
        auto work = std::make_shared<HomeWork>();
        work->homeWorkNmae = parts[0];
        if (parts.size() > 1) work->homeWorkContent = parts[1];
        info->homeWorks.push_back(std::move(work));
    }
    return info;
}
