// Every entry that takes a one-shot listener answers it exactly once when it
// refuses the call (no client, a missing argument), and once when the client
// goes with the call still unanswered: a caller that frees its listener on
// the answer never leaks it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SocialFixture.h"
#include "protocol-stack/tksdk/FileCommands.h"
#include "protocol-stack/tksdk/TkEntries.h"
#include "protocol-stack/tksdk/TkSocialEntries.h"

using namespace coretest;

namespace {

struct Refusal {
    const char* entry;
    std::function<void(Answers&)> call;
    const char* answer;  // the one line the listener hears
};

TargetEntry group() {
    TargetEntry g;
    EXPECT_TRUE(TargetEntry::Make("g1", "G", g));
    return g;
}

// Every entry with a listener, called with arguments it accepts.
std::vector<Refusal> withoutClient() {
    return {
        {"connectTo", [](Answers& a) { connectTo("tok", &a); }, "connect 10000 (null)"},
        {"SendMessage", [](Answers& a) { SendMessage("bob", 1, 3, "TK:TxtMsg", "{}", nullptr, 1, &a); }, "ack 10000"},
        {"SyncGroups",
         [](Answers& a) {
             TargetEntry g = group();
             SyncGroups(&g, 1, &a);
         },
         "ack 10000"},
        {"JoinGroup", [](Answers& a) { JoinGroup(group(), &a); }, "ack 10000"},
        {"QuitGroup", [](Answers& a) { QuitGroup(group(), &a); }, "ack 10000"},
        {"JoinChatRoom", [](Answers& a) { JoinChatRoom("r", 4, 1, &a); }, "ack 10000"},
        {"QuitChatRoom", [](Answers& a) { QuitChatRoom("r", 4, &a); }, "ack 10000"},
        {"CreateInviteDiscussion",
         [](Answers& a) {
             TargetEntry g = group();
             CreateInviteDiscussion("n", &g, 1, &a);
         },
         "error 10000"},
        {"InviteMemberToDiscussion",
         [](Answers& a) {
             TargetEntry g = group();
             InviteMemberToDiscussion("d", &g, 1, &a);
         },
         "ack 10000"},
        {"QuitDiscussion", [](Answers& a) { QuitDiscussion("d", &a); }, "ack 10000"},
        {"RemoveMemberFromDiscussion", [](Answers& a) { RemoveMemberFromDiscussion("d", "u", &a); }, "ack 10000"},
        {"RenameDiscussion", [](Answers& a) { RenameDiscussion("d", "n", &a); }, "ack 10000"},
        {"SetInviteStatus", [](Answers& a) { SetInviteStatus("d", 1, &a); }, "ack 10000"},
        {"GetDiscussionInfo", [](Answers& a) { GetDiscussionInfo("d", 2, 1, &a); }, "error 10000"},
        {"GetUserInfo", [](Answers& a) { GetUserInfo("u", &a, 1); }, "error 10000"},
        {"addToBlacklist", [](Answers& a) { addToBlacklist("u", &a); }, "ack 10000"},
        {"removeFromBlacklist", [](Answers& a) { removeFromBlacklist("u", &a); }, "ack 10000"},
        {"getBlacklistStatus", [](Answers& a) { getBlacklistStatus("u", &a); }, "biz 10000 0"},
        {"getBlacklist", [](Answers& a) { getBlacklist(&a); }, "error 10000"},
        {"BlockGroup", [](Answers& a) { BlockGroup("u", 1, 1, &a); }, "biz 10000 0"},
        {"GetBlockPush", [](Answers& a) { GetBlockPush("u", 1, 1, &a); }, "biz 10000 0"},
        {"AddPushSetting", [](Answers& a) { AddPushSetting("22:00", 60, &a); }, "ack 10000"},
        {"RemovePushSetting", [](Answers& a) { RemovePushSetting(&a); }, "ack 10000"},
        {"QueryPushSetting", [](Answers& a) { QueryPushSetting(&a); }, "error 10000"},
        {"SendFileWithUrl", [](Answers& a) { SendFileWithUrl("u", 1, 1, "x", 1, &a); }, "complete 10000 "},
        {"DownFileWithUrl", [](Answers& a) { DownFileWithUrl("u", 1, 1, "http://h/f", &a); }, "complete 10000 "},
    };
}

// Every entry whose text argument may be missing, with it missing.
std::vector<Refusal> missingArgument() {
    return {
        {"connectTo", [](Answers& a) { connectTo(nullptr, &a); }, "connect 10002 (null)"},
        {"SendMessage target", [](Answers& a) { SendMessage(nullptr, 1, 3, "TK:TxtMsg", "{}", nullptr, 1, &a); },
         "ack 10002"},
        {"SendMessage name", [](Answers& a) { SendMessage("bob", 1, 3, nullptr, "{}", nullptr, 1, &a); }, "ack 10002"},
        {"SendMessage content", [](Answers& a) { SendMessage("bob", 1, 3, "TK:TxtMsg", nullptr, nullptr, 1, &a); },
         "ack 10002"},
        {"JoinChatRoom", [](Answers& a) { JoinChatRoom(nullptr, 4, 1, &a); }, "ack 10002"},
        {"QuitChatRoom", [](Answers& a) { QuitChatRoom(nullptr, 4, &a); }, "ack 10002"},
        {"CreateInviteDiscussion", [](Answers& a) { CreateInviteDiscussion(nullptr, nullptr, 0, &a); }, "error 10002"},
        {"InviteMemberToDiscussion", [](Answers& a) { InviteMemberToDiscussion(nullptr, nullptr, 0, &a); },
         "ack 10002"},
        {"QuitDiscussion", [](Answers& a) { QuitDiscussion(nullptr, &a); }, "ack 10002"},
        {"RemoveMemberFromDiscussion", [](Answers& a) { RemoveMemberFromDiscussion("d", nullptr, &a); }, "ack 10002"},
        {"RenameDiscussion", [](Answers& a) { RenameDiscussion("d", nullptr, &a); }, "ack 10002"},
        {"SetInviteStatus", [](Answers& a) { SetInviteStatus(nullptr, 1, &a); }, "ack 10002"},
        {"GetDiscussionInfo", [](Answers& a) { GetDiscussionInfo(nullptr, 2, 1, &a); }, "error 10002"},
        {"GetUserInfo", [](Answers& a) { GetUserInfo(nullptr, &a, 1); }, "error 10002"},
        {"addToBlacklist", [](Answers& a) { addToBlacklist(nullptr, &a); }, "ack 10002"},
        {"removeFromBlacklist", [](Answers& a) { removeFromBlacklist(nullptr, &a); }, "ack 10002"},
        {"getBlacklistStatus", [](Answers& a) { getBlacklistStatus(nullptr, &a); }, "biz 10002 0"},
        {"BlockGroup", [](Answers& a) { BlockGroup(nullptr, 1, 1, &a); }, "biz 10002 0"},
        {"GetBlockPush", [](Answers& a) { GetBlockPush(nullptr, 1, 1, &a); }, "biz 10002 0"},
        {"AddPushSetting", [](Answers& a) { AddPushSetting(nullptr, 60, &a); }, "ack 10002"},
        {"SendFileWithUrl", [](Answers& a) { SendFileWithUrl("u", 1, 1, nullptr, 0, &a); },
         "complete 10002 Parameter error!"},
        {"DownFileWithUrl", [](Answers& a) { DownFileWithUrl("u", 1, 1, nullptr, &a); },
         "complete 10002 Parameter error!"},
    };
}

void expectOneAnswerEach(const std::vector<Refusal>& table) {
    for (const Refusal& r : table) {
        Answers answers;
        r.call(answers);
        EXPECT_EQ(answers.lines(), std::vector<std::string>{r.answer}) << r.entry;
    }
}

class EntryRefusalTest : public testsupport::PlatformTest {};

}  // namespace

