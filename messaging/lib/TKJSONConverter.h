// JSON text to and from the application's JSON value, as the object API
// uses it around the store's answers. Compact output, UTF-8 kept as is.
// Thread contract: pure functions; any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/JsonFwd.h"

class TKJSONConverter {
public:
    // Compact JSON text of an object (or of an array); nothing for an absent
    // value or a value of the other kind.
    static std::optional<std::string> jsonStringWithDictionary(const platform::Json* dictionary);
    static std::optional<std::string> jsonStringWithArray(const platform::Json* array);
    // The parsed value of a JSON text; nothing for absent or invalid text.
    static std::optional<platform::Json> dictionaryWithJSONString(const std::optional<std::string>& text);

    // The parsed value of a text; nothing when it is not valid JSON.
    static std::optional<platform::Json> jsonObject(const std::string& text);
    // The compact UTF-8 bytes of a value.
    static std::string jsonString(const platform::Json& value);
};
