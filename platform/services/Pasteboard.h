// Stand-in for the general pasteboard: one text that copy puts there and
// paste reads, with a change count that goes up on every change.
//
// Thread-safe.
#pragma once

#include <mutex>
#include <optional>
#include <string>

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
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
    long changes_ = 0;
};

}  // namespace platform
