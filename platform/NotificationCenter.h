// Named notifications inside the process.
//
// Observers register for a name (or for every name with an empty one),
// optionally filtered by the posting object. post() calls the matching
// observers synchronously on the posting thread, in registration order.
// Observers are removed by their token or by the owner they were added with.
//
// Thread contract: all operations may be called from any thread; an observer
// may add or remove observers while it runs.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"

namespace platform {

struct Notification {
    std::string name;
    std::any object;
    // The user information: texts, numbers, records held by shared_ptr.
    std::map<std::string, std::any> userInfo;

    // The user-info value of type T under `key`, or nullptr.
    template <typename T>
    const T* info(const std::string& key) const {
        auto it = userInfo.find(key);
        if (it == userInfo.end()) return nullptr;
        return std::any_cast<T>(&it->second);
    }
    template <typename T>
    const T* objectAs() const {
        return std::any_cast<T>(&object);
    }
};

class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `owner` is an opaque pointer that removeObserver(owner) matches.
    Token addObserver(const std::string& name, Block block, const void* owner = nullptr) EXCLUDES(mutex_);
    void removeObserver(Token token) EXCLUDES(mutex_);
    void removeObserver(const void* owner) EXCLUDES(mutex_);
    void removeObserver(const void* owner, const std::string& name) EXCLUDES(mutex_);

    void post(const Notification& notification) EXCLUDES(mutex_);
    void post(const std::string& name, std::any object = {}, std::map<std::string, std::any> userInfo = {})
        EXCLUDES(mutex_);

    // Tests switch recording on to read what was posted; the application
    // never records (a record would keep every posted object alive).
    void setRecording(bool on) EXCLUDES(mutex_);
    // Every notification posted while recording, in order.
    std::vector<Notification> posted() const EXCLUDES(mutex_);
    void clearPosted() EXCLUDES(mutex_);
    // Drops every observer and the record (between tests).
    void reset() EXCLUDES(mutex_);

private:
    struct Entry {
        Token token;
        std::string name;
        const void* owner;
        std::shared_ptr<Block> block;
    };
    // Recursive: dropping an entry under it may destroy a block whose
    // captures remove observers in turn.
    mutable RecursiveMutex mutex_;
    std::vector<Entry> entries_ GUARDED_BY(mutex_);
    std::vector<Notification> posted_ GUARDED_BY(mutex_);
    Token next_ GUARDED_BY(mutex_) = 1;
    bool recording_ GUARDED_BY(mutex_) = false;
};

}  // namespace platform
