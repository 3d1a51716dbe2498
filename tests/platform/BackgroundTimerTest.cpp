// The background timer source on the manual clock: ticks on its own thread
// at once and then once per interval as time is advanced, every missed
// interval counted, cancellation from inside and outside the handler, and
// destruction while waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/BackgroundTimer.h"
#include "platform/RunLoop.h"
#include "support/PlatformFixture.h"

using platform::BackgroundTimer;

namespace {

class BackgroundTimerTest : public testsupport::PlatformTest {
protected:
    // Waits (real time) until `ticks` reaches `n`.
    bool reaches(const std::atomic<int>& ticks, int n) {
        return runUntil([&] { return ticks.load() >= n; }, 5.0);
    }
    // Gives the timer thread a moment to do what it would wrongly do.
    void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
};

TEST_F(BackgroundTimerTest, TicksAtOnceThenOncePerIntervalOfTheProcessClock) {
    std::atomic<int> ticks{0};
    std::atomic<bool> onMain{false};
    auto timer = BackgroundTimer::start(0, 1.0, [&](BackgroundTimer&) {
        onMain = platform::RunLoop::main().isMainThread();
        ++ticks;
    });
    ASSERT_TRUE(reaches(ticks, 1));
    EXPECT_FALSE(onMain);
    pause();
    EXPECT_EQ(ticks, 1);
    advance(0.5);
    pause();
    EXPECT_EQ(ticks, 1);
    advance(0.5);
    ASSERT_TRUE(reaches(ticks, 2));
    advance(3);  // three intervals at once: three ticks
    ASSERT_TRUE(reaches(ticks, 5));
    pause();
    EXPECT_EQ(ticks, 5);
}

TEST_F(BackgroundTimerTest, TheHandlerCanCancelItsTimer) {
    std::atomic<int> ticks{0};
    auto timer = BackgroundTimer::start(2.0, 1.0, [&](BackgroundTimer& t) {
        if (++ticks == 2) t.cancel();
    });
    pause();
    EXPECT_EQ(ticks, 0);
    advance(10);
    ASSERT_TRUE(reaches(ticks, 2));
    pause();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(timer->isCancelled());
}

TEST_F(BackgroundTimerTest, CancellingOrDroppingAWaitingTimerStopsItsTicks) {
    std::atomic<int> ticks{0};
    auto timer = BackgroundTimer::start(0, 1.0, [&](BackgroundTimer&) { ++ticks; });
    ASSERT_TRUE(reaches(ticks, 1));
    timer->cancel();
    advance(5);
    pause();
    EXPECT_EQ(ticks, 1);

    auto dropped = BackgroundTimer::start(5.0, 1.0, [&](BackgroundTimer&) { ++ticks; });
    dropped.reset();  // returns although the clock never reaches the first tick
    advance(10);
    pause();
    EXPECT_EQ(ticks, 1);
}

}  // namespace