TEST_F(EntryRefusalTest, WithoutAClientEveryListenerHears10000Once) {
    ASSERT_EQ(TokaloClient::Instance(), nullptr);
    expectOneAnswerEach(withoutClient());
}

// The client exists (not connected): nothing is sent for a refused call.
TEST_F(ClientTest, AMissingArgumentIsAnsweredWith10002Once) {
    ASSERT_EQ(TokaloClient::Instance(), client_.get());
    expectOneAnswerEach(missingArgument());
}

// A request the server never answers, on a channel that is gone, is answered
// when the client goes (no reaper ran before).
TEST_F(CoreTest, ARequestStillWaitingWhenTheClientGoesIsAnsweredOnceWith100) {
    connect("tok-a");
    tmtp_.answerQuery = false;
    Answers answers;
    GetUserInfo("bob", &answers, 1);
    ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("userInf") == 1; }));
    client_->Disconnect(4);
    ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    EXPECT_TRUE(answers.lines().empty());
    client_.reset();
    EXPECT_EQ(answers.lines(), std::vector<std::string>{"error 100"});
    // The fixture's own teardown needs a client.
    client_ = std::make_unique<TokaloClient>();
}

// A request waiting on a channel that is still connected when the client goes
// is answered once with 100 too: the client ends its channel first, so the
// channel can no longer answer into a client or a command that is gone.
TEST_F(CoreTest, ARequestOnALiveChannelWhenTheClientGoesIsAnsweredOnceWith100) {
    connect("tok-a");
    tmtp_.answerQuery = false;
    Answers answers;
    GetUserInfo("bob", &answers, 1);
    ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("userInf") == 1; }));
    EXPECT_TRUE(answers.lines().empty());
    client_.reset();
    EXPECT_EQ(answers.lines(), std::vector<std::string>{"error 100"});
    EXPECT_EQ(tmtp_state::runningThreads(), 0);
    client_ = std::make_unique<TokaloClient>();
}
