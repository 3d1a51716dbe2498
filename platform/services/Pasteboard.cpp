/*
 * Keeps one optional text and a change counter under one mutex. Each setString raises the counter,
 * even for the same text, and reset empties both.
 */
#include "platform/services/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard instance;
    return instance;
}

std::optional<std::string> Pasteboard::string() const {
    MutexLock lock(mutex_);
    return text_;
}

void Pasteboard::setString(const std::string& text) {
    MutexLock lock(mutex_);
    text_ = text;
    ++changes_;
}

long Pasteboard::changeCount() const {
    MutexLock lock(mutex_);
    return changes_;
}

void Pasteboard::reset() {
    MutexLock lock(mutex_);
    text_.reset();
    changes_ = 0;
}

}  // namespace platform
