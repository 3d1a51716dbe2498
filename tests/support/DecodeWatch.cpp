/*
 * Counts JPEG decodes through a process-wide scan observer on platform::Image and can stop the
 * first decode that reaches a chosen scan. The observer runs State::observe on each decoding
 * thread; the test's thread calls the public methods. Both sides share one State through a
 * shared_ptr, so a decode still running after the watch is gone still reaches live state. One
 * mutex guards every field, and one condition variable signals three changes: a hold starting, a
 * hold ending and release().
 */
#include "support/DecodeWatch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/Image.h"

namespace testsupport {

struct DecodeWatch::State {
    std::mutex mutex;
    std::condition_variable changed;
    int holdAtScan = 0;
    double holdLimit = 0;
    bool holding = false, released = false, heldTooLong = false, held = false;
    int decodes = 0, mostScans = 0;

    void observe(int scan) {
        std::unique_lock<std::mutex> lock(mutex);
        if (scan == 1) ++decodes;
        mostScans = std::max(mostScans, scan);
        // The hold is taken once: after the first hold `held` stays true. A release() made before
        // any decode arrives means no decode is held at all.
        if (scan != holdAtScan || held || released) return;
        held = holding = true;
        changed.notify_all();
        // wait_for gives up the mutex while it waits, so the test's thread can call release(). It
        // returns false only when holdLimit ran out with `released` still false.
        if (!changed.wait_for(lock, std::chrono::duration<double>(holdLimit), [&] { return released; }))
            heldTooLong = true;
        holding = false;
        changed.notify_all();
    }
};

DecodeWatch::DecodeWatch() : DecodeWatch(0) {}

DecodeWatch::DecodeWatch(int holdAtScan, double holdLimit) : state_(std::make_shared<State>()) {
    state_->holdAtScan = holdAtScan;
    state_->holdLimit = holdLimit;
    // The lambda keeps its own copy of the shared_ptr, so State lives as long as the observer
    // does.
    platform::Image::setScanObserver([state = state_](int scan) { state->observe(scan); });
}

DecodeWatch::~DecodeWatch() {
    // This lets a held decode go before the observer is removed. `released` stays true, so no
    // later decode can be held either.
    release();
    platform::Image::setScanObserver(nullptr);
}

bool DecodeWatch::waitUntilHeld(double seconds) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // This returns at once when a decode is already held. It waits for `holding` itself, so a hold
    // that has already ended does not count.
    return state_->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return state_->holding; });
}

bool DecodeWatch::holding() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->holding;
}

void DecodeWatch::release() {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
}

bool DecodeWatch::heldTooLong() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->heldTooLong;
}

int DecodeWatch::decodes() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->decodes;
}

int DecodeWatch::mostScans() const {
    std::lock_guard<std::mutex> g(state_->mutex);
    return state_->mostScans;
}

}  // namespace testsupport
