/*
 * Runs tasks on one thread from two queues under one mutex: posted tasks in arrival order, and
 * timers ordered by fire time and then id. runOne() takes a post before any timer. run() sleeps
 * until a post, a timer change, the first timer's time or stop(). runUntil() and advance() drive
 * the same queues from tests. DelayedCall wraps a timer with shared flags for cancellation and
 * completion.
 */
#include "platform/RunLoop.h"

#include <chrono>

#include "platform/Clock.h"

namespace platform {

// The constructing thread counts as the main thread until run() or adoptCurrentThread() replaces
// it.
RunLoop::RunLoop() : mainThread_(std::this_thread::get_id()) {}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();
    return *loop;
}

void RunLoop::post(Task task) {
    {
        MutexLock g(mutex_);
        posts_.push_back(std::move(task));
    }
    cv_.notify_all();
}

RunLoop::TimerId RunLoop::schedule(double fireTime, Task task) {
    TimerId id;
    {
        MutexLock g(mutex_);
        id = nextId_++;
        auto key = std::make_pair(fireTime, id);
        timers_.emplace(key, std::move(task));
        // timerKeys_ maps an id to its multimap key so cancel() erases without scanning; timers
        // with equal fire times run in id order.
        timerKeys_[id] = key;
    }
    cv_.notify_all();
    return id;
}

void RunLoop::cancel(TimerId id) {
    MutexLock g(mutex_);
    auto it = timerKeys_.find(id);
    if (it == timerKeys_.end()) return;
    timers_.erase(it->second);
    timerKeys_.erase(it);
}

bool RunLoop::runOne(bool timersDueOnly) {
    Task task;
    {
        MutexLock g(mutex_);
        if (!posts_.empty()) {
            task = std::move(posts_.front());
            posts_.pop_front();
        } else if (!timers_.empty()) {
            auto it = timers_.begin();
            // With timersDueOnly false the earliest timer runs even before its time.
            if (timersDueOnly && it->first.first > clock().now()) return false;
            task = std::move(it->second);
            timerKeys_.erase(it->first.second);
            timers_.erase(it);
        } else {
            return false;
        }
    }
    // Run after the lock is released so the task may post, schedule or cancel.
    if (task) task();
    return true;
}

std::size_t RunLoop::runPending() {
    std::size_t n = 0;
    while (runOne(true)) ++n;
    return n;
}

void RunLoop::run() {
    adoptCurrentThread();
    {
        MutexLock g(mutex_);
        stopped_ = false;
    }
    for (;;) {
        runPending();
        MutexLock lock(mutex_);
        if (stopped_) break;
        if (!posts_.empty()) continue;
        // With no timers it waits at most an hour of clock time before checking again.
        double deadline = timers_.empty() ? clock().now() + 3600 : timers_.begin()->first.first;
        std::size_t timerCount = timers_.size();
        clock().waitUntil(lock.native(), cv_, deadline, [&] {
            mutex_.assertHeld();  // the wait tests it under the lock
            // A changed timer count means a timer was scheduled or cancelled, so the wait ends and
            // the deadline is recomputed.
            return stopped_ || !posts_.empty() || timers_.size() != timerCount;
        });
    }
}

void RunLoop::stop() {
    {
        MutexLock g(mutex_);
        stopped_ = true;
    }
    cv_.notify_all();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeoutSeconds);
    for (;;) {
        runPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        MutexLock lock(mutex_);
        if (!posts_.empty()) continue;
        // Waits in steps of at most 2 ms, so done() is polled even when nothing is posted.
        cv_.wait_for(lock.native(), std::chrono::milliseconds(2));
    }
}

void RunLoop::advance(double seconds) {
    auto manual = std::dynamic_pointer_cast<ManualClock>(currentClock());
    double target = clock().now() + seconds;
    for (;;) {
        runPending();
        double next;
        {
            MutexLock g(mutex_);
            if (timers_.empty()) break;
            next = timers_.begin()->first.first;
        }
        if (next > target) break;
        // Each timer sees now() equal to its fire time: from 0, advance(5) with timers at 1 and 3
        // runs them at 1 and 3, then the clock ends at 5.
        if (manual && next > manual->now()) manual->set(next);
        runOne(true);
    }
    if (manual && target > manual->now()) manual->set(target);
    runPending();
}

double RunLoop::nextFireTime() {
    MutexLock g(mutex_);
    return timers_.empty() ? -1.0 : timers_.begin()->first.first;
}

std::size_t RunLoop::timerCount() {
    MutexLock g(mutex_);
    return timers_.size();
}

bool RunLoop::isMainThread() const {
    return mainThread_.load() == std::this_thread::get_id();
}

void RunLoop::adoptCurrentThread() {
    mainThread_.store(std::this_thread::get_id());
}

void RunLoop::reset() {
    std::deque<Task> posts;
    std::multimap<std::pair<double, TimerId>, Task> timers;
    {
        MutexLock g(mutex_);
        posts.swap(posts_);
        timers.swap(timers_);
        timerKeys_.clear();
        stopped_ = false;
    }
    // Destroyed outside the lock: captured objects may post or cancel.
}

void postToMain(Task task) {
    RunLoop::main().post(std::move(task));
}

void runOnMain(Task task) {
    if (RunLoop::main().isMainThread()) {
        task();
    } else {
        RunLoop::main().post(std::move(task));
    }
}

void DelayedCall::cancel() {
    // A default-constructed DelayedCall has no flags, and cancelling it does nothing.
    if (!cancelled_) return;
    cancelled_->store(true);
    RunLoop::main().cancel(id_);
}

bool DelayedCall::pending() const {
    // Stops being pending once it is cancelled or once its task has started, since done is set
    // before the task runs.
    return cancelled_ && !cancelled_->load() && !done_->load();
}

DelayedCall callAfter(double seconds, Task task) {
    DelayedCall call;
    call.cancelled_ = std::make_shared<std::atomic<bool>>(false);
    call.done_ = std::make_shared<std::atomic<bool>>(false);
    auto cancelled = call.cancelled_;
    auto done = call.done_;
    call.id_ = RunLoop::main().schedule(clock().now() + seconds, [cancelled, done, task = std::move(task)] {
        // The flag also stops a task that runOne had already taken from the queue before cancel()
        // could erase it.
        if (cancelled->load()) return;
        done->store(true);
        task();
    });
    return call;
}

}  // namespace platform
