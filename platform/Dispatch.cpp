/*
 * Runs tasks on worker threads fed from one mutex-guarded deque. async and sync push a task and
 * wake one worker; a worker pops under the lock, runs the task outside it and counts itself in
 * busy_ meanwhile, so drain can wait on idle_ until the deque is empty and nothing runs. shutdown
 * sets stopping_, wakes every worker and joins them; workers keep popping until the deque is
 * empty, so tasks queued before it still run. A thread-local pointer set by each worker lets
 * isCurrent tell whether the caller is one of this queue's workers.
 */
#include "platform/Dispatch.h"

#include <chrono>
#include <future>

namespace platform {

namespace {
// Set by each worker when it starts and never cleared; on any other thread it stays null.
thread_local const DispatchQueue* t_currentQueue = nullptr;
}

DispatchQueue::DispatchQueue(std::string label, unsigned threads) : label_(std::move(label)) {
    // Zero is read as one, so the queue always has a worker to run its tasks.
    if (threads == 0) threads = 1;
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { worker(); });
}

DispatchQueue::~DispatchQueue() {
    shutdown();
}

void DispatchQueue::shutdown() {
    std::vector<std::thread> threads;
    {
        MutexLock g(mutex_);
        stopping_ = true;
        // Swapping the threads out under the lock means a second shutdown, such as the destructor
        // after an explicit call, finds no threads and joins nothing.
        threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads) t.join();
}

DispatchQueue& DispatchQueue::global() {
    // Never destroyed: work may still be queued while the process exits.
    static DispatchQueue* q = new DispatchQueue("global", 4);
    return *q;
}

void DispatchQueue::async(Task task) {
    {
        MutexLock g(mutex_);
        if (stopping_) return;  // released outside the lock
        tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
}

void DispatchQueue::sync(Task task) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    {
        MutexLock g(mutex_);
        if (stopping_) return;
        // Capturing `task` by reference holds because the caller blocks on `finished` until the
        // wrapper has run it.
        tasks_.push_back([&task, done] {
            task();
            done->set_value();
        });
    }
    cv_.notify_one();
    finished.wait();
}

void DispatchQueue::drain() {
    MutexLock lock(mutex_);
    lock.wait(idle_, [&] {
        mutex_.assertHeld();  // the wait tests it under the lock
        return tasks_.empty() && busy_ == 0;
    });
}

bool DispatchQueue::drainFor(double seconds) {
    MutexLock lock(mutex_);
    return lock.waitFor(idle_, std::chrono::duration<double>(seconds), [&] {
        mutex_.assertHeld();  // the wait tests it under the lock
        return tasks_.empty() && busy_ == 0;
    });
}

bool DispatchQueue::isCurrent() const {
    return t_currentQueue == this;
}

void DispatchQueue::worker() {
    t_currentQueue = this;
    for (;;) {
        Task task;
        {
            MutexLock lock(mutex_);
            lock.wait(cv_, [&] {
                mutex_.assertHeld();  // the wait tests it under the lock
                return stopping_ || !tasks_.empty();
            });
            // Reached with an empty deque only when stopping_ is set, so a worker exits only after
            // the queued tasks are gone.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            ++busy_;
        }
        task();
        // Destroys the task's captures before busy_ drops, so drain never returns while a captured
        // object is still alive.
        task = nullptr;
        {
            MutexLock g(mutex_);
            --busy_;
            // Wakes drain and drainFor only on the change to fully idle.
            if (tasks_.empty() && busy_ == 0) idle_.notify_all();
        }
    }
}

void runInBackground(Task task) {
    DispatchQueue::global().async(std::move(task));
}

}  // namespace platform
