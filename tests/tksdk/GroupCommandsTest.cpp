// Group synchronisation, joining and quitting groups and chat rooms, through
// the entry functions against the TMTP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include "SocialFixture.h"
#include "protocol-stack/tksdk/TkSocialEntries.h"

using namespace coretest;

namespace {
// Builds a TargetEntry with an empty name by default. A failed Make fails the test, but the entry
// is still returned.
TargetEntry entry(const std::string& id, const std::string& name = "") {
    TargetEntry e;
    EXPECT_TRUE(TargetEntry::Make(id, name, e));
    return e;
}

// Lists each stored group (category 3) as id=name, sorted, so comparisons don't depend on the
// store's order. GetGroupInfo's result is not checked.
std::vector<std::string> storedGroups(TokaloClient& c) {
    std::vector<std::string> out;
    for (const std::string& id : c.Store().GetAllGroupIds()) {
        CDiscussionRecord r;
        c.Store().GetGroupInfo(id, 3, &r);
        out.push_back(id + "=" + r.name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps the message's order, so an expected "g1=One;g2=Two;" also checks that the entry sorted the
// groups.
std::string groupsOf(const google::protobuf::RepeatedPtrField<sdk::GroupInfo>& groups) {
    std::string out;
    for (auto& g : groups) out += g.id() + "=" + g.name() + ";";
    return out;
}
}  // namespace

TEST_F(SocialTest, SameGroupsInAnyOrderGiveOneDigestAndNoListIsSent) {
    // The server holds g10 and g2. The call passes them in both orders, and both must give the
    // same digest.
    tmtp_.social.setGroups("alice", {{"g10", "Ten"}, {"g2", "Two"}});
    for (auto order : {std::vector<std::string>{"g2", "g10"}, std::vector<std::string>{"g10", "g2"}}) {
        std::vector<TargetEntry> groups;
        for (auto& id : order) groups.push_back(entry(id, "name of " + id));
        EXPECT_EQ(answerOf([&] { SyncGroups(groups.data(), 2, &answers_); }), "ack 0");
        sdk::GroupHashInput sent;
        auto q = lastQuery("uGcmpr");
        ASSERT_TRUE(sent.ParseFromString(q.payload));
        EXPECT_EQ(sent.userid(), "alice");
        // The digest is MD5 of the ids concatenated after a string sort, with no names in it.
        // "g10" sorts before "g2" because '1' < '2', giving "g10g2" for either order passed.
        EXPECT_EQ(sent.grouphashcode(), CMd5("g10g2").HexDigest());
        EXPECT_EQ(q.target, "");
        EXPECT_EQ(q.qos, 0);
    }
    EXPECT_EQ(queries("uGcmpr").size(), 2u);
    // Equal digests mean the lists match, so two comparisons are sent and no list follows.
    EXPECT_TRUE(queries("pGrps").empty());
}

TEST_F(SocialTest, DifferingGroupsAreSentSortedAndReplaceTheStoredOnes) {
    // The store and the server hold only "old", so the caller's g1 and g2 give a different digest.
    client_->Store().SaveGroupName(std::string("old"), 3, std::string("Old"));
    tmtp_.social.setGroups("alice", {{"old", "Old"}});
    TargetEntry groups[] = {entry("g2", "Two"), entry("g1", "One")};
    EXPECT_EQ(answerOf([&] { SyncGroups(groups, 2, &answers_); }), "ack 0");
    sdk::GroupInput sent;
    ASSERT_TRUE(sent.ParseFromString(lastQuery("pGrps").payload));
    // Sorted by id before sending, although the caller passed g2 first.
    EXPECT_EQ(groupsOf(sent.groups()), "g1=One;g2=Two;");
    // The accepted list replaces the store: "old" is gone.
    EXPECT_EQ(storedGroups(*client_), (std::vector<std::string>{"g1=One", "g2=Two"}));
    EXPECT_EQ(tmtp_.social.groups("alice").size(), 2u);
}

TEST_F(SocialTest, AnEmptyGroupListSendsTheEmptyDigestAndEmptiesTheStore) {
    client_->Store().SaveGroupName(std::string("g1"), 3, std::string("One"));
    tmtp_.social.setGroups("alice", {{"g1", "One"}});
    // With no groups the digest cannot match the server's one group, so a list is sent and the
    // store is emptied.
    EXPECT_EQ(answerOf([&] { SyncGroups(nullptr, 0, &answers_); }), "ack 0");
    sdk::GroupHashInput hash;
    ASSERT_TRUE(hash.ParseFromString(lastQuery("uGcmpr").payload));
    EXPECT_EQ(hash.grouphashcode(), "d41d8cd98f00b204e9800998ecf8427e");
    ASSERT_EQ(queries("pGrps").size(), 1u);
    // An empty GroupInput encodes to no bytes: the list sent names no group.
    EXPECT_TRUE(lastQuery("pGrps").payload.empty());
    EXPECT_TRUE(storedGroups(*client_).empty());
}

TEST_F(SocialTest, AFailedSynchronisationLeavesTheStoredGroups) {
    client_->Store().SaveGroupName(std::string("g1"), 3, std::string("One"));
    // Every row must leave the stored g1 in place whatever step fails.
    TargetEntry groups[] = {entry("g9", "Nine")};
    struct Case {
        const char* topic;
        int status;           // scripted status, or -1
        const char* payload;  // scripted answer, or null
        const char* heard;
        std::size_t lists;  // "pGrps" queries sent in all so far
    } table[] = {
        {"pGrps", 5, nullptr, "ack 5", 1},
        {"uGcmpr", 3001, nullptr, "ack 3001", 1},
        // An unreadable comparison is a failure, not "same lists".
        {"uGcmpr", -1, "\xff\xff", "ack 903", 1},
    };
    // Trace: the first row reaches pGrps, which refuses with 5 (one list). The others fail at the
    // comparison, so no further list is sent and the count stays at 1.
    for (const Case& c : table) {
        tmtp_.setTopicStatus(c.topic, c.status);
        if (c.payload) tmtp_.setTopicAnswer(c.topic, c.payload);
        EXPECT_EQ(answerOf([&] { SyncGroups(groups, 1, &answers_); }), c.heard) << c.topic;
        EXPECT_EQ(queries("pGrps").size(), c.lists) << c.topic;
        EXPECT_EQ(storedGroups(*client_), std::vector<std::string>{"g1=One"}) << c.topic;
        tmtp_.setTopicStatus(c.topic, -1);
    }
}

TEST_F(SocialTest, JoiningAndQuittingAGroupChangeTheStoreOnlyWhenAccepted) {
    struct Case {
        // A function pointer with the shared signature of JoinGroup and QuitGroup lets both run
        // through one table.
        void (*entry)(TargetEntry, Answer<PublishAckListener>);
        const char* topic;
        int status;
        // The rows run in order on a shared store: a refused join stores nothing, an accepted one
        // stores g5, a refused quit keeps it, an accepted quit removes it.
        std::vector<std::string> stored;  // after the call
    } table[] = {
        {JoinGroup, "joinGrp", 9, {}},
        {JoinGroup, "joinGrp", 0, {"g5=Five"}},
        {QuitGroup, "exitGrp", 9, {"g5=Five"}},
        {QuitGroup, "exitGrp", 0, {}},
    };
    for (const Case& c : table) {
        tmtp_.setTopicStatus(c.topic, c.status ? c.status : -1);
        EXPECT_EQ(answerOf([&] { c.entry(entry("g5", "Five"), &answers_); }), "ack " + std::to_string(c.status));
        auto q = lastQuery(c.topic);
        EXPECT_EQ(q.target, "g5");
        sdk::GroupInput sent;
        ASSERT_TRUE(sent.ParseFromString(q.payload));
        // Join and quit both carry the group, its id and name, in a GroupInput.
        EXPECT_EQ(groupsOf(sent.groups()), "g5=Five;");
        EXPECT_EQ(storedGroups(*client_), c.stored) << c.topic << " " << c.status;
    }
    tmtp_.setTopicStatus("exitGrp", -1);
}

TEST_F(SocialTest, AnUnreadableGroupArrayIsRefusedWithAParameterError) {
    // A null array with a nonzero count, and a negative count, are both refused before any
    // comparison is sent.
    EXPECT_EQ(answerOf([&] { SyncGroups(nullptr, 3, &answers_); }), "ack 10002");
    EXPECT_EQ(answerOf([&] { SyncGroups(nullptr, -1, &answers_); }), "ack 10002");
    EXPECT_TRUE(queries("uGcmpr").empty());
}

// ---- Chat rooms

TEST_F(SocialTest, AnAcceptedJoinClearsTheRoomMakesItCurrentAndPullsItsMessages) {
    storeText("r1", 4, "earlier");
    // Same id, but category 1. The join clears only category 4's messages and conversation, so
    // this one survives.
    storeText("r1", 1, "private, same id");
    EXPECT_EQ(answerOf([&] { JoinChatRoom("r1", 4, 10, &answers_); }), "ack 0");
    auto q = lastQuery("joinChrm");
    EXPECT_EQ(q.target, "r1");
    sdk::ChrmInput body;
    ASSERT_TRUE(body.ParseFromString(q.payload));
    EXPECT_EQ(body.placeholder(), 0);
    EXPECT_EQ(storedMessages("r1", 4), 0);
    EXPECT_EQ(storedConversations("r1", 4), 0);
    EXPECT_EQ(storedMessages("r1", 1), 1);
    // The client and the peer both record r1 as the current room.
    EXPECT_EQ(client_->ChatRoomId(), "r1");
    EXPECT_EQ(tmtp_.social.chatRoom("alice"), "r1");
    // The history pull follows the join's ack, so the test waits for it. It asks from time 0 for
    // the count passed to JoinChatRoom.
    ASSERT_TRUE(eventually([&] { return queries("chrmPull").size() == 1; }));
    sdk::ChrmPullMsg pull;
    ASSERT_TRUE(pull.ParseFromString(lastQuery("chrmPull").payload));
    EXPECT_EQ(lastQuery("chrmPull").target, "r1");
    EXPECT_EQ(pull.time(), 0);
    EXPECT_EQ(pull.count(), 10);
}

TEST_F(SocialTest, ARefusedJoinKeepsTheRoomsHistoryAndTheCurrentRoom) {
    // An accepted join first makes r1 current and sends one pull.
    EXPECT_EQ(answerOf([&] { JoinChatRoom("r1", 4, 5, &answers_); }), "ack 0");
    storeText("r2", 4, "kept");
    // Neither refusal status touches r2's message or conversation, or the current room.
    for (int status : {30001, 3001}) {
        tmtp_.setTopicStatus("joinChrm", status);
        EXPECT_EQ(answerOf([&] { JoinChatRoom("r2", 4, 5, &answers_); }), "ack " + std::to_string(status));
        EXPECT_EQ(storedMessages("r2", 4), 1);
        EXPECT_EQ(storedConversations("r2", 4), 1);
        EXPECT_EQ(client_->ChatRoomId(), "r1");
    }
    // Only the accepted join pulled history.
    EXPECT_EQ(queries("chrmPull").size(), 1u);
}

TEST_F(SocialTest, QuittingClearsTheNamedRoomAndForgetsItOnlyWhenCurrent) {
    EXPECT_EQ(answerOf([&] { JoinChatRoom("r1", 4, 0, &answers_); }), "ack 0");
    storeText("r1", 4, "in r1");
    storeText("r2", 4, "in r2");

    // Quitting a room that is not current clears its messages but keeps r1 current.
    EXPECT_EQ(answerOf([&] { QuitChatRoom("r2", 4, &answers_); }), "ack 0");
    EXPECT_EQ(lastQuery("exitChrm").target, "r2");
    EXPECT_EQ(storedMessages("r2", 4), 0);
    EXPECT_EQ(storedMessages("r1", 4), 1);
    EXPECT_EQ(client_->ChatRoomId(), "r1");

    // A refused quit clears nothing and forgets nothing.
    tmtp_.setTopicStatus("exitChrm", 8);
    EXPECT_EQ(answerOf([&] { QuitChatRoom("r1", 4, &answers_); }), "ack 8");
    EXPECT_EQ(storedMessages("r1", 4), 1);
    EXPECT_EQ(client_->ChatRoomId(), "r1");

    tmtp_.setTopicStatus("exitChrm", -1);
    // An accepted quit of the current room clears it, forgets it, leaves no active pull, and the
    // peer has no room for alice.
    EXPECT_EQ(answerOf([&] { QuitChatRoom("r1", 4, &answers_); }), "ack 0");
    EXPECT_EQ(storedMessages("r1", 4), 0);
    EXPECT_EQ(client_->ChatRoomId(), "");
    EXPECT_EQ(client_->ActiveChatPullCount(), 0u);
    EXPECT_EQ(tmtp_.social.chatRoom("alice"), "");
}

TEST_F(SocialTest, JoiningCancelsThePullsOfTheRoomBefore) {
    // A pull of room r0 that the server leaves unanswered.
    tmtp_.answerQuery = false;
    // The room and its pull are set directly, not through a join.
    client_->SetChatRoomId("r0");
    client_->StartChatPull(0, 5);
    ASSERT_TRUE(eventually([&] { return queries("chrmPull").size() == 1; }));
    EXPECT_EQ(client_->ActiveChatPullCount(), 1u);
    // Answering again lets the join and the new room's pull be answered.
    tmtp_.answerQuery = true;

    EXPECT_EQ(answerOf([&] { JoinChatRoom("r1", 4, 5, &answers_); }), "ack 0");
    ASSERT_TRUE(eventually([&] { return queries("chrmPull").size() == 2; }));
    EXPECT_EQ(lastQuery("chrmPull").target, "r1");
    // The new pull is answered and leaves the list; the canceled one is no
    // longer in it although it was never answered.
    EXPECT_TRUE(eventually([&] { return client_->ActiveChatPullCount() == 0; }));
}
