/*
 * Waits in real time for tests: one function polls a condition every 2 ms, and another bounds the
 * global dispatch queue's drain and turns a stuck queue into a non-fatal test failure.
 */
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Dispatch.h"

namespace testsupport {

bool eventually(const std::function<bool()>& cond, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last check after the deadline: a condition that turned true during the final sleep still
    // counts, and a zero time-out still checks once.
    return cond();
}

void drainBackgroundWork(double seconds) {
    if (platform::DispatchQueue::global().drainFor(seconds)) return;
    char waited[32];
    std::snprintf(waited, sizeof waited, "%g", seconds);
    ADD_FAILURE() << "the background queue's work still running after " << waited << " s";
}

}  // namespace testsupport
