// User info, blacklist, push blocking and the quiet period through the entry
// functions against the TMTP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include "SocialFixture.h"
#include "protocol-stack/tksdk/TkSocialEntries.h"

using namespace coretest;

TEST_F(SocialTest, UserInfoComesFromTheStoreOnlyWhenCompleteAndAllowed) {
    // The server's profile differs from the stored one in name and portrait, so the answer shows
    // where it came from.
    tmtp_.social.setUserProfile("bob", "Bob", "http://p/bob.png");
    struct Case {
        CUserRecord stored;  // empty id: nothing stored
        int fetchRemote;
        bool asked;
    } table[] = {
        {{}, 0, true},
        {{"bob", "Bobby", "http://p/old.png", 0}, 0, false},
        {{"bob", "Bobby", "", 0}, 0, true},  // no portrait: asked
        {{"bob", "Bobby", "http://p/old.png", 0}, 1, true},
    };
    for (const Case& c : table) {
        // Clearing the table keeps the record saved from the server in one case out of the next.
        client_->Store().Execute("DELETE FROM TKT_USER");
        if (!c.stored.userId.empty()) client_->Store().SaveUserInfo("bob", c.stored);
        std::size_t before = queries("userInf").size();
        if (c.asked) {
            // When asked, the answer is the server's profile and the query targets bob.
            EXPECT_EQ(answerOf([&] { GetUserInfo("bob", &answers_, c.fetchRemote); }), "user bob|Bob|http://p/bob.png");
            auto q = lastQuery("userInf");
            EXPECT_EQ(q.target, "bob");
            sdk::GetUserInfoInput body;
            ASSERT_TRUE(body.ParseFromString(q.payload));
            // The query body carries a placeholder of 1.
            EXPECT_EQ(body.placeholder(), 1);
            CUserRecord now;
            client_->Store().GetUserInfo(std::string("bob"), &now);
            // The server's profile replaces what was stored.
            EXPECT_EQ(now.name + "|" + now.portraitUrl, "Bob|http://p/bob.png");
        } else {
            std::size_t n = answers_.size();
            GetUserInfo("bob", &answers_, c.fetchRemote);
            // A complete stored record with fetchRemote 0 is answered before GetUserInfo returns,
            // so no waiting is needed.
            ASSERT_EQ(answers_.size(), n + 1);  // before the entry returned
            EXPECT_EQ(answers_.lines().back(), "user bob|Bobby|http://p/old.png");
        }
        // Exactly one query per asked case, and none otherwise.
        EXPECT_EQ(queries("userInf").size(), before + (c.asked ? 1 : 0));
    }
}

TEST_F(SocialTest, UserInfoFailuresReachTheListener) {
    // A null id is refused with 10002 before any query goes out.
    EXPECT_EQ(answerOf([&] { GetUserInfo(nullptr, &answers_, 0); }), "error 10002");
    EXPECT_TRUE(queries("userInf").empty());
    // An id with no profile on the server gives error 1.
    EXPECT_EQ(answerOf([&] { GetUserInfo("nobody", &answers_, 1); }), "error 1");
    // A scripted two-byte answer payload that the entry cannot use yields error 903.
    tmtp_.setTopicAnswer("userInf", std::string("\x0a\x01", 2));
    EXPECT_EQ(answerOf([&] { GetUserInfo("nobody", &answers_, 1); }), "error 903");
    // An empty id asks about the signed-in user.
    tmtp_.social.setUserProfile("alice", "Alice", "a.png");
    // A scripted status reaches the listener as the error code, here 5.
    tmtp_.setTopicStatus("userInf", 5);
    EXPECT_EQ(answerOf([&] { GetUserInfo("", &answers_, 1); }), "error 5");
    EXPECT_EQ(lastQuery("userInf").target, "alice");
}

