// A process that ends after its channel ended. The channel's thread runs
// detached and uses the transport's process-wide state up to its last step,
// and nothing orders that step before the process's exit: the state must
// never be torn down under it. Under ThreadSanitizer an exit that destroys
// what the ended thread touched is a report, and the child's exit status is
// not 0.
#include <dirent.h>

#include <cstdlib>

#include "TransportFixture.h"
#include "support/PeerProcess.h"

namespace {

// The threads of this process as the system counts them: waiting on this
// orders nothing between the threads, as a real exit does not.
int systemThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace

// The child: a connected channel, ended; the process exits as soon as the
// system says the channel's thread is gone.
TEST_F(TransportTest, DISABLED_ExitsAfterItsChannelsThreadEnded) {
    ASSERT_TRUE(testsupport::PeerLink::fromEnvironment())
        << "runs only as the second process of ChannelExitTest.AProcessEndingAfterItsChannelEndedExitsCleanly";
    int before = systemThreadCount();
    RecordingCallback cb;
    auto ch = connected(cb);
    DestroyChannel(4);
    ch.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (systemThreadCount() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(systemThreadCount(), before);
    // The peers' threads end as in any test; the exit then runs the
    // process's static destructors.
    tmtp_.stop();
    navi_.stop();
    std::exit(0);
}

TEST(ChannelExitTest, AProcessEndingAfterItsChannelEndedExitsCleanly) {
    testsupport::PeerProcess child;
    ASSERT_TRUE(child.start("TransportTest.DISABLED_ExitsAfterItsChannelsThreadEnded"));
    EXPECT_EQ(child.wait(60), std::optional<int>(0));
}
