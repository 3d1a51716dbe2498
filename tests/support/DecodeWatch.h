// Watching JPEG decodes from a test (platform::Image::setScanObserver):
// how many decodes started, the most scans one reached, and a hold that
// stops the first decode at a scan until the test lets it go, so a test
// can look at the application while a decode is in progress, on whatever
// thread it runs.
//
// A hold that is never let go gives way by itself after `holdLimit`
// seconds of real time (and says so: heldTooLong()), so a decode that runs
// on the test's own thread fails the test instead of hanging it.
//
// Thread contract: made, asked and destroyed on the test's thread; the
// observer runs on the decoding threads. One at a time.
#pragma once

#include <memory>

namespace testsupport {

class DecodeWatch {
public:
    // Watches without holding.
    DecodeWatch();
    // Holds the first decode that reaches scan `holdAtScan`.
    explicit DecodeWatch(int holdAtScan, double holdLimit = 5.0);
    // Lets a held decode go and stops watching.
    ~DecodeWatch();
    DecodeWatch(const DecodeWatch&) = delete;
    DecodeWatch& operator=(const DecodeWatch&) = delete;

    // Waits (real time) until a decode is held; false after `seconds`.
    bool waitUntilHeld(double seconds = 10.0);
    // A decode waits at the hold now.
    bool holding() const;
    void release();
    // The hold gave way by itself: nothing let it go in time.
    bool heldTooLong() const;

    // Decodes started (each reaches scan 1) and the highest scan reached.
    int decodes() const;
    int mostScans() const;

private:
    // Shared with the observer, which a decode under way keeps calling
    // after the watch has gone.
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace testsupport
