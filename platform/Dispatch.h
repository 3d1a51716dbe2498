// Background queues: one process-wide concurrent queue and named serial
// queues, both on real threads. Work that must reach a screen posts back to
// the main loop (postToMain).
//
// Thread contract: async() and sync() may be called from any thread; after
// shutdown() they drop their task (sync() returns at once).
// sync() on a serial queue from that queue's own thread deadlocks, as it
// would on the phone; don't.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"

namespace platform {

class DispatchQueue {
public:
    // `threads` == 1 makes a serial queue.
    DispatchQueue(std::string label, unsigned threads);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // The shared concurrent queue for background work.
    static DispatchQueue& global();

    void async(Task task);
    void sync(Task task);
    // Blocks until every task queued so far has finished (tests).
    void drain();
    // The same for at most `seconds` of real time: true when the queue is
    // idle, false when a task still runs or waits (a tear-down's bounded
    // wait).
    bool drainFor(double seconds) EXCLUDES(mutex_);
    // Stops the queue for good: the tasks already queued still run, the
    // workers are joined, and later tasks are dropped. The process entry
    // calls it on the global queue before it returns, so no worker still
    // runs while static objects and libraries are torn down. Not from a
    // worker of this queue.
    void shutdown();

    const std::string& label() const { return label_; }
    bool isCurrent() const;

private:
    void worker() EXCLUDES(mutex_);

    std::string label_;
    Mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<Task> tasks_ GUARDED_BY(mutex_);
    std::vector<std::thread> threads_ GUARDED_BY(mutex_);
    unsigned busy_ GUARDED_BY(mutex_) = 0;
    bool stopping_ GUARDED_BY(mutex_) = false;
};

using SerialQueue = DispatchQueue;

// Runs `task` on a background thread of the global queue.
void runInBackground(Task task);

}  // namespace platform
