// TKIMClient groups, chat rooms, discussions, blacklist, push settings and
// user info against the TMTP peer's social service on 127.0.0.1.
#include <atomic>

#include "messaging/lib/TKGroup.h"
#include "messaging/lib/TKTextMessage.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "support/IMClientFixture.h"

using namespace imtest;

namespace {
// Collects what the callbacks of one call hear; each call must hear once.
struct Outcome {
    // The lock is needed because client callbacks call add while the test thread reads through
    // get, and the two may run on different threads.
    std::mutex m;
    std::vector<std::string> heard;
    void add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        heard.push_back(s);
    }
    // Returns a copy made under the lock, so the caller can inspect it while callbacks keep
    // appending.
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> g(m);
        return heard;
    }
    // Each adapter captures this, so the Outcome must outlive any callback; every block below
    // keeps its Outcome alive until one() has seen the answer.
    TKIMClient::VoidBlock ok() {
        return [this] { add("ok"); };
    }
    TKIMClient::ErrorBlock error() {
        return [this](int32_t c) { add("error:" + std::to_string(c)); };
    }
    TKIMClient::DiscussionBlock discussion() {
        // A null discussion is recorded as "nil"; otherwise the name, then each member followed by
        // a comma, e.g. "Trip|alice,bob,".
        return [this](std::shared_ptr<TKDiscussion> d) {
            if (!d) return add("nil");
            std::string members;
            for (auto& m : d->memberIdList) members += m + ",";
            add(d->discussionName + "|" + members);
        };
    }
    // Waits for exactly one answer and returns it.
    std::string one() {
        // If nothing arrives, "(none)" is returned. Otherwise a 20 ms pause gives a second,
        // duplicate answer time to land, which turns the result into "(2 answers)" and fails the
        // check.
        if (!eventually([&] { return !get().empty(); })) return "(none)";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto h = get();
        return h.size() == 1 ? h[0] : "(" + std::to_string(h.size()) + " answers)";
    }
};
}  // namespace