TEST_F(SocialTest, TheBlacklistIsKeptByTheServerAndReadBack) {
    // An empty list is reported as "(null)".
    EXPECT_EQ(answerOf([&] { getBlacklist(&answers_); }), "blacklist (null)");
    EXPECT_EQ(answerOf([&] { addToBlacklist("bob", &answers_); }), "ack 0");
    EXPECT_EQ(answerOf([&] { addToBlacklist("carol", &answers_); }), "ack 0");
    // A listed user reads as status 101 and an unlisted one as 0.
    EXPECT_EQ(answerOf([&] { getBlacklistStatus("bob", &answers_); }), "biz 0 101");
    EXPECT_EQ(answerOf([&] { getBlacklistStatus("dave", &answers_); }), "biz 0 0");
    EXPECT_EQ(answerOf([&] { getBlacklist(&answers_); }), "blacklist bob,carol");
    EXPECT_EQ(answerOf([&] { removeFromBlacklist("bob", &answers_); }), "ack 0");
    EXPECT_EQ(answerOf([&] { getBlacklist(&answers_); }), "blacklist carol");
    // All four blacklist topics target the signed-in user and go out at QoS 1, matching the topic
    // table.
    for (const char* topic : {"addBlack", "rmBlack", "blackStat", "getBlack"}) {
        auto q = lastQuery(topic);
        EXPECT_EQ(q.target, "alice") << topic;
        EXPECT_EQ(q.qos, 1) << topic;
    }
    sdk::RemoveFromBlackListInput removed;
    ASSERT_TRUE(removed.ParseFromString(lastQuery("rmBlack").payload));
    EXPECT_EQ(removed.userid(), "bob");
}

TEST_F(SocialTest, BlacklistAnswersThatAreNotUsableAreFailures) {
    // An answer with no payload is reported as 903 with value 0.
    tmtp_.setTopicAnswer("blackStat", "");  // an answer without payload
    EXPECT_EQ(answerOf([&] { getBlacklistStatus("bob", &answers_); }), "biz 903 0");
    tmtp_.setTopicStatus("getBlack", 6);
    EXPECT_EQ(answerOf([&] { getBlacklist(&answers_); }), "error 6");
    // Setting -1 clears the scripted status so the next answer carries the list.
    tmtp_.setTopicStatus("getBlack", -1);
    // An empty id in the list does not hide the ids after it.
    sdk::QueryBlackListOutput list;
    for (const char* id : {"u1", "", "u3"}) list.add_userids(id);
    tmtp_.setTopicAnswer("getBlack", list.SerializeAsString());
    EXPECT_EQ(answerOf([&] { getBlacklist(&answers_); }), "blacklist u1,u3");
}

TEST_F(SocialTest, BlockingPushesUsesTheTopicOfTheCategoryAndStoresTheOutcome) {
    struct Case {
        int category;
        const char* block;
        const char* unblock;
        const char* query;
    } table[] = {
        {1, "blkPPush", "unblkPPush", "qryPPush"}, {5, "blkPPush", "unblkPPush", "qryPPush"},
        {6, "blkPPush", "unblkPPush", "qryPPush"}, {2, "blkDPush", "unblkDPush", "qryDPush"},
        {3, "blkDPush", "unblkDPush", "qryDPush"},
    };
    for (const Case& c : table) {
        const std::string target = "t" + std::to_string(c.category);
        int32_t stored = -1;
        // A block is answered with 100 and the outcome stored under target and category.
        EXPECT_EQ(answerOf([&] { BlockGroup(target.c_str(), c.category, 1, &answers_); }), "biz 0 100");
        auto q = lastQuery(c.block);
        EXPECT_EQ(q.target, "alice");
        sdk::BlockPushInput body;
        ASSERT_TRUE(body.ParseFromString(q.payload));
        EXPECT_EQ(body.targetid(), target);
        ASSERT_TRUE(client_->Store().GetBlockPush(target, c.category, &stored));
        EXPECT_EQ(stored, 100) << c.category;
        // Asked again with the value stored: no traffic.
        std::size_t n = answers_.size(), asked = queries(c.query).size();
        // The stored value answers before the entry returns.
        GetBlockPush(target.c_str(), c.category, 0, &answers_);
        ASSERT_EQ(answers_.size(), n + 1);
        EXPECT_EQ(answers_.lines().back(), "biz 0 100");
        // Asking the server reads its state.
        EXPECT_EQ(answerOf([&] { GetBlockPush(target.c_str(), c.category, 1, &answers_); }), "biz 0 100");
        EXPECT_EQ(queries(c.query).size(), asked + 1) << c.category;

        std::size_t unblocks = queries(c.unblock).size();
        // An unblock is reported as 0 but stored as 1, and later reads from the store still report
        // 0.
        EXPECT_EQ(answerOf([&] { BlockGroup(target.c_str(), c.category, 0, &answers_); }), "biz 0 0");
        EXPECT_EQ(queries(c.unblock).size(), unblocks + 1) << c.category;
        ASSERT_TRUE(client_->Store().GetBlockPush(target, c.category, &stored));
        EXPECT_EQ(stored, 1);
        EXPECT_EQ(answerOf([&] { GetBlockPush(target.c_str(), c.category, 0, &answers_); }), "biz 0 0");
    }
    // After every unblock the server keeps no blocked push for alice.
    EXPECT_TRUE(tmtp_.social.blockedPushes("alice").empty());
}

