// The process clock: wall time in seconds since 1970-01-01 UTC.
//
// Every timer, delayed call, time-out and age check of the system reads time
// here, never from the operating system directly. The application runs on
// SystemClock; tests install a ManualClock and move time themselves, so a
// 600 s beat or an 11 s acknowledgement time-out is tested without sleeping.
//
// Thread contract: now() and the waits may be called from any thread;
// setClock() is meant for start-up and test set-up, before other threads
// read the clock.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ThreadSafety.h"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual double now() const = 0;

    // Waits on `cv` (with `lock` held by the caller) until `pred()` holds or
    // the clock reaches `deadline`. Returns pred(). Under a manual clock the
    // deadline is reached only when a test advances the clock.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                           const std::function<bool()>& pred) const = 0;

    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double seconds,
                 const std::function<bool()>& pred) const {
        return waitUntil(lock, cv, now() + seconds, pred);
    }
};

class SystemClock final : public Clock {
public:
    double now() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                   const std::function<bool()>& pred) const override;
};

// A clock that moves only when told to. Waiting threads re-check their
// deadline every few real milliseconds, so advancing the clock wakes them.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1700000000.0);
    double now() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                   const std::function<bool()>& pred) const override;

    void set(double t);
    void advance(double seconds);

private:
    mutable Mutex mutex_;
    double now_ GUARDED_BY(mutex_);
};

// The clock everything reads. Defaults to a SystemClock.
Clock& clock();
std::shared_ptr<Clock> currentClock();
void setClock(std::shared_ptr<Clock> clock);

// Installs a new ManualClock as the process clock and returns it.
std::shared_ptr<ManualClock> useManualClock(double start = 1700000000.0);

// True when the process clock is a ManualClock.
bool clockIsManual();

}  // namespace platform
