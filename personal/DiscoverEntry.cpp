/*
 * Maps the JSON keys of a discover entry onto its text members; entryWithDict makes an empty entry
 * and lets readFields fill each member listed in the table.
 */
#include "personal/DiscoverEntry.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
// Each JSON key is spelled exactly like its member.
const ModelField<DiscoverEntry> kDiscoverEntryFields[] = {
    {"createTime", &DiscoverEntry::createTime},
    {"icon", &DiscoverEntry::icon},
    {"exploreId", &DiscoverEntry::exploreId},
    {"name", &DiscoverEntry::name},
    {"url", &DiscoverEntry::url},
    {"note", &DiscoverEntry::note},
    {"isvalid", &DiscoverEntry::isvalid},
};
}  // namespace

FieldTable<DiscoverEntry> DiscoverEntry::fields() {
    return kDiscoverEntryFields;
}

std::shared_ptr<DiscoverEntry> DiscoverEntry::entryWithDict(const platform::Json& dict) {
    auto entry = std::make_shared<DiscoverEntry>();
    readFields(*entry, dict);
    return entry;
}