TEST_F(SocialTest, AQuestionWithoutAStoredValueAsksTheServer) {
    EXPECT_EQ(answerOf([&] { BlockGroup("g1", 3, 1, &answers_); }), "biz 0 100");
    // Deleting the group rows removes the stored value, so a read with fetchRemote 0 must still
    // ask the server.
    client_->Store().Execute("DELETE FROM TKT_GROUP");
    EXPECT_EQ(answerOf([&] { GetBlockPush("g1", 3, 0, &answers_); }), "biz 0 100");
    EXPECT_EQ(queries("qryDPush").size(), 1u);
    int32_t stored = 0;
    ASSERT_TRUE(client_->Store().GetBlockPush("g1", 3, &stored));
    // The server's answer is stored again.
    EXPECT_EQ(stored, 100);
}

TEST_F(SocialTest, AFailedPushBlockQuestionIsAFailureNotNotBlocked) {
    // A stored 100 that no failure below may overwrite.
    ASSERT_TRUE(client_->Store().SetBlockPush("bob", 1, 100));
    struct Case {
        int status;           // scripted status, or -1
        const char* payload;  // scripted answer, or null
        const char* heard;
    } table[] = {{3001, nullptr, "biz 3001 0"}, {900, nullptr, "biz 900 0"}, {-1, "", "biz 903 0"}};
    for (const Case& c : table) {
        tmtp_.setTopicStatus("qryPPush", c.status);
        if (c.payload) tmtp_.setTopicAnswer("qryPPush", c.payload);
        EXPECT_EQ(answerOf([&] { GetBlockPush("bob", 1, 1, &answers_); }), c.heard);
        int32_t stored = 0;
        ASSERT_TRUE(client_->Store().GetBlockPush("bob", 1, &stored));
        EXPECT_EQ(stored, 100) << c.heard;
    }
    // A refused block or unblock keeps the stored value too.
    tmtp_.setTopicStatus("unblkPPush", 3001);
    EXPECT_EQ(answerOf([&] { BlockGroup("bob", 1, 0, &answers_); }), "biz 3001 0");
    int32_t stored = 0;
    ASSERT_TRUE(client_->Store().GetBlockPush("bob", 1, &stored));
    EXPECT_EQ(stored, 100);
}

