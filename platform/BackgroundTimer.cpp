#include "platform/BackgroundTimer.h"

#include <condition_variable>
#include <mutex>

#include "platform/Clock.h"
#include "platform/ThreadSafety.h"

namespace platform {

struct BackgroundTimer::State {
    Mutex mutex;
    std::condition_variable cv;
    bool cancelled GUARDED_BY(mutex) = false;
    Handler handler;  // set before the thread starts, then read by it alone
};

BackgroundTimer::BackgroundTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::shared_ptr<BackgroundTimer> BackgroundTimer::start(double firstDelay, double interval, Handler handler) {
    auto state = std::make_shared<State>();
    state->handler = std::move(handler);
    std::shared_ptr<BackgroundTimer> timer(new BackgroundTimer(state));
    if (interval <= 0) interval = 1e-3;  // a zero interval would spin
    BackgroundTimer* self = timer.get();
    double next = clock().now() + (firstDelay > 0 ? firstDelay : 0);
    // The thread holds the state, not the timer: the timer may go while a
    // tick runs (the destructor then waits, or detaches on this thread).
    timer->thread_ = std::thread([state, self, next, interval]() mutable {
        for (;;) {
            {
                MutexLock lock(state->mutex);
                if (clock().waitUntil(lock.native(), state->cv, next, [&] {
                        state->mutex.assertHeld();  // the wait tests it under the lock
                        return state->cancelled;
                    }))
                    return;
            }
            // `self` is alive here: its destructor cancels under the mutex
            // and joins this thread before it finishes.
            state->handler(*self);
            next += interval;
        }
    });
    return timer;
}

BackgroundTimer::~BackgroundTimer() {
    cancel();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void BackgroundTimer::cancel() {
    {
        MutexLock g(state_->mutex);
        state_->cancelled = true;
    }
    state_->cv.notify_all();
}

bool BackgroundTimer::isCancelled() const {
    MutexLock g(state_->mutex);
    return state_->cancelled;
}

}  // namespace platform
