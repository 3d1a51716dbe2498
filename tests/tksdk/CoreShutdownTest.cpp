// The end of the process's messaging: a shutdown at any moment of a
// connection leaves no transport thread, closes the store and lets nothing
// open it again; the user's folders never lie outside the application home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"

using namespace coretest;

namespace {

// Every file name below `folder`, relative to it.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

}  // namespace

// Quitting 0, 10, 50 and 200 ms of the clock after the connect starts: the
// channel may be discovering, connecting or connected. Afterwards no thread
// runs, the store is closed, and the late connect report of a thread that
// had not ended (SetUserId, as ConnectCallback::Error calls it) opens nothing.
TEST_F(CoreTest, AShutdownAtAnyMomentOfAConnectEndsTheThreadsAndOpensNoStoreAgain) {
    for (double delay : {0.0, 0.01, 0.05, 0.2}) {
        SCOPED_TRACE(delay);
        client_ = std::make_unique<TokaloClient>();
        ASSERT_TRUE(client_->InitClient(appKey_, "app", "dev1", local_, db_));
        Recorder r;
        client_->Connect("tok-b", &r);
        clock_->advance(delay);
        client_->Shutdown(5);
        EXPECT_EQ(tmtp_state::runningThreads(), 0);
        EXPECT_FALSE(client_->Store().IsOpen());
        EXPECT_FALSE(client_->SetUserId("bob"));
        EXPECT_FALSE(client_->Store().IsOpen());
        // The caller heard once, whatever the moment: the result, or 100
        // when the shutdown came first.
        EXPECT_EQ(r.connectAcks().size(), 1u);
    }
}

// A database or local folder outside the application home (a path text
// that is not what the application gave, or a relative one) opens no store
// and makes no folder there.
TEST_F(CoreTest, FoldersOutsideTheApplicationHomeOpenNoStore) {
    std::string outside = home_ + "-outside";
    platform::fs_util::createDirectories(outside + "/db");
    platform::fs_util::createDirectories(outside + "/local");
    struct Case {
        const char* what;
        std::string local, db;
    };
    for (const Case& c : {Case{"database folder outside", local_, outside + "/db"},
                          Case{"local folder outside", outside + "/local", db_},
                          Case{"database folder leaving the home", local_, home_ + "/../" + "x-escaped"}}) {
        SCOPED_TRACE(c.what);
        client_ = std::make_unique<TokaloClient>();
        ASSERT_TRUE(client_->InitClient(appKey_, "app", "dev1", c.local, c.db));
        EXPECT_FALSE(client_->SetUserId("bob"));
        EXPECT_NE(client_->Store().OwnUserId(), "bob");
    }
    EXPECT_EQ(filesBelow(outside), (std::vector<std::string>{"db", "local"}));
    EXPECT_FALSE(platform::fs_util::exists(home_ + "/../x-escaped"));
    platform::fs_util::removeAll(outside);

    // The home itself still takes the store.
    client_ = std::make_unique<TokaloClient>();
    ASSERT_TRUE(client_->InitClient(appKey_, "app", "dev1", local_, db_));
    EXPECT_TRUE(client_->SetUserId("bob"));
}
