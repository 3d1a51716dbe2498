/*
 * Splices a suffix into a path before its file name's extension, and reads and writes members of a
 * JSON object by kind. Every typed read goes through one lookup that yields nullptr for a
 * non-object or a missing key, and then checks the value's kind.
 */
#include "common/Extensions.h"

std::string fileAppend(const std::string& path, const std::string& suffix) {
    std::size_t slash = path.rfind('/');
    // A dot inside a directory name, as in "a.b/c", lies before nameStart, so the path counts as
    // having no extension.
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // A dot that starts the file name (".profile") opens no extension.
    if (dot == std::string::npos || dot <= nameStart) return path + suffix;
    // For "img/bg.png" and "-568h@2x", dot is 6, which gives "img/bg" + "-568h@2x" + ".png".
    return path.substr(0, dot) + suffix + path.substr(dot);
}

namespace {
const platform::Json* member(const platform::Json& dict, const std::string& key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::string> NSMutableDictionaryHelper::stringForKey(const platform::Json& dict, const std::string& key) {
    const platform::Json* v = member(dict, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

const platform::Json* NSMutableDictionaryHelper::numberForKey(const platform::Json& dict, const std::string& key) {
    const platform::Json* v = member(dict, key);
    return v && v->is_number() ? v : nullptr;
}

const platform::Json* NSMutableDictionaryHelper::dictionaryForKey(const platform::Json& dict, const std::string& key) {
    const platform::Json* v = member(dict, key);
    return v && v->is_object() ? v : nullptr;
}

const platform::Json* NSMutableDictionaryHelper::arrayForKey(const platform::Json& dict, const std::string& key) {
    const platform::Json* v = member(dict, key);
    return v && v->is_array() ? v : nullptr;
}

void NSMutableDictionaryHelper::setNullSafeObject(platform::Json& dict, const std::string& key,
                                                  const std::optional<platform::Json>& value) {
    if (!dict.is_object()) dict = platform::Json::object();
    // An absent value stores an explicit null, so the key exists afterwards rather than being
    // missing.
    dict[key] = value ? *value : platform::Json(nullptr);
}

void NSMutableDictionaryHelper::setNullSafeObject(platform::Json& dict, const std::string& key,
                                                  const std::optional<std::string>& value) {
    // An absent text maps to an absent Json, which the overload above turns into null.
    setNullSafeObject(dict, key, value ? std::optional<platform::Json>(*value) : std::nullopt);
}
