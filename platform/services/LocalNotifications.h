// Stand-in for the system's local notifications: the application schedules
// a notification (text, fire date, sound, badge, user info), lists the ones
// still scheduled and cancels them. Nothing is shown; every scheduling is
// also kept in a history, so a test sees what a user would have been shown
// even after a later cancellation.
//
// Thread-safe: the chat kit schedules from the messaging library's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/ThreadSafety.h"

namespace platform {

// The calendar unit that never repeats (the era).
inline constexpr int kCalendarUnitEra = 2;
// The system's default notification sound.
inline constexpr const char* kLocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

struct LocalNotification {
    std::string timeZone;
    int repeatInterval = 0;
    std::string alertAction;
    std::string alertBody;
    double fireDate = 0;  // seconds since 1970 on the process clock
    std::string soundName;
    Json userInfo = Json::object();
    std::optional<int> applicationIconBadgeNumber;
};

class LocalNotifications {
public:
    static LocalNotifications& shared();

    void schedule(const LocalNotification& notification);
    // The notifications still scheduled, in scheduling order.
    std::vector<LocalNotification> scheduled() const;
    // Cancels every scheduled notification that `match` accepts; how many.
    std::size_t cancelIf(const std::function<bool(const LocalNotification&)>& match);
    void cancelAll();

    // Every notification ever scheduled (tests).
    std::vector<LocalNotification> history() const;
    void reset();

private:
    mutable Mutex mutex_;
    std::vector<LocalNotification> scheduled_ GUARDED_BY(mutex_);
    std::vector<LocalNotification> history_ GUARDED_BY(mutex_);
};

}  // namespace platform
