// Two users on one messaging service: alice's client in this process sends a
// text to bob's client, which runs in a second process (the transport channel
// and the store are process-wide): this test program again, running only the
// receiving case below, on the real clock.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CoreFixture.h"
#include "StoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"

extern char** environ;

using namespace coretest;

namespace {
const char* kLocalVar = "ZORVO_CORE_TEST_LOCAL";
const char* kDbVar = "ZORVO_CORE_TEST_DB";
const char* kOutVar = "ZORVO_CORE_TEST_OUT";
}  // namespace

// Bob's side; skipped unless started by the test below.
TEST(CoreTwoUsersPeer, DISABLED_ReceivingClient) {
    const char* local = std::getenv(kLocalVar);
    const char* db = std::getenv(kDbVar);
    const char* out = std::getenv(kOutVar);
    if (!local || !db || !out) GTEST_SKIP();
    Recorder rec;
    {
        TokaloClient client;
        ASSERT_TRUE(client.InitClient("key1", "app", "dev-b", local, db));
        client.SetMessageListener(&rec);
        client.Connect("tok-b", &rec);
        ASSERT_TRUE(eventually([&] { return !rec.received().empty(); }, 60));
        auto r = rec.received().front();
        storetest::RawDb raw(std::string(db) + "/key1/bob/storage");
        std::ofstream(out) << r.targetId << "|" << r.senderId << "|" << r.content << "|" << r.left << "|"
                           << (r.messageId > 0) << "\n"
                           << raw.Text(
                                  "SELECT target_id||'|'||sender_id||'|'||message_direction||'|'||content "
                                  "FROM TKT_MESSAGE")
                           << "\n";
        client.Disconnect(4);
        EXPECT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    }
}

TEST_F(CoreTest, ATextFromOneUserReachesTheOtherUsersClient) {
    std::string bobLocal = home_ + "/bob-local", bobDb = home_ + "/bob-db", outFile = home_ + "/bob.out";
    platform::fs_util::createDirectories(bobLocal);
    platform::fs_util::createDirectories(bobDb);
    platform::fs_util::writeFileAtomically(bobLocal + "/setting", navi_.settingFile());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kLocalVar) + "=" + bobLocal);
    env.push_back(std::string(kDbVar) + "=" + bobDb);
    env.push_back(std::string(kOutVar) + "=" + outFile);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=CoreTwoUsersPeer.DISABLED_ReceivingClient",
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);

    ASSERT_TRUE(eventually([&] { return tmtp_.userConnected("bob"); }, 60));
    connect("tok-a");
    int64_t id = client_->Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt,
                                              std::string("{\"content\":\"hi bob\"}"), std::nullopt, 0, 1, 10, 0, 0);
    client_->SendMessage("bob", 1, 3, "TK:TxtMsg", "{\"content\":\"hi bob\"}", "hi bob", id, &rec_);
    ASSERT_TRUE(eventually([&] { return rec_.publishAcks().size() == 1; }));
    EXPECT_EQ(rec_.publishAcks(), std::vector<int>{0});
    EXPECT_EQ(rows("alice", "send_status||'|'||sender_id"), std::vector<std::string>{"30|alice"});

    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(child, &status, WNOHANG) == child; }, 90));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(outFile);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(),
              "alice|alice|{\"content\":\"hi bob\"}|0|1\n"
              "alice|alice|1|{\"content\":\"hi bob\"}\n");
}