// carol's profile is set on the peer before connecting so getUserInfo at the end has a name to
// return. The later lookups of alice's groups and blocked pushes show that "tok-a" signs in as
// alice.
TEST_F(IMClientTest, GroupsDiscussionsBlacklistAndPushBlockingGoThroughTheServer) {
    tmtp_.social.setUserProfile("carol", "Carol", "http://p/carol.png");
    connect("tok-a");
    {
        Outcome o;
        // Syncing two groups is checked both through the callback and through the peer's own
        // record for alice.
        client().syncGroups({TKGroup::initWithGroupId("g1", std::string("Class 1"), std::nullopt),
                             TKGroup::initWithGroupId("g2", std::string("Class 2"), std::nullopt)},
                            o.ok(), o.error());
        EXPECT_EQ(o.one(), "ok");
        EXPECT_EQ(tmtp_.social.groups("alice").size(), 2u);
    }
    std::string id;
    {
        Outcome o;
        // The expected answer shows the name cut to its first 20 characters and the creator,
        // alice, listed ahead of the invited members.
        client().createDiscussion("a name longer than twenty characters", {"bob", "carol"}, o.discussion(), o.error());
        EXPECT_EQ(o.one(), "a name longer than t|alice,bob,carol,");
    }
    // The server's discussion id, from its record of the creation.
    for (auto& f : tmtp_.frames())
        if (f.topic == "invtDiz") id = f.target;
    // Without an "invtDiz" frame the test has no discussion id to address, so it stops here.
    ASSERT_FALSE(id.empty());
    {
        Outcome o;
        // A 50-character rename is stored as 40 characters, a longer limit than the 20 kept at
        // creation.
        client().setDiscussionName(id, std::string(50, 'n'), o.ok(), o.error());
        EXPECT_EQ(o.one(), "ok");
        EXPECT_EQ(tmtp_.social.discussion(id)->name, std::string(40, 'n'));
    }
    {
        Outcome o;
        // Removal answers with the updated discussion, so carol is missing from the member list.
        client().removeMemberFromDiscussion(id, "carol", o.discussion(), o.error());
        EXPECT_EQ(o.one(), std::string(40, 'n') + "|alice,bob,");
    }
    {
        Outcome o;
        client().addMemberToDiscussion(id, {"carol"}, o.discussion(), o.error());
        EXPECT_EQ(o.one(), std::string(40, 'n') + "|alice,bob,carol,");
    }
    {
        Outcome o;
        // Quitting answers the discussion block with a null discussion, which Outcome records as
        // "nil".
        client().quitDiscussion(id, o.discussion(), o.error());
        EXPECT_EQ(o.one(), "nil");
    }
    {
        Outcome o;
        client().addToBlacklist("bob", o.ok(), o.error());
        EXPECT_EQ(o.one(), "ok");
        Outcome status;
        client().getBlacklistStatus(
            "bob", [&](int32_t v) { status.add(std::to_string(v)); }, status.error());
        // The status call answers 101 for a user that alice has just blacklisted.
        EXPECT_EQ(status.one(), "101");
        Outcome list;
        client().getBlacklist(
            [&](std::optional<std::vector<std::string>> ids) {
                std::string s;
                // A null list would show as "(nil);", so this check tells a missing list apart
                // from an empty one.
                for (auto& i : ids.value_or(std::vector<std::string>{"(nil)"})) s += i + ";";
                list.add(s);
            },
            list.error());
        EXPECT_EQ(list.one(), "bob;");
    }
    {
        Outcome o;
        client().setConversationNotificationStatus(
            1, "bob", true, [&](bool on) { o.add(on ? "on" : "off"); }, o.error());
        EXPECT_EQ(o.one(), "off");
        Outcome q;
        client().getConversationNotificationStatus(
            1, "bob", [&](bool on) { q.add(on ? "on" : "off"); }, q.error());
        EXPECT_EQ(q.one(), "off");
        // The peer keys a push block for this type 1 conversation as "P:" followed by the target
        // id.
        EXPECT_EQ(tmtp_.social.blockedPushes("alice").count("P:bob"), 1u);
    }
    {
        Outcome o;
        client().getUserInfo(
            "carol", [&](std::shared_ptr<TKUserInfo> u) { o.add(u->userId + "|" + u->name()); }, o.error());
        EXPECT_EQ(o.one(), "carol|Carol");
    }
}

// A call the core refuses, or cannot send, is answered once and frees its
// listener adapter (the leak check of the test run sees any left behind).
TEST_F(IMClientTest, ACallTheCoreRefusesOrCannotSendIsAnsweredOnce) {
    // Each case pairs a label, a call that sends its answers into the given Outcome, and the
    // single answer expected.
    struct Case {
        const char* what;
        std::function<void(Outcome&)> call;
        const char* answer;
    };
    // Before connect, every one of these calls is answered with error 100.
    const std::vector<Case> notConnected = {
        {"addToBlacklist", [&](Outcome& o) { client().addToBlacklist("bob", o.ok(), o.error()); }, "error:100"},
        {"getBlacklist",
         [&](Outcome& o) {
             client().getBlacklist([&o](std::optional<std::vector<std::string>>) { o.add("list"); }, o.error());
         },
         "error:100"},
        {"quitDiscussion", [&](Outcome& o) { client().quitDiscussion("d1", o.discussion(), o.error()); }, "error:100"},
        {"quiet hours", [&](Outcome& o) { client().removeConversationNotificationQuietHours(o.ok(), o.error()); },
         "error:100"},
    };
    for (const Case& c : notConnected) {
        // A fresh Outcome per case keeps one case's answers from counting toward another.
        Outcome o;
        c.call(o);
        EXPECT_EQ(o.one(), c.answer) << c.what << " before connecting";
    }
    connect("tok-a");
    // Once connected, calls missing a required optional argument are answered with 10002 instead.
    const std::vector<Case> refused = {
        {"setDiscussionName without a name",
         [&](Outcome& o) { client().setDiscussionName("d1", std::nullopt, o.ok(), o.error()); }, "error:10002"},
        {"quiet hours without a start",
         [&](Outcome& o) { client().setConversationNotificationQuietHours(std::nullopt, 60, o.ok(), o.error()); },
         "error:10002"},
    };
    for (const Case& c : refused) {
        Outcome o;
        c.call(o);
        EXPECT_EQ(o.one(), c.answer) << c.what;
    }
    // The refused rename never reaches the server.
    EXPECT_EQ(framesOnTopic("rename"), 0);
}

