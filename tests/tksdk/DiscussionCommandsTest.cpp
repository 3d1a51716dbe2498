// Discussion commands through the entry functions against the TMTP peer on
// 127.0.0.1: creation with the first invitation, the record with its store
// cache, and the member, name, leave and invite-status changes.
#include <gtest/gtest.h>

#include "SocialFixture.h"
#include "protocol-stack/tksdk/TkSocialEntries.h"

using namespace coretest;

namespace {
// Builds one TargetEntry per id, with an empty name. If Make fails, the test fails, but the entry
// is still pushed, so the vector always holds as many entries as there are ids.
std::vector<TargetEntry> users(std::initializer_list<const char*> ids) {
    std::vector<TargetEntry> out;
    for (const char* id : ids) {
        TargetEntry e;
        EXPECT_TRUE(TargetEntry::Make(id, "", e));
        out.push_back(e);
    }
    return out;
}

// Joins the invited ids in the order the message holds them, each followed by ";". So "bob;carol;"
// checks the order too, and that no id was dropped or added.
std::string idsOf(const sdk::ChannelInvitationInput& in) {
    std::string out;
    for (auto& id : in.userids()) out += id + ";";
    return out;
}
}  // namespace

TEST_F(SocialTest, CreatingADiscussionInvitesItsMembersAndStoresIt) {
    auto invitees = users({"bob", "carol"});
    // answerOf runs the entry and returns the one line the listener heard: here, the id the peer
    // gave the new discussion.
    EXPECT_EQ(answerOf([&] { CreateInviteDiscussion("Trip", invitees.data(), 2, &answers_); }), "created diz-1");
    auto create = lastQuery("crDiz");
    // The creation is addressed to no target. Only the invitation goes to the new id, so the
    // invitation can only be sent after the creation's answer.
    EXPECT_EQ(create.target, "");
    sdk::CreateDiscussionInput name;
    ASSERT_TRUE(name.ParseFromString(create.payload));
    EXPECT_EQ(name.name(), "Trip");
    auto invite = lastQuery("invtDiz");
    EXPECT_EQ(invite.target, "diz-1");
    sdk::ChannelInvitationInput ids;
    ASSERT_TRUE(ids.ParseFromString(invite.payload));
    EXPECT_EQ(idsOf(ids), "bob;carol;");
    // The stored members are the creating user alice followed by the invitees in the order given.
    // The last field is the invite status that SetInviteStatus changes in a later test.
    EXPECT_EQ(storedDiscussion("diz-1"), "diz-1|Trip|alice|alice,bob,carol|2|0");
    // The peer holds the same members, so the store and the server agree after creation.
    EXPECT_EQ(tmtp_.social.discussion("diz-1")->members, (std::vector<std::string>{"alice", "bob", "carol"}));
}

TEST_F(SocialTest, ADiscussionWithoutInviteesStillSendsTheInvitation) {
    // A null invitee array with a count of 0 is accepted, unlike a null array with a count of 2,
    // which the refusal test below rejects.
    EXPECT_EQ(answerOf([&] { CreateInviteDiscussion("Alone", nullptr, 0, &answers_); }), "created diz-1");
    ASSERT_EQ(queries("invtDiz").size(), 1u);
    // The invitation is sent all the same. An empty protobuf message encodes to no bytes, so an
    // empty payload means no user ids; the store holds only the creator.
    EXPECT_TRUE(lastQuery("invtDiz").payload.empty());
    EXPECT_EQ(storedDiscussion("diz-1"), "diz-1|Alone|alice|alice|2|0");
}

TEST_F(SocialTest, AFailedCreationOrInvitationIsAnErrorAndStoresNothing) {
    auto invitees = users({"bob"});
    struct Case {
        const char* topic;
        int status;
        std::string payload;  // empty: the peer's own answer
        const char* heard;
        // This counts all invitations sent since the loop began, because queries are never cleared
        // between rows.
        std::size_t invitations;  // "invtDiz" queries sent in all so far
    } table[] = {
        {"crDiz", 7, "", "error 7", 0},
        {"invtDiz", 21406, "", "error 21406", 1},
        // Answers that cannot be read (cut short; an empty id) name no
        // discussion to invite into.
        {"crDiz", -1,
         std::string("\x0a\x05"
                     "ab",
                     4),
         "error 903", 1},
        {"crDiz", -1, std::string("\x0a\x00", 2), "error 903", 1},
    };
    // Trace: a refused creation sends no invitation (0); a refused invitation was sent (1); an
    // unreadable creation answer sends none, so the count stays at 1.
    for (const Case& c : table) {
        // Every row resets its topic to -1 at the end, the value the other tests use for a normal
        // answer, so no row's script carries into the next.
        tmtp_.setTopicStatus(c.topic, c.status);
        // An empty payload leaves the peer's own answer. The last two rows script bytes the entry
        // cannot read as an answer, reported as 903.
        if (!c.payload.empty()) tmtp_.setTopicAnswer(c.topic, c.payload);
        EXPECT_EQ(answerOf([&] { CreateInviteDiscussion("Trip", invitees.data(), 1, &answers_); }), c.heard);
        EXPECT_EQ(queries("invtDiz").size(), c.invitations) << c.heard;
        tmtp_.setTopicStatus(c.topic, -1);
    }
    // After four failures, whether at creation or at invitation, the store holds no group record
    // at all.
    EXPECT_EQ(client_->Store().GetAllGroupIds().size(), 0u);
}

