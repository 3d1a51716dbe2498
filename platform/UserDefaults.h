// The user defaults: the application's small typed settings, kept in one
// file under the application home (Library/Preferences/defaults.json, 0600,
// since it holds the saved login).
//
// Values are JSON values (text, number, bool, array, object). Setters change
// memory at once; synchronize() writes the file. The file is read lazily on
// first use. Thread contract: every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/JsonFwd.h"
#include "platform/ThreadSafety.h"

namespace platform {

class UserDefaults {
public:
    static UserDefaults& standard();

    UserDefaults();
    ~UserDefaults();

    void setObject(const std::string& key, const Json& value);
    // The stored value, null when absent.
    Json objectForKey(const std::string& key);
    void removeObjectForKey(const std::string& key);

    void setString(const std::string& key, const std::string& value);
    // The text under `key`; nothing when absent or not text.
    std::optional<std::string> stringForKey(const std::string& key);
    void setBool(const std::string& key, bool value);
    bool boolForKey(const std::string& key);  // false when absent
    void setInteger(const std::string& key, std::int64_t value);
    std::int64_t integerForKey(const std::string& key);
    void setDouble(const std::string& key, double value);
    double doubleForKey(const std::string& key);

    // Writes the values to the file; false when it could not be written.
    bool synchronize();
    // Forgets what is in memory; the next read loads the file (tests).
    void reload();
    // Removes every value from memory (tests); the file stays until the next
    // synchronize().
    void clear();

    std::string filePath() const;

private:
    void loadLocked() REQUIRES(mutex_);

    Mutex mutex_;
    bool loaded_ GUARDED_BY(mutex_) = false;
    std::unique_ptr<Json> values_ GUARDED_BY(mutex_);  // an object
};

}  // namespace platform
