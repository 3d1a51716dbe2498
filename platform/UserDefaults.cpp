/*
 * Keeps the settings as one JSON object in memory behind a mutex. The object is filled from the
 * preferences file on first access and written back whole by synchronize(). Every typed setter and
 * getter goes through setObject or objectForKey, which lock and load first.
 */
#include "platform/UserDefaults.h"

#include "platform/AppHome.h"
#include "platform/Json.h"
#include "platform/ThreadSafety.h"

namespace platform {

UserDefaults& UserDefaults::standard() {
    // Allocated once and never deleted, so its destructor does not run at process exit.
    static UserDefaults* d = new UserDefaults();
    return *d;
}

UserDefaults::UserDefaults() : values_(std::make_unique<Json>(Json::object())) {}

UserDefaults::~UserDefaults() = default;

std::string UserDefaults::filePath() const {
    return fs_util::join(AppHome::preferences(), "defaults.json");
}

void UserDefaults::loadLocked() {
    if (loaded_) return;
    // Marked loaded before the read, so a missing or unreadable file, or one holding JSON that is
    // not an object, leaves the empty object and is not read again.
    loaded_ = true;
    *values_ = Json::object();
    if (auto text = fs_util::readFile(filePath())) {
        if (auto v = parseJson(*text); v && v->is_object()) *values_ = std::move(*v);
    }
}

void UserDefaults::setObject(const std::string& key, const Json& value) {
    MutexLock g(mutex_);
    loadLocked();
    // Storing null removes the key; removeObjectForKey relies on this.
    if (value.is_null()) {
        values_->erase(key);
    } else {
        (*values_)[key] = value;
    }
}

Json UserDefaults::objectForKey(const std::string& key) {
    MutexLock g(mutex_);
    loadLocked();
    auto it = values_->find(key);
    return it == values_->end() ? Json() : *it;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    setObject(key, Json());
}

void UserDefaults::setString(const std::string& key, const std::string& value) {
    setObject(key, Json(value));
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) {
    Json v = objectForKey(key);
    if (v.is_string()) return v.get<std::string>();
    // A number is handed back as text, so a value stored with setInteger also reads here.
    if (v.is_number()) return asString(v);
    return std::nullopt;
}

void UserDefaults::setBool(const std::string& key, bool value) {
    setObject(key, Json(value));
}
bool UserDefaults::boolForKey(const std::string& key) {
    return asBool(objectForKey(key));
}
void UserDefaults::setInteger(const std::string& key, std::int64_t value) {
    setObject(key, Json(value));
}
std::int64_t UserDefaults::integerForKey(const std::string& key) {
    return asInt(objectForKey(key));
}
void UserDefaults::setDouble(const std::string& key, double value) {
    setObject(key, Json(value));
}
double UserDefaults::doubleForKey(const std::string& key) {
    return asDouble(objectForKey(key));
}

bool UserDefaults::synchronize() {
    MutexLock g(mutex_);
    // Loads first, so a call made before any other access writes the file's own values back rather
    // than an empty object.
    loadLocked();
    return fs_util::writeFileAtomically(filePath(), toJsonText(*values_, 1), true);
}

void UserDefaults::reload() {
    MutexLock g(mutex_);
    loaded_ = false;
    *values_ = Json::object();
}

void UserDefaults::clear() {
    MutexLock g(mutex_);
    // Staying marked loaded keeps the file from being read back in, so the next synchronize()
    // writes the empty object.
    loaded_ = true;
    *values_ = Json::object();
}

}  // namespace platform