TEST_F(SocialTest, TheDiscussionRecordComesFromTheStoreWhenCompleteElseFromTheServer) {
    // The server's record differs from every local one in name, creator, members and invite
    // status, so each answer shows where it came from.
    tmtp_.social.putDiscussion({"d1", "Server name", "bob", {"a", "b", "c", "alice"}, 1});
    struct Case {
        const char* storedName;  // null: nothing stored
        int fetchRemote;
        bool asked;
    } table[] = {
        {nullptr, 0, true},
        {"Local name", 0, false},
        {"Local name", 1, true},
        {"", 0, true},  // a stored record without a name is not used
    };
    for (const Case& c : table) {
        CDiscussionRecord local{"d1", c.storedName ? c.storedName : "", "alice", "alice", 2, 0, 0};
        // Clearing TKT_GROUP drops what the previous row's server fetch stored, which would
        // otherwise make a later row answer from the store.
        client_->Store().Execute("DELETE FROM TKT_GROUP");
        if (c.storedName) client_->Store().SaveGroupInfo("d1", 2, local);
        // Queries accumulate across rows, so the count before the call is the baseline for this
        // row.
        std::size_t before = queries("dizInf").size();
        std::string heard;
        // When the server is asked, its record is the answer and also replaces the stored one.
        if (c.asked) {
            heard = answerOf([&] { GetDiscussionInfo("d1", 2, c.fetchRemote, &answers_); });
            EXPECT_EQ(heard, "discussion d1|Server name|bob|a,b,c,alice|2|1");
            EXPECT_EQ(storedDiscussion("d1"), "d1|Server name|bob|a,b,c,alice|2|1");
            EXPECT_EQ(lastQuery("dizInf").target, "d1");
        } else {
            // Answered from the store, the listener hears before GetDiscussionInfo returns, so
            // there is nothing to wait for.
            std::size_t n = answers_.size();
            GetDiscussionInfo("d1", 2, c.fetchRemote, &answers_);
            ASSERT_EQ(answers_.size(), n + 1);  // answered before the entry returned
            EXPECT_EQ(answers_.lines().back(), "discussion d1|Local name|alice|alice|2|0");
        }
        // Trace: nothing stored asks the server; "Local name" with fetchRemote 0 uses the store;
        // fetchRemote 1 asks the server anyway; a stored empty name asks the server.
        EXPECT_EQ(queries("dizInf").size(), before + (c.asked ? 1 : 0)) << (c.storedName ? c.storedName : "-");
    }
}

TEST_F(SocialTest, ARecordRefusedForMembershipTakesTheUserOutOfTheStoredMembers) {
    // Members are saved separated by newlines; storedDiscussion shows them separated by commas.
    client_->Store().SaveGroupInfo("d1", 2, {"d1", "Name", "bob", "bob\nalice\ncarol", 2, 0, 0});
    // Both refusal statuses take alice, the signed-in user, out of the stored members. The second
    // pass finds her gone already and leaves "bob,carol" as it is.
    for (int status : {21407, 21406}) {
        tmtp_.setTopicStatus("dizInf", status);
        EXPECT_EQ(answerOf([&] { GetDiscussionInfo("d1", 2, 1, &answers_); }), "error " + std::to_string(status));
        EXPECT_EQ(storedDiscussion("d1"), "d1|Name|bob|bob,carol|2|0");
    }
    tmtp_.setTopicStatus("dizInf", -1);
    // An answer the entry reads but finds incomplete is error 903, and unlike a membership refusal
    // it leaves the stored record untouched.
    tmtp_.setTopicAnswer("dizInf", std::string("\x08\x02", 2));  // required fields missing
    EXPECT_EQ(answerOf([&] { GetDiscussionInfo("d1", 2, 1, &answers_); }), "error 903");
    EXPECT_EQ(storedDiscussion("d1"), "d1|Name|bob|bob,carol|2|0");
}

