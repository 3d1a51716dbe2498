#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "platform/ui/MainThreadRelease.h"
#include "platform/ui/ViewController.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"

using namespace platform;

namespace {

class RunLoopTest : public testsupport::PlatformTest {};

// A screen whose destructor notes the thread it runs on.
class NotingScreen : public ViewController {
public:
    explicit NotingScreen(std::atomic<std::thread::id>* where) : where_(where) {}
    ~NotingScreen() override { *where_ = std::this_thread::get_id(); }

private:
    std::atomic<std::thread::id>* where_;
};

// A receiver on another thread locks a screen's weak pointer; meanwhile the
// main thread lets the screen go, so the receiver holds the last reference.
// Its release still happens on the main thread, on the main loop.
TEST_F(RunLoopTest, TheLastReleaseOfAScreenLockedOnAnotherThreadHappensOnTheMainThread) {
    std::atomic<std::thread::id> destroyedOn{};
    auto screen = std::make_shared<NotingScreen>(&destroyedOn);
    std::weak_ptr<NotingScreen> weak = screen;
    std::atomic<int> step{0};
    std::thread receiver([&] {
        auto locked = platform::lockOnAnyThread(weak);
        ASSERT_TRUE(locked);
        auto copy = locked;  // copies share the hand-off
        step = 1;
        while (step != 2) std::this_thread::yield();
        locked.reset();
        copy.reset();  // the last reference goes here
    });
    while (step != 1) std::this_thread::yield();
    screen.reset();
    step = 2;
    receiver.join();
    EXPECT_EQ(destroyedOn.load(), std::thread::id{}) << "not released on the receiver's thread";
    EXPECT_FALSE(weak.expired());
    runPending();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(destroyedOn.load(), std::this_thread::get_id());

    // On the main thread it is a plain lock.
    auto again = std::make_shared<NotingScreen>(&destroyedOn);
    std::weak_ptr<NotingScreen> weakAgain = again;
    auto locked = platform::lockOnAnyThread(weakAgain);
    again.reset();
    locked.reset();
    EXPECT_TRUE(weakAgain.expired());
}

TEST_F(RunLoopTest, PostsRunInOrderOnTheMainThread) {
    std::vector<int> seen;
    postToMain([&] { seen.push_back(1); });
    postToMain([&] {
        seen.push_back(2);
        postToMain([&] { seen.push_back(4); });
    });
    postToMain([&] { seen.push_back(3); });
    runPending();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(RunLoopTest, AdvanceFiresTimersInFireOrderWithTheClockAtTheirTime) {
    double start = now();
    std::vector<std::pair<int, double>> fired;
    callAfter(5, [&] { fired.push_back({5, now() - start}); });
    callAfter(1, [&] { fired.push_back({1, now() - start}); });
    auto late = callAfter(700, [&] { fired.push_back({700, now() - start}); });
    advance(600);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], std::make_pair(1, 1.0));
    EXPECT_EQ(fired[1], std::make_pair(5, 5.0));
    EXPECT_DOUBLE_EQ(now() - start, 600.0);
    EXPECT_TRUE(late.pending());
    late.cancel();
    advance(200);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsPeriodUntilInvalidated) {
    int beats = 0;
    auto timer = Timer::scheduled(600, true, [&](Timer&) { ++beats; });
    advance(599);
    EXPECT_EQ(beats, 0);
    advance(1);
    EXPECT_EQ(beats, 1);
    advance(1800);
    EXPECT_EQ(beats, 4);
    timer->invalidate();
    advance(6000);
    EXPECT_EQ(beats, 4);
}

TEST_F(RunLoopTest, TimerFireDateMovesPauseAndResume) {
    int ticks = 0;
    auto timer = Timer::scheduled(4, true, [&](Timer&) { ++ticks; });
    timer->setFireDate(Timer::kDistantFuture);
    advance(100);
    EXPECT_EQ(ticks, 0);
    timer->setFireDate(now());
    runPending();
    EXPECT_EQ(ticks, 1);
    advance(4);
    EXPECT_EQ(ticks, 2);
}

TEST_F(RunLoopTest, PausedTimerResumesNowOrAfterAnIntervalAndThenKeepsItsPeriod) {
    int ticks = 0;
    auto timer = Timer::scheduled(4, true, [&](Timer&) { ++ticks; });
    timer->pauseTimer();
    advance(100);
    EXPECT_EQ(ticks, 0);
    timer->resumeTimerAfterTimeInterval(2.5);
    advance(2.4);
    EXPECT_EQ(ticks, 0);
    advance(0.1);
    EXPECT_EQ(ticks, 1);
    advance(4);
    EXPECT_EQ(ticks, 2);
    timer->pauseTimer();
    advance(40);
    timer->resumeTimer();
    runPending();
    EXPECT_EQ(ticks, 3);

    // An invalidated timer stays dead whatever is asked of it.
    timer->invalidate();
    double date = timer->fireDate();
    timer->resumeTimer();
    timer->resumeTimerAfterTimeInterval(1);
    timer->pauseTimer();
    advance(40);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer->fireDate(), date);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndMayReleaseItselfInItsBlock) {
    int fired = 0;
    std::shared_ptr<Timer> held = Timer::scheduled(1, false, [&](Timer&) {
        ++fired;
        held.reset();
    });
    advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST_F(RunLoopTest, BackgroundWorkComesBackThroughTheMainLoop) {
    std::atomic<bool> ranInBackground{false};
    bool delivered = false;
    runInBackground([&] {
        ranInBackground = !RunLoop::main().isMainThread();
        postToMain([&] { delivered = RunLoop::main().isMainThread(); });
    });
    ASSERT_TRUE(runUntil([&] { return delivered; }));
    EXPECT_TRUE(ranInBackground);
}

TEST_F(RunLoopTest, SerialQueueRunsInOrder) {
    SerialQueue q("test.serial", 1);
    std::vector<int> order;
    for (int i = 0; i < 50; ++i) q.async([&, i] { order.push_back(i); });
    ASSERT_TRUE(q.drainFor(10)) << "the queue's work did not end";
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

// The tear-downs' wait for the background queue is bounded: work that never
// ends (here, until the test lets it go) fails the test, saying what it
// waited for, instead of hanging it; once the work ends, the wait passes.
TEST_F(RunLoopTest, TheTearDownsWaitForBackgroundWorkEndsInTimeAndSaysWhatItWaitedFor) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    std::atomic<bool> started{false};
    runInBackground([open, &started] {
        started = true;
        open.wait();
    });
    ASSERT_TRUE(testsupport::eventually([&] { return started.load(); }));
    EXPECT_NONFATAL_FAILURE(testsupport::drainBackgroundWork(0.2),
                            "the background queue's work still running after 0.2 s");
    gate->set_value();
    testsupport::drainBackgroundWork();
    EXPECT_TRUE(DispatchQueue::global().drainFor(0));
}

// What the process entry relies on before it returns: the queued work
// finishes, the workers are gone, and late work is dropped, not run on a
// dead queue or left waiting.
TEST_F(RunLoopTest, ShutdownFinishesQueuedWorkJoinsAndDropsLaterWork) {
    DispatchQueue q("test.shutdown", 3);
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i) q.async([&] { ran++; });
    q.shutdown();
    EXPECT_EQ(ran.load(), 20);
    auto held = std::make_shared<int>(0);
    q.async([&ran, held] { ran++; });
    q.sync([&] { ran++; });
    EXPECT_EQ(ran.load(), 20);
    EXPECT_EQ(held.use_count(), 1);  // the dropped task was released
    q.shutdown();                    // a second time does nothing
}

}  // namespace