TEST_F(SocialTest, PushBlockEntriesAnswerWithoutTheServerWhereTheyCan) {
    struct Case {
        std::function<void()> call;
        const char* heard;
    } table[] = {
        {[&] { GetBlockPush("room", 4, 1, &answers_); }, "biz 0 0"},
        {[&] { GetBlockPush("", 1, 1, &answers_); }, "biz 10002 0"},
        {[&] { GetBlockPush(nullptr, 1, 1, &answers_); }, "biz 10002 0"},
        {[&] { GetBlockPush("x", 7, 1, &answers_); }, "biz 10002 0"},
        {[&] { BlockGroup("x", 0, 1, &answers_); }, "biz 10002 0"},
    };
    for (const Case& c : table) {
        std::size_t n = answers_.size();
        c.call();
        ASSERT_EQ(answers_.size(), n + 1) << c.heard;
        EXPECT_EQ(answers_.lines().back(), c.heard);
    }
    // The tick lets any queued query go out before checking that none was sent.
    tick(1);
    for (const char* topic : {"qryPPush", "qryDPush", "blkPPush", "blkDPush"}) EXPECT_TRUE(queries(topic).empty());
}

TEST_F(SocialTest, TheQuietPeriodIsSetReadAndRemoved) {
    // With no quiet period set, the start is empty and the span 0.
    EXPECT_EQ(answerOf([&] { QueryPushSetting(&answers_); }), "quiet |0");
    EXPECT_EQ(answerOf([&] { AddPushSetting("22:00:00", 480, &answers_); }), "ack 0");
    auto q = lastQuery("addUnpush");
    // The quiet period query has an empty target and goes out at QoS 1.
    EXPECT_EQ(q.target, "");
    EXPECT_EQ(q.qos, 1);
    sdk::AddUnpushPeriodInput body;
    ASSERT_TRUE(body.ParseFromString(q.payload));
    EXPECT_EQ(body.starttime(), "22:00:00");
    EXPECT_EQ(body.spanminutes(), 480);
    EXPECT_EQ(answerOf([&] { QueryPushSetting(&answers_); }), "quiet 22:00:00|480");
    EXPECT_EQ(answerOf([&] { RemovePushSetting(&answers_); }), "ack 0");
    EXPECT_EQ(answerOf([&] { QueryPushSetting(&answers_); }), "quiet |0");

    EXPECT_EQ(answerOf([&] { AddPushSetting(nullptr, 480, &answers_); }), "ack 10002");
    tmtp_.setTopicStatus("qryUnpush", 4);
    // Status 4 reaches the listener as error 4.
    EXPECT_EQ(answerOf([&] { QueryPushSetting(&answers_); }), "error 4");
    tmtp_.setTopicStatus("qryUnpush", -1);
    tmtp_.setTopicAnswer("qryUnpush", std::string("\x12\x05"
                                                  "ab",
                                                  4));  // cut short
    EXPECT_EQ(answerOf([&] { QueryPushSetting(&answers_); }), "error 903");
    EXPECT_EQ(queries("addUnpush").size(), 1u);
}

// Without a client every entry answers 10000 (EntryRefusalTest.cpp has them
// all, one by one).
TEST(SocialEntriesWithoutClient, EveryEntryAnswers10000) {
    // The test needs no client instance, which holds only outside a SocialTest fixture.
    ASSERT_EQ(TokaloClient::Instance(), nullptr);
    Answers answers;
    TargetEntry group;
    ASSERT_TRUE(TargetEntry::Make("g1", "G", group));
    SyncGroups(&group, 1, &answers);
    JoinGroup(group, &answers);
    JoinChatRoom("r", 4, 1, &answers);
    CreateInviteDiscussion("n", &group, 1, &answers);
    GetDiscussionInfo("d", 2, 1, &answers);
    GetUserInfo("u", &answers, 1);
    getBlacklist(&answers);
    GetBlockPush("u", 1, 1, &answers);
    AddPushSetting("22:00", 60, &answers);
    RemovePushSetting(&answers);
    QueryPushSetting(&answers);
    // Answers arrive in call order. Each entry reports through its own line kind, ack, error or
    // biz, all with 10000.
    EXPECT_EQ(answers.lines(), (std::vector<std::string>{"ack 10000", "ack 10000", "ack 10000", "error 10000",
                                                         "error 10000", "error 10000", "error 10000", "biz 10000 0",
                                                         "ack 10000", "ack 10000", "error 10000"}));
}
