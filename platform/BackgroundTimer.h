// A repeating timer source on its own background thread, for the few timers
// that must not wait for the main loop. Its ticks follow the process clock
// (platform/Clock.h): under a manual clock a test moves time and the ticks
// that fall due run, one per interval passed, in order.
//
// Thread contract: start() and cancel() may be called from any thread,
// cancel() also from inside the handler. The handler runs on the timer's own
// thread, never on the main loop; work for screens must be posted there
// (postToMain). Destroying the timer cancels it and waits for a running
// tick to end (unless it is destroyed on its own thread).
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace platform {

class BackgroundTimer {
public:
    using Handler = std::function<void(BackgroundTimer&)>;

    // The first tick `firstDelay` seconds from now (0: at once), then one
    // every `interval` seconds (no leeway) until cancelled.
    static std::shared_ptr<BackgroundTimer> start(double firstDelay, double interval, Handler handler);

    ~BackgroundTimer();
    BackgroundTimer(const BackgroundTimer&) = delete;
    BackgroundTimer& operator=(const BackgroundTimer&) = delete;

    // Stops the ticks. A tick already under way on the timer's thread
    // finishes, so a handler's posts must check that their timer is still
    // the one wanted.
    void cancel();
    bool isCancelled() const;

private:
    struct State;
    explicit BackgroundTimer(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace platform
