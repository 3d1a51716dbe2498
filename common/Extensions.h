// Small extensions the shell offers every folder:
//  - fileAppend: a suffix before a file name's extension ("bg.png" with
//    "-568h@2x" gives "bg-568h@2x.png").
//  - NSMutableDictionaryHelper: typed reads of a JSON dictionary that give
//    nothing for a value of another kind, and a null-safe write.
//  - AssociatedObjects: a base class that lets code attach values to an
//    object under an opaque key; the values go when the object goes.
//
// Thread contract: fileAppend and the dictionary helpers are pure functions;
// an AssociatedObjects table is not synchronised (use it from one thread,
// the main thread in this application).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "platform/Json.h"

// `path` with `suffix` inserted before its extension; a name without an
// extension just gets the suffix appended.
std::string fileAppend(const std::string& path, const std::string& suffix);

struct NSMutableDictionaryHelper {
    // The value when it is a text; nothing for any other kind (null included).
    static std::optional<std::string> stringForKey(const platform::Json& dict, const std::string& key);
    // The value when it is a number, a dictionary or an array; else nullptr.
    static const platform::Json* numberForKey(const platform::Json& dict, const std::string& key);
    static const platform::Json* dictionaryForKey(const platform::Json& dict, const std::string& key);
    static const platform::Json* arrayForKey(const platform::Json& dict, const std::string& key);
    // Stores `value`, or null when it is absent. `dict` becomes an object if
    // it was not one.
    static void setNullSafeObject(platform::Json& dict, const std::string& key,
                                  const std::optional<platform::Json>& value);
    static void setNullSafeObject(platform::Json& dict, const std::string& key,
                                  const std::optional<std::string>& value);
};

class AssociatedObjects {
public:
    using Key = const void*;

    AssociatedObjects() = default;
    // Values belong to one object: a copy of the object starts with none.
    AssociatedObjects(const AssociatedObjects&) {}
    AssociatedObjects& operator=(const AssociatedObjects&) { return *this; }
    virtual ~AssociatedObjects() = default;

    // Attaches `value` and keeps it alive.
    template <class T>
    void associateRetainOfValue(std::shared_ptr<T> value, Key key) {
        set(key, Entry{std::move(value), {}, typeid(T)});
    }
    // Attaches a copy of `value`.
    template <class T>
    void associateCopyOfValue(const T& value, Key key) {
        set(key, Entry{std::make_shared<T>(value), {}, typeid(T)});
    }
    // Attaches `value` without keeping it alive.
    template <class T>
    void associateAssignOfValue(const std::shared_ptr<T>& value, Key key) {
        set(key, Entry{nullptr, value, typeid(T)});
    }
    // The value attached under `key` when it is a T and still alive.
    template <class T>
    std::shared_ptr<T> associatedValueForKey(Key key) const {
        auto it = values_.find(key);
        if (it == values_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
        std::shared_ptr<void> v = it->second.strong ? it->second.strong : it->second.weak.lock();
        return std::static_pointer_cast<T>(v);
    }
    void removeAssociatedValueForKey(Key key) { values_.erase(key); }
    void removeAllAssociatedObjects() { values_.clear(); }

private:
    struct Entry {
        std::shared_ptr<void> strong;
        std::weak_ptr<void> weak;
        std::type_index type;
    };
    void set(Key key, Entry entry) { values_.insert_or_assign(key, std::move(entry)); }

    std::map<Key, Entry> values_;
};
