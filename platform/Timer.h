// A timer on the main run loop, repeating or one-shot, with a fire date that
// can be moved (to the far past to fire at once, to the far future to pause).
//
// The run loop keeps an armed timer alive until it is invalidated (or a
// one-shot timer has fired); the holder keeps a shared_ptr to move its fire
// date or invalidate it (a timer paused in the far future is kept by its
// holder only). Create, move and invalidate timers on the main
// thread; the block runs there.
#pragma once

#include <functional>
#include <memory>

#include "platform/RunLoop.h"

namespace platform {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    static constexpr double kDistantFuture = 64092211200.0;  // 4001-01-01
    static constexpr double kDistantPast = -62135769600.0;   // 0001-01-01

    // Schedules a timer that first fires `interval` seconds from now.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Block block);

    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    bool isValid() const { return valid_; }
    double fireDate() const { return fireDate_; }

    // Moves the next firing. A date in the past fires on the next loop pass.
    void setFireDate(double date);
    // Pausing moves the next firing to the far future; resuming brings it to
    // now (the next loop pass) or `seconds` from now, after which a repeating
    // timer keeps its interval. Nothing happens to an invalidated timer.
    void pauseTimer() { setFireDate(kDistantFuture); }
    void resumeTimer();
    void resumeTimerAfterTimeInterval(double seconds);
    // Runs the block now (a one-shot timer is then invalid).
    void fire();
    void invalidate();

private:
    Timer(double interval, bool repeats, Block block);
    void arm();

    double interval_;
    bool repeats_;
    Block block_;
    bool valid_ = true;
    double fireDate_ = 0;
    RunLoop::TimerId armed_ = 0;
};

}  // namespace platform
