// Stand-in for the general pasteboard: one text that copy puts there and
// paste reads, with a change count that goes up on every change.
//
// Thread-safe.
#pragma once

#include <optional>
#include <string>

#include "platform/ThreadSafety.h"

namespace platform {

class Pasteboard {
public:
    static Pasteboard& general();

    // The text on the pasteboard; nothing when it holds none.
    std::optional<std::string> string() const;
    void setString(const std::string& text);
    long changeCount() const;
    void reset();

private:
    mutable Mutex mutex_;
    std::optional<std::string> text_ GUARDED_BY(mutex_);
    long changes_ GUARDED_BY(mutex_) = 0;
};

}  // namespace platform