// Requests still waiting for the server when the core client goes are each
// answered once, with 100, and free their adapters (the leak check of the
// test run sees any left behind); nothing answers them again later.
TEST_F(IMClientTest, RequestsInFlightWhenTheCoreClientGoesAreAnsweredOnceWith100) {
    connect("tok-a");
    // With queries and publishes left unanswered by the peer, every request below stays in flight.
    tmtp_.answerQuery = false;
    tmtp_.ackPublish = false;
    struct Case {
        const char* topic;
        std::function<void(Outcome&)> call;
    };
    const std::vector<Case> cases = {
        {"userInf",
         [&](Outcome& o) {
             client().getUserInfo(
                 "carol", [&o](std::shared_ptr<TKUserInfo>) { o.add("user"); }, o.error());
         }},
        {"getBlack",
         [&](Outcome& o) {
             client().getBlacklist([&o](std::optional<std::vector<std::string>>) { o.add("list"); }, o.error());
         }},
        {"addBlack", [&](Outcome& o) { client().addToBlacklist("bob", o.ok(), o.error()); }},
        {"dizInf", [&](Outcome& o) { client().getDiscussion("d1", o.discussion(), o.error()); }},
    };
    std::vector<std::unique_ptr<Outcome>> outcomes;
    for (const Case& c : cases) {
        outcomes.push_back(std::make_unique<Outcome>());
        c.call(*outcomes.back());
        // Waiting for exactly one frame on the topic proves the request left the client and is
        // waiting on the server, and was not refused locally.
        ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic(c.topic) == 1; })) << c.topic;
    }
    // A message send is also left pending, so its send delegate and object "row-1" can be checked
    // after the core goes.
    auto sent = client().sendMessage(1, "bob", TKTextMessage::messageWithContent("hi bob"), rec_, std::string("row-1"));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("ppMsgP") == 1; }));
    // While the peer stays silent, none of the calls and no send has been answered.
    for (auto& o : outcomes) EXPECT_TRUE(o->get().empty());
    EXPECT_TRUE(rec_->read(&Recorder::sends).empty());

    // Deleting the core singleton while the requests are pending is what must trigger the single
    // error answers.
    delete TokaloClient::Instance();

    // one() also fails on a second answer, so this checks both the 100 code and that it came only
    // once.
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(outcomes[i]->one(), "error:100") << cases[i].topic;
    auto sends = rec_->read(&Recorder::sends);
    ASSERT_EQ(sends.size(), 1u);
    // The pending send is reported once, with status 100 and the object given to sendMessage.
    EXPECT_EQ(sends[0].status, 100);
    EXPECT_EQ(sends[0].object, "row-1");
}

TEST_F(IMClientTest, SocialCallsWithMissingArgumentsDoNothing) {
    connect("tok-a");
    Outcome o;
    // A negative second argument and an empty room id are both treated as missing.
    client().joinChatRoom("room", -1, o.ok(), o.error());
    client().joinChatRoom("", 5, o.ok(), o.error());
    client().createDiscussion("", {"bob"}, o.discussion(), o.error());
    client().createDiscussion("d", {}, o.discussion(), o.error());
    client().getUserInfo(
        "", [&](std::shared_ptr<TKUserInfo>) { o.add("user"); }, o.error());
    client().addToBlacklist("", o.ok(), o.error());
    client().joinGroup(std::string(64, 'g'), std::nullopt, o.ok(), o.error());  // too long for the core
    // A fixed wait is used instead of one() because most of these calls must produce no answer at
    // all, so there is nothing to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Across all seven calls exactly one callback fires, the error 10002; the other calls return
    // without calling back.
    EXPECT_EQ(o.get(), std::vector<std::string>{"error:10002"});
    // Neither the chat-room join nor the discussion creation sends a frame.
    EXPECT_EQ(framesOnTopic("joinChrm"), 0);
    EXPECT_EQ(framesOnTopic("crDiz"), 0);
}
