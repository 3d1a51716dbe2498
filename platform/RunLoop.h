// The main run loop: one thread that carries every screen, timer and reply.
//
// Work reaches the main loop in two ways: posts (post(), from any thread,
// run in order) and timers (a fire time on the process clock). The
// application calls run() on its main thread; tests drive the loop
// themselves with runPending(), runUntil() and advance().
//
// Thread contract: post(), schedule() and cancel() may be called from any
// thread. run(), runPending(), runUntil() and advance() must be called on the
// main thread (the thread that first drives the loop). Posted work and timers
// always run on the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ThreadSafety.h"

namespace platform {

using Task = std::function<void()>;

class RunLoop {
public:
    using TimerId = std::uint64_t;

    // The one main loop of the process.
    static RunLoop& main();

    // Queues `task` to run on the main thread after the work already queued.
    void post(Task task);

    // Runs `task` on the main thread once the clock reaches `fireTime`.
    // Returns an id for cancel().
    TimerId schedule(double fireTime, Task task);
    // Removes a scheduled task that has not run. Unknown ids are ignored.
    void cancel(TimerId id);

    // Application: runs until stop(), sleeping until the next timer or post.
    void run();
    void stop();

    // Runs every queued post and every timer that is due now, including work
    // that this work queues. Returns how many tasks ran.
    std::size_t runPending();

    // Runs the loop until `done()` holds, waiting (in real time) for work that
    // background threads post. Returns false when `realTimeoutSeconds` pass
    // first. Under a manual clock, time does not move here.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);

    // Manual clock only: moves the clock forward by `seconds`, firing every
    // timer that falls due on the way in the order of its fire time, with
    // the clock set to that fire time while it runs.
    void advance(double seconds);

    // The fire time of the earliest timer, or a negative value when none.
    double nextFireTime();
    std::size_t timerCount();

    bool isMainThread() const;
    // Makes the calling thread the main thread (tests and start-up).
    void adoptCurrentThread();

    // Drops all queued posts and timers (between tests).
    void reset();

private:
    RunLoop();
    bool runOne(bool timersDueOnly) EXCLUDES(mutex_);

    mutable Mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> posts_ GUARDED_BY(mutex_);
    std::multimap<std::pair<double, TimerId>, Task> timers_ GUARDED_BY(mutex_);
    std::map<TimerId, std::pair<double, TimerId>> timerKeys_ GUARDED_BY(mutex_);
    TimerId nextId_ GUARDED_BY(mutex_) = 1;
    bool stopped_ GUARDED_BY(mutex_) = false;
    std::atomic<std::thread::id> mainThread_;
};

// Shorthand for RunLoop::main().post().
void postToMain(Task task);

// Runs `task` on the main thread now when called there, else posts it.
void runOnMain(Task task);

// A delayed call that can be cancelled before it runs.
class DelayedCall {
public:
    DelayedCall() = default;
    void cancel();
    bool pending() const;

private:
    friend DelayedCall callAfter(double seconds, Task task);
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<std::atomic<bool>> done_;
    RunLoop::TimerId id_ = 0;
};

// Runs `task` on the main loop `seconds` from now.
DelayedCall callAfter(double seconds, Task task);

}  // namespace platform
