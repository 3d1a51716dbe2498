// Property-list files of one dictionary of texts (XML format, version 1.0),
// as the system writes them for small descriptions next to cached files.
// Thread-safe: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using StringDictionary = std::vector<std::pair<std::string, std::string>>;

// The XML text of a dictionary whose values are all texts, keys in order.
std::string propertyListFromDictionary(const StringDictionary& dict);
// The dictionary of a property-list text; its text values in order (values
// of other types are skipped). Nothing when the text is not such a list.
std::optional<StringDictionary> dictionaryFromPropertyList(std::string_view text);

}  // namespace platform
