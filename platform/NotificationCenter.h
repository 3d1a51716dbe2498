// Named notifications inside the process.
//
// Observers register for a name (or for every name with an empty one),
// optionally for one posted object only (ObservedObject). post() calls the
// matching observers synchronously on the posting thread, in registration
// order. Observers are removed by their token or by the owner they were
// added with.
//
// The observers are kept by name, object and owner: a post visits only the
// observers of its name (and of every name) that take its object, and an
// owner's removal only that owner's, so many observers of one name (a row
// each) cost a post of another name nothing and a post for one object
// nothing for the others.
//
// Delivery: a post calls the observers registered when it began; one
// removed meanwhile (by an earlier observer of the same post) is not
// called; one added meanwhile waits for the next post.
//
// Thread contract: all operations may be called from any thread; an observer
// may add or remove observers while it runs.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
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

// Which posted objects an observer takes: every one (the default), or one
// only: the same record (a std::shared_ptr<T> posted as the object) or the
// same number (a std::int64_t posted as the object).
class ObservedObject {
public:
    ObservedObject() = default;
    template <typename T>
    static ObservedObject record(const std::shared_ptr<T>& record) {
        return ObservedObject(&recordKey<T>, reinterpret_cast<std::uintptr_t>(record.get()));
    }
    static ObservedObject number(std::int64_t value) {
        return ObservedObject(&numberKey, static_cast<std::uintptr_t>(value));
    }
    bool isEvery() const { return keyOf_ == nullptr; }

private:
    friend class NotificationCenter;
    // The key of a posted object for observers of one kind of object, or
    // nothing when the object is not of that kind.
    using KeyOf = std::optional<std::uintptr_t> (*)(const std::any&);
    ObservedObject(KeyOf keyOf, std::uintptr_t key) : keyOf_(keyOf), key_(key) {}
    template <typename T>
    static std::optional<std::uintptr_t> recordKey(const std::any& object) {
        auto* r = std::any_cast<std::shared_ptr<T>>(&object);
        if (!r || !*r) return std::nullopt;
        return reinterpret_cast<std::uintptr_t>(r->get());
    }
    static std::optional<std::uintptr_t> numberKey(const std::any& object) {
        auto* n = std::any_cast<std::int64_t>(&object);
        if (!n) return std::nullopt;
        return static_cast<std::uintptr_t>(*n);
    }
    KeyOf keyOf_ = nullptr;
    std::uintptr_t key_ = 0;
};

class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Block = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `owner` is an opaque pointer that removeObserver(owner) matches.
    Token addObserver(const std::string& name, Block block, const void* owner = nullptr) EXCLUDES(mutex_);
    // Observes `name` posted with `object` only.
    Token addObserver(const std::string& name, ObservedObject object, Block block, const void* owner = nullptr)
        EXCLUDES(mutex_);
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
    // How many observers `name` has (those of every name not counted).
    std::size_t observerCount(const std::string& name) const EXCLUDES(mutex_);

private:
    struct Entry {
        std::string name;
        const void* owner;
        ObservedObject object;
        std::shared_ptr<Block> block;
    };
    // The observers of one name: of every object, and by object.
    struct NameObservers {
        std::set<Token> everyObject;
        std::map<std::pair<ObservedObject::KeyOf, std::uintptr_t>, std::set<Token>> byObject;
        // The kinds of object observed, with how many observers each.
        std::map<ObservedObject::KeyOf, std::size_t> kinds;
    };
    // Takes the observer out of every index; its block is handed to
    // `dropped`, to be destroyed once the lock is let go (its captures may
    // remove observers in turn).
    void removeEntry(Token token, std::vector<std::shared_ptr<Block>>& dropped) REQUIRES(mutex_);
    // Adds the tokens of `name`'s observers that take `object` to `out`.
    void collect(const std::string& name, const std::any& object, std::vector<Token>& out) const REQUIRES(mutex_);

    // Recursive: an observer's block may be destroyed while a removal runs.
    mutable RecursiveMutex mutex_;
    // Tokens grow, so the map's order is the registration order.
    std::map<Token, Entry> entries_ GUARDED_BY(mutex_);
    std::unordered_map<std::string, NameObservers> byName_ GUARDED_BY(mutex_);
    std::unordered_map<const void*, std::set<Token>> byOwner_ GUARDED_BY(mutex_);
    std::vector<Notification> posted_ GUARDED_BY(mutex_);
    Token next_ GUARDED_BY(mutex_) = 1;
    bool recording_ GUARDED_BY(mutex_) = false;
};

}  // namespace platform