TEST_F(SocialTest, DiscussionChangesReachTheStoreOnlyWhenAccepted) {
    struct Case {
        const char* topic;
        std::function<void(PublishAckListener*)> start;
        const char* afterwards;  // the stored record when accepted
        // The qos each topic is sent with: the invitation and the quit with 0, the others with 1.
        int qos;
    } table[] = {
        {"invtDiz",
         [](PublishAckListener* l) {
             // bob is already a member, and the accepted record lists him once: "alice,bob,dave".
             auto u = users({"dave", "bob"});
             InviteMemberToDiscussion("d1", u.data(), 2, l);
         },
         "d1|Trip|alice|alice,bob,dave|2|0", 0},
        {"evctDiz", [](PublishAckListener* l) { RemoveMemberFromDiscussion("d1", "bob", l); },
         "d1|Trip|alice|alice|2|0", 1},
        {"rename", [](PublishAckListener* l) { RenameDiscussion("d1", "Holiday", l); },
         "d1|Holiday|alice|alice,bob|2|0", 1},
        {"pdOpen", [](PublishAckListener* l) { SetInviteStatus("d1", 1, l); }, "d1|Trip|alice|alice,bob|2|1", 1},
        {"quitDiz", [](PublishAckListener* l) { QuitDiscussion("d1", l); }, "d1|Trip|alice|alice,bob|2|0", 0},
    };
    for (const Case& c : table) {
        for (int status : {21406, 0}) {
            // Each pass restores the stored record, the peer's discussion and one text in the
            // conversation, so every case starts alike.
            client_->Store().SaveGroupInfo("d1", 2, {"d1", "Trip", "alice", "alice\nbob", 2, 0, 0});
            tmtp_.social.putDiscussion({"d1", "Trip", "alice", {"alice", "bob"}, 0});
            storeText("d1", 2, std::string("hello ") + c.topic + std::to_string(status));
            // Status 0 is scripted as -1, a normal answer, which the listener hears as "ack 0".
            tmtp_.setTopicStatus(c.topic, status ? status : -1);
            EXPECT_EQ(answerOf([&] { c.start(&answers_); }), "ack " + std::to_string(status)) << c.topic;
            auto q = lastQuery(c.topic);
            EXPECT_EQ(q.target, "d1") << c.topic;
            EXPECT_EQ(q.qos, c.qos) << c.topic;
            // A refusal leaves the record as restored. An accepted quit leaves the record too, but
            // see the next check.
            EXPECT_EQ(storedDiscussion("d1"), status ? "d1|Trip|alice|alice,bob|2|0" : c.afterwards) << c.topic;
            // Only an accepted quit removes the conversation holding the stored text.
            EXPECT_EQ(storedConversations("d1", 2), status == 0 && std::string(c.topic) == "quitDiz" ? 0 : 1)
                << c.topic;
        }
    }
    // The last pass was the accepted quit, so the peer's discussion keeps only bob once alice has
    // left.
    EXPECT_EQ(tmtp_.social.discussion("d1")->members, (std::vector<std::string>{"bob"}));
}

TEST_F(SocialTest, DiscussionEntriesRefuseMissingArguments) {
    auto u = users({"bob"});
    CreateInviteDiscussion(nullptr, u.data(), 1, &answers_);
    CreateInviteDiscussion("x", u.data(), 1, nullptr);
    InviteMemberToDiscussion(nullptr, u.data(), 1, &answers_);
    RemoveMemberFromDiscussion("d1", nullptr, &answers_);
    RenameDiscussion("d1", nullptr, &answers_);
    QuitDiscussion(nullptr, &answers_);
    SetInviteStatus(nullptr, 0, &answers_);
    // Eight calls are refused here; the one without a listener adds no line, so seven lines
    // follow, in call order.
    GetDiscussionInfo(nullptr, 2, 1, &answers_);
    // Each refusal with a listener is answered once; the one without a
    // listener is not.
    EXPECT_EQ(answers_.lines(), (std::vector<std::string>{"error 10002", "ack 10002", "ack 10002", "ack 10002",
                                                          "ack 10002", "ack 10002", "error 10002"}));
    // A null array with a positive count is refused like a missing text.
    EXPECT_EQ(answerOf([&] { CreateInviteDiscussion("x", nullptr, 2, &answers_); }), "error 10002");
    EXPECT_EQ(answerOf([&] { InviteMemberToDiscussion("d1", nullptr, 2, &answers_); }), "ack 10002");
    // Even after tick(1), neither crDiz nor invtDiz has a query, so no refused call sent anything.
    tick(1);
    EXPECT_TRUE(queries("crDiz").empty());
    EXPECT_TRUE(queries("invtDiz").empty());
}
