/*
 * Runs the registered modules on one background thread, sleeping on the process clock until the
 * earliest module is due or the module list changes. Start, Stop and both registration calls work
 * under mutex_. The registration calls set changed_ to cut a sleep short. Run holds the lock while
 * it calls modules, so a registration change waits until the current pass ends.
 */
#include "velk4ios/ProcessThread.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

ProcessThread::~ProcessThread() {
    Stop();
}

std::int64_t ProcessThread::NowMs() {
    // now() is in seconds, so 1.2345 s rounds to 1235 ms.
    return static_cast<std::int64_t>(std::llround(platform::clock().now() * 1000.0));
}

int ProcessThread::Start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return -1;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return 0;
}

int ProcessThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Stopping a thread that was never started, or was already stopped, returns 0.
        if (!thread_.joinable()) return 0;
        stop_ = true;
    }
    cv_.notify_all();
    // Joined only after the lock is released, since Run must take the lock again to wake and see
    // stop_.
    thread_.join();
    return 0;
}

void ProcessThread::RegisterModule(Module* module) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(modules_.begin(), modules_.end(), module) == modules_.end()) modules_.push_back(module);
        changed_ = true;
    }
    cv_.notify_all();
}

void ProcessThread::DeRegisterModule(Module* module) {
    {
        std::lock_guard lock(mutex_);
        modules_.erase(std::remove(modules_.begin(), modules_.end(), module), modules_.end());
        changed_ = true;
    }
    cv_.notify_all();
}

void ProcessThread::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // The wait runs from before the modules were asked: time that passes
        // while they answer (a jump of the test clock, too) shortens it
        // instead of adding to it.
        double start = platform::clock().now();
        // With this 60000 ms cap, an empty module list still wakes the thread at least once a
        // minute.
        std::int64_t wait = 60000;
        for (Module* m : modules_) {
            std::int64_t t = m->TimeUntilNextProcess();
            if (t <= 0) {
                m->Process();
                t = m->TimeUntilNextProcess();
            }
            // A negative answer counts as 0, so an overdue module can never make the wait
            // negative.
            wait = std::min(wait, std::max<std::int64_t>(t, 0));
        }
        // A module that is still due after running makes the loop run again at once, without
        // sleeping.
        if (wait <= 0) continue;
        changed_ = false;
        // Modules answering 30 and 10 give a wait of 10, so the deadline is start plus 0.010 s.
        double deadline = start + static_cast<double>(wait) / 1000.0;
        platform::clock().waitUntil(lock, cv_, deadline, [this] { return stop_ || changed_; });
    }
}
