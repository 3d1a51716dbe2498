// The base fixture of every test that touches the platform: a manual clock,
// a fresh application home in a temporary folder, an empty main loop,
// empty user defaults and no notification observers, and every piece of
// process-wide state back to its start (resetProcessState()).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"

namespace platform {
class Image;
}

namespace testsupport {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main loop until `done` holds (real time out: 10 s).
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);
    // Runs what is queued and due now.
    void runPending();
    // Moves the manual clock, firing what falls due in order.
    void advance(double seconds);
    double now() const;

    std::shared_ptr<platform::ManualClock> clock_;
    std::string home_;
};

// The one reset point of process-wide state (singletons, shared settings,
// recorded calls): PlatformTest's SetUp and TearDown, and so every fixture
// built on it, run resetProcessState(). Each test support layer adds the
// resets of the state its layer reaches with a ProcessReset object at
// namespace scope (an inline variable in a header, or in a fixture's
// source), so a program resets everything it links, the top layers first:
// the shell (support/ShellStateReset.h), the shared application layer and
// the chat kit (support/AppStateReset.h), the object API's client, its
// channel and store (support/IMClientFixture.h), the UI (ScreenDriver.cpp),
// then the platform (PlatformFixture.cpp).
struct ProcessReset {
    enum class Order { Shell = 0, App = 1, Messaging = 2, Ui = 3, Platform = 4 };
    ProcessReset(Order order, std::function<void()> reset);
};
void resetProcessState();

// A fresh temporary folder, removed by the caller.
std::string makeTempDir(const std::string& prefix = "zorvo-test");

// A picture of one colour: every byte of its RGB samples is `shade`.
std::shared_ptr<platform::Image> plainPicture(int width, int height, std::uint8_t shade = 200);

}  // namespace testsupport
