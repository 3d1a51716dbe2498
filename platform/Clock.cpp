/*
 * Keeps one process-wide clock, held twice: as a shared pointer guarded by a mutex and as an
 * atomic raw pointer, so clock() reads it with a single acquire load and no lock. setClock()
 * replaces the clock under the mutex. It parks the old clock in a retired list so that a reference
 * already handed out stays valid, then republishes the raw pointer with release order. SystemClock
 * waits on the condition variable for the real time left. ManualClock waits in 2 ms real slices
 * and re-reads its own time.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/ThreadSafety.h"

namespace platform {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool SystemClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                            const std::function<bool()>& pred) const {
    while (!pred()) {
        double left = deadline - now();
        // Time is up, but the predicate is asked once more so a condition that turned true at the
        // deadline still counts.
        if (left <= 0) return pred();
        // Wakes on a notify, on the deadline or spuriously; the loop re-tests the predicate and
        // recomputes what is left.
        cv.wait_for(lock, std::chrono::duration<double>(left));
    }
    return true;
}

ManualClock::ManualClock(double start) : now_(start) {}

double ManualClock::now() const {
    MutexLock g(mutex_);
    return now_;
}

void ManualClock::set(double t) {
    MutexLock g(mutex_);
    now_ = t;
}

void ManualClock::advance(double seconds) {
    MutexLock g(mutex_);
    now_ += seconds;
}

bool ManualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, double deadline,
                            const std::function<bool()>& pred) const {
    while (!pred()) {
        if (now() >= deadline) return pred();
        // Advancing a ManualClock notifies no condition variable, so this short real wait is what
        // lets a waiter see the new time.
        cv.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

namespace {
// The clock's state is never destroyed: threads (HTTP, sockets) may read the
// clock while the process exits.
struct ClockState {
    Mutex mutex;
    std::shared_ptr<Clock> clock GUARDED_BY(mutex) = std::make_shared<SystemClock>();
    // Clocks that were replaced stay alive: a thread may have read one a
    // moment ago.
    std::vector<std::shared_ptr<Clock>> retired GUARDED_BY(mutex);
    std::atomic<Clock*> raw{nullptr};
    std::atomic<bool> manual{false};
};

ClockState& state() {
    static ClockState* s = [] {
        auto* st = new ClockState();
        MutexLock g(st->mutex);  // not shared yet: taken so the analysis sees a guarded read
        st->raw.store(st->clock.get());
        return st;
    }();
    return *s;
}
}  // namespace

Clock& clock() {
    return *state().raw.load(std::memory_order_acquire);
}

std::shared_ptr<Clock> currentClock() {
    auto& st = state();
    MutexLock g(st.mutex);
    return st.clock;
}

void setClock(std::shared_ptr<Clock> c) {
    auto& st = state();
    MutexLock g(st.mutex);
    // Written under the mutex, but clockIsManual() reads it through the atomic without the lock.
    st.manual = dynamic_cast<ManualClock*>(c.get()) != nullptr;
    // The list grows by one on every call and is never trimmed.
    st.retired.push_back(st.clock);
    st.clock = std::move(c);
    st.raw.store(st.clock.get(), std::memory_order_release);
}

std::shared_ptr<ManualClock> useManualClock(double start) {
    auto c = std::make_shared<ManualClock>(start);
    setClock(c);
    return c;
}

bool clockIsManual() {
    return state().manual.load();
}

}  // namespace platform
