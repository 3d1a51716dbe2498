/*
 * Keeps two lists behind one mutex: the notifications still scheduled, and a history of every one
 * scheduled. Cancelling removes only from the scheduled list, so the history keeps cancelled ones.
 * Readers get copies taken under the lock.
 */
#include "platform/services/LocalNotifications.h"

#include <algorithm>

namespace platform {

LocalNotifications& LocalNotifications::shared() {
    static LocalNotifications instance;
    return instance;
}

void LocalNotifications::schedule(const LocalNotification& notification) {
    MutexLock lock(mutex_);
    scheduled_.push_back(notification);
    history_.push_back(notification);
}

std::vector<LocalNotification> LocalNotifications::scheduled() const {
    MutexLock lock(mutex_);
    return scheduled_;
}

std::size_t LocalNotifications::cancelIf(const std::function<bool(const LocalNotification&)>& match) {
    MutexLock lock(mutex_);
    auto before = scheduled_.size();
    std::erase_if(scheduled_, [&](const LocalNotification& n) { return match(n); });
    // The number removed; 0 when nothing matched.
    return before - scheduled_.size();
}

void LocalNotifications::cancelAll() {
    MutexLock lock(mutex_);
    scheduled_.clear();
}

std::vector<LocalNotification> LocalNotifications::history() const {
    MutexLock lock(mutex_);
    return history_;
}

// Unlike cancelAll(), also empties the history.
void LocalNotifications::reset() {
    MutexLock lock(mutex_);
    scheduled_.clear();
    history_.clear();
}

}  // namespace platform
