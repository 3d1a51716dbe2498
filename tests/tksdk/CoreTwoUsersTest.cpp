// Two users on one messaging service: alice's client in this process sends a
// text to bob's client, which runs in a second process (the transport channel
// and the store are process-wide): this test program again, running only the
// receiving case below, on the real clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "CoreFixture.h"
#include "StoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "support/PeerProcess.h"

using namespace coretest;
using testsupport::PeerLink;

namespace {
const char* kLocalVar = "ZORVO_CORE_TEST_LOCAL";
const char* kDbVar = "ZORVO_CORE_TEST_DB";
}  // namespace

// Bob's side; skipped unless started by the test below. It reports what it
// received and stored as two lines.
TEST(CoreTwoUsersPeer, DISABLED_ReceivingClient) {
    auto& parent = PeerLink::fromEnvironment();
    ASSERT_TRUE(parent) << "runs only as the receiving process of CoreTwoUsersTest";
    std::string local = PeerLink::env(kLocalVar), db = PeerLink::env(kDbVar);
    // Bob's folders lie in the parent test's home, which is this process's
    // application home too (the store opens only under it).
    platform::AppHome::setHome(std::filesystem::path(local).parent_path().string());
    Recorder rec;
    {
        TokaloClient client;
        ASSERT_TRUE(client.InitClient("key1", "app", "dev-b", local, db));
        client.SetMessageListener(&rec);
        client.Connect("tok-b", &rec);
        ASSERT_TRUE(eventually([&] { return !rec.received().empty(); }, 60));
        auto r = rec.received().front();
        storetest::RawDb raw(db + "/key1/bob/storage");
        parent->send(r.targetId + "|" + r.senderId + "|" + r.content + "|" + std::to_string(r.left) + "|" +
                     std::to_string(r.messageId > 0));
        parent->send(
            raw.Text("SELECT target_id||'|'||sender_id||'|'||message_direction||'|'||content FROM TKT_MESSAGE"));
        client.Disconnect(4);
        EXPECT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    }
}

TEST_F(CoreTest, ATextFromOneUserReachesTheOtherUsersClient) {
    std::string bobLocal = home_ + "/bob-local", bobDb = home_ + "/bob-db";
    platform::fs_util::createDirectories(bobLocal);
    platform::fs_util::createDirectories(bobDb);
    platform::fs_util::writeFileAtomically(bobLocal + "/setting", navi_.settingFile());

    testsupport::PeerProcess bob;
    ASSERT_TRUE(bob.start("CoreTwoUsersPeer.DISABLED_ReceivingClient", {{kLocalVar, bobLocal}, {kDbVar, bobDb}}));
    ASSERT_TRUE(eventually([&] { return tmtp_.userConnected("bob"); }, 60));
    connect("tok-a");
    int64_t id = client_->Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt,
                                              std::string("{\"content\":\"hi bob\"}"), std::nullopt, 0, 1, 10, 0, 0);
    client_->SendMessage("bob", 1, 3, "TK:TxtMsg", "{\"content\":\"hi bob\"}", "hi bob", id, &rec_);
    ASSERT_TRUE(eventually([&] { return rec_.publishAcks().size() == 1; }));
    EXPECT_EQ(rec_.publishAcks(), std::vector<int>{0});
    EXPECT_EQ(rows("alice", "send_status||'|'||sender_id"), std::vector<std::string>{"30|alice"});

    EXPECT_EQ(bob.receive(90).value_or("(nothing)"), "alice|alice|{\"content\":\"hi bob\"}|0|1");
    EXPECT_EQ(bob.receive().value_or("(nothing)"), "alice|alice|1|{\"content\":\"hi bob\"}");
    EXPECT_EQ(bob.wait(60), std::optional<int>(0));
}
