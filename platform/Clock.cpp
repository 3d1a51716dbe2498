#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace platform {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool SystemClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                            const std::function<bool()>& pred) const {
    while (!pred()) {
        double left = deadline - now();
        if (left <= 0) return pred();
        cv.wait_for(lock, std::chrono::duration<double>(left));
    }
    return true;
}

ManualClock::ManualClock(double start) : now_(start) {}

double ManualClock::now() const {
    std::lock_guard<std::mutex> g(mutex_);
    return now_;
}

void ManualClock::set(double t) {
    std::lock_guard<std::mutex> g(mutex_);
    now_ = t;
}

void ManualClock::advance(double seconds) {
    std::lock_guard<std::mutex> g(mutex_);
    now_ += seconds;
}

bool ManualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                            const std::function<bool()>& pred) const {
    while (!pred()) {
        if (now() >= deadline) return pred();
        cv.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

namespace {
std::mutex g_clockMutex;
// Never destroyed: detached threads (the HTTP engine) may still read the
// clock while the process runs its exit handlers.
std::shared_ptr<Clock>& g_clock = *new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
std::atomic<Clock*> g_clockRaw{g_clock.get()};
std::atomic<bool> g_manual{false};
}  // namespace

Clock& clock() { return *g_clockRaw.load(std::memory_order_acquire); }

std::shared_ptr<Clock> currentClock() {
    std::lock_guard<std::mutex> g(g_clockMutex);
    return g_clock;
}

void setClock(std::shared_ptr<Clock> c) {
    std::lock_guard<std::mutex> g(g_clockMutex);
    g_manual = dynamic_cast<ManualClock*>(c.get()) != nullptr;
    // The previous clock stays alive for the process: threads that read it a
    // moment ago may still hold a reference.
    static auto& retired = *new std::vector<std::shared_ptr<Clock>>();
    retired.push_back(g_clock);
    g_clock = std::move(c);
    g_clockRaw.store(g_clock.get(), std::memory_order_release);
}

std::shared_ptr<ManualClock> useManualClock(double start) {
    auto c = std::make_shared<ManualClock>(start);
    setClock(c);
    return c;
}

bool clockIsManual() { return g_manual.load(); }

}  // namespace platform
