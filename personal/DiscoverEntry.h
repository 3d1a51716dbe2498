// One web entry of the "FINDEXPLORES" reply; every value is text ("" when
// missing). Only name, icon and url are shown and used.
//
// Thread contract: a plain record, built and read on the main thread.
#pragma once

#include <memory>
#include <string>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class DiscoverEntry {
public:
    static std::shared_ptr<DiscoverEntry> entryWithDict(const platform::Json& dict);
    static FieldTable<DiscoverEntry> fields();

    std::string createTime;
    std::string icon;
    std::string exploreId;
    std::string name;
    std::string url;
    std::string note;
    std::string isvalid;
};
