/*
 * Thin wrappers over the platform JSON parser and writer that add presence and kind checks before
 * writing, and pass absent text through as nothing.
 */
#include "messaging/lib/TKJSONConverter.h"
#include "platform/Json.h"

std::optional<std::string> TKJSONConverter::jsonStringWithDictionary(const platform::Json* dictionary) {
    // A null pointer yields nothing, and so does a value of the other kind, such as an array given
    // as a dictionary.
    if (!dictionary || !dictionary->is_object()) return std::nullopt;
    return jsonString(*dictionary);
}

std::optional<std::string> TKJSONConverter::jsonStringWithArray(const platform::Json* array) {
    if (!array || !array->is_array()) return std::nullopt;
    return jsonString(*array);
}

std::optional<platform::Json> TKJSONConverter::dictionaryWithJSONString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return jsonObject(*text);
}

std::optional<platform::Json> TKJSONConverter::jsonObject(const std::string& text) {
    return platform::parseJson(text);
}

std::string TKJSONConverter::jsonString(const platform::Json& value) {
    return platform::toJsonText(value);
}
