// The one way to send, against a real server on 127.0.0.1: each outcome
// reaches the handler exactly once, the in-flight key follows from the
// operation unless the sender names one, and a screen's guarded handler is
// dropped once the screen has gone.
#include "common/ServerRequests.h"

#include <gtest/gtest.h>

#include "common/RootViewController.h"
#include "common/ServerConfig.h"
#include "common/ServerReplies.h"
#include "common/ZorvoAPIClient.h"
#include "platform/Dispatch.h"
#include "support/AppServerPeer.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "support/SignedInTest.h"

namespace {

using platform::Json;
using testsupport::AppServerPeer;
using testsupport::PeerReply;

class ServerRequestsTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(peer_.start());
        setServerBaseURL(peer_.baseURL());
    }
    void TearDown() override {
        ZorvoAPIClient::sharedClient()->reset();
        peer_.stop();
        setServerBaseURL("");
        PlatformTest::TearDown();
    }
    static bool keyBusy(const char* key) {
        return !ZorvoAPIClient::sharedClient()->isFinishedHttpRequestsWithHttpFormat(key);
    }

    AppServerPeer peer_;
};

TEST_F(ServerRequestsTest, EachOutcomeReachesTheHandlerOnceWithTheReply) {
    const Json done = {{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", {{"x", 1}}}};
    const Json refusal = {{"RETURN_CODE", "01"}, {"RETURN_MSG", "版本过旧"}};
    struct Case {
        const char* name;
        PeerReply reply;
        ServerReply::Outcome outcome;
        std::string message;
    };
    const Case cases[] = {
        {"success", PeerReply::json(done), ServerReply::Outcome::Success, "操作成功"},
        {"refused", PeerReply::json(refusal), ServerReply::Outcome::Refused, "版本过旧"},
        // An HTML error page is a reply, but no success.
        {"not JSON", PeerReply::fail(), ServerReply::Outcome::Refused, ""},
        {"connection closed", PeerReply::close(), ServerReply::Outcome::NetworkFailure, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.clearRecords();
        peer_.setReply("CHECKVERSION", c.reply);
        int calls = 0;
        RawServerReply got;
        serverreplies::sendRaw(op::CHECKVERSION{.versionCode = "23", .clientType = "IOS"},
                               [&](const RawServerReply& r) {
                                   ++calls;
                                   got = r;
                               });
        ASSERT_TRUE(runUntil([&] { return calls > 0; }));
        testsupport::drainBackgroundWork();
        runPending();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got.outcome, c.outcome);
        EXPECT_EQ(got.message, c.message);
        if (c.outcome == ServerReply::Outcome::Success) {
            EXPECT_EQ(got.json, done);
        }
        auto seen = peer_.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].packet, R"({"requestType":"CHECKVERSION","versionCode":"23","clientType":"IOS"})");
    }
}

// A reply is parsed once: the callers of one request and every copy of
// their replies read the same JSON, none a copy of its own (a large login
// reply would cost its size again per copy).
TEST_F(ServerRequestsTest, AReplyIsSharedByItsCallersNotCopied) {
    const Json done = {{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", {{"x", 1}}}};
    peer_.setReply("CHECKVERSION", PeerReply::json(done).held());
    std::vector<RawServerReply> got;
    for (int i = 0; i < 2; ++i)
        serverreplies::sendRaw(op::CHECKVERSION{.versionCode = "23", .clientType = "IOS"},
                               [&](const RawServerReply& r) { got.push_back(r); });
    ASSERT_TRUE(peer_.waitForHeld(1));
    peer_.release();
    ASSERT_TRUE(runUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(peer_.requests().size(), 1u) << "the second joined the first";
    EXPECT_EQ(got[0].json.get(), done);
    EXPECT_EQ(&got[0].json.get(), &got[1].json.get());
    RawServerReply copy = got[0];
    EXPECT_EQ(&copy.json.get(), &got[0].json.get());
}

TEST_F(ServerRequestsTest, TheKeyFollowsFromTheOperationUnlessTheSenderNamesOne) {
    const Json done = {{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}};
    struct Case {
        const char* name;
        std::function<void(ServerRequests::Done)> send;
        const char* key;
    };
    const Case cases[] = {
        {"the request type",
         [](ServerRequests::Done d) {
             ServerRequests::send(op::UPDATECLIENT{.parentCode = "PN1", .clientId = absent, .userType = "P"},
                                  std::move(d));
         },
         "UPDATECLIENT"},
        {"the operation's own key",
         [](ServerRequests::Done d) {
             ServerRequests::send(
                 op::PARENTLOGIN{.mobilePhone = "138", .loginPwd = "D", .clientType = "IOS", .versionCode = "23"},
                 std::move(d));
         },
         "httpLogInFormat"},
        {"a key the sender names",
         [](ServerRequests::Done d) {
             ServerRequests::send(op::UPDATECLIENT{.parentCode = "PN1", .clientId = absent, .userType = "P"},
                                  std::move(d), "mine");
         },
         "mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.setDefaultReply(PeerReply::json(done).held());
        bool answered = false;
        c.send([&](const ServerReply&) { answered = true; });
        ASSERT_TRUE(peer_.waitForHeld(1));
        EXPECT_TRUE(keyBusy(c.key));
        peer_.release();
        ASSERT_TRUE(runUntil([&] { return answered; }));
        EXPECT_FALSE(keyBusy(c.key));
    }
}

// The login reply is built only as far as its readers read it: what no
// record of the login reads (a notice's other texts, members nobody knows,
// padding) is dropped while the reply is parsed, percent-encoded or not;
// every field read stays as sent, wrongly typed ones included.
TEST_F(ServerRequestsTest, TheLoginReplyKeepsOnlyWhatItsReadersRead) {
    Json child = testsupport::schoolChild();
    child["notices"] = Json::array({
        {{"noticeCode", "N1"}, {"content", "周五春游"}, {"createTime", "2026-12-01 08:30:00"}},
        {{"noticeCode", "N2"}, {"content", {{"odd", 1}}}, {"createTime", 7}},
        "not a notice",
    });
    Json sparse = {{"stuCode", "S2"}, {"stuName", {{"odd", 1}}}, {"school", nullptr}, {"notices", "none"}};
    const Json kept = testsupport::familyLoginReply(Json::array({child, sparse}));

    Json sent = kept;
    sent["pad"] = std::string(4096, ' ');
    Json& students = sent["RESULT"]["students"];
    students[0]["unknown"] = {{"deep", Json::array({1, 2, 3})}};
    students[0]["school"]["photos"] = Json::array({"a.jpg", "b.jpg"});
    for (auto* notice : {&students[0]["notices"][0], &students[0]["notices"][1]}) {
        (*notice)["title"] = "关于期末考试安排的通知";
        (*notice)["writer"] = "王老师";
        (*notice)["schCode"] = "SCH1";
    }
    sent["RESULT"]["parent"]["history"] = Json::array({{{"login", "2026-11-30"}}});
    Json expected = kept;
    // Texts sent as objects read as "": their members are never read.
    expected["RESULT"]["students"][0]["notices"][1]["content"] = Json::object();
    expected["RESULT"]["students"][1]["stuName"] = Json::object();

    for (bool encoded : {false, true}) {
        SCOPED_TRACE(encoded ? "percent-encoded" : "plain");
        peer_.setReply("PARENTLOGIN", encoded ? PeerReply::encodedJson(sent) : PeerReply::json(sent));
        RawServerReply got;
        bool answered = false;
        serverreplies::sendRaw(
            op::PARENTLOGIN{.mobilePhone = "13800000000", .loginPwd = "D", .clientType = "IOS", .versionCode = "23"},
            [&](const RawServerReply& r) {
                got = r;
                answered = true;
            });
        ASSERT_TRUE(runUntil([&] { return answered; }));
        EXPECT_TRUE(got.succeeded());
        EXPECT_EQ(got.json.get(), expected);
    }
}

class SendingScreen : public RootViewController {
public:
    void send() {
        ServerRequests::send(op::FINDMERCHANTBANNERS{}, guarded(&SendingScreen::onReply));
        ServerRequests::send(op::FINDMERCHANTBANNERS{},
                             guarded<SendingScreen>([](SendingScreen& me, const ServerReply& r) {
                                 me.lambdaReplies.push_back(r.outcome);
                                 ++delivered;
                             }));
    }
    void onReply(const ServerReply& r) {
        replies.push_back(r.outcome);
        ++delivered;
    }

    std::vector<ServerReply::Outcome> replies, lambdaReplies;
    // Replies delivered to any screen of this class.
    static inline int delivered = 0;
};

TEST_F(ServerRequestsTest, AGuardedReplyReachesItsScreenOnlyWhileTheScreenExists) {
    peer_.setReply("FINDMERCHANTBANNERS", PeerReply::json({{"RETURN_CODE", "00"}}));
    auto screen = std::make_shared<SendingScreen>();
    screen->send();
    ASSERT_TRUE(runUntil([&] { return screen->replies.size() + screen->lambdaReplies.size() == 2; }));
    EXPECT_EQ(screen->replies, std::vector<ServerReply::Outcome>{ServerReply::Outcome::Success});
    EXPECT_EQ(screen->lambdaReplies, std::vector<ServerReply::Outcome>{ServerReply::Outcome::Success});

    // The screen goes while its request is on the wire: the reply is dropped.
    peer_.setReply("FINDMERCHANTBANNERS", PeerReply::json({{"RETURN_CODE", "00"}}).held());
    peer_.setReply("CHECKVERSION", PeerReply::json({{"RETURN_CODE", "00"}}));
    bool othersAnswered = false;
    screen->send();
    ASSERT_TRUE(peer_.waitForHeld(1));
    std::weak_ptr<SendingScreen> gone = screen;
    screen.reset();
    EXPECT_TRUE(gone.expired());
    ServerRequests::send(op::CHECKVERSION{.versionCode = "23", .clientType = "IOS"},
                         [&](const ServerReply&) { othersAnswered = true; });
    peer_.release();
    const int before = SendingScreen::delivered;
    ASSERT_TRUE(runUntil([&] { return othersAnswered && !keyBusy("FINDMERCHANTBANNERS"); }));
    runPending();
    EXPECT_EQ(SendingScreen::delivered, before);
}

// A request kept as its text goes out again only as one of the operations
// its keeper names; an empty request sends nothing and answers once, as a
// network failure.
TEST_F(ServerRequestsTest, AKeptRequestIsRestoredOnlyAsANamedOperation) {
    peer_.setReply("CHECKVERSION", PeerReply::json({{"RETURN_CODE", "00"}}));
    const auto kept = ServerRequests::request(op::CHECKVERSION{.versionCode = "23", .clientType = "IOS"});
    const std::initializer_list<const ServerOperation*> named = {&op::FINDMERCHANTBANNERS::operation,
                                                                 &op::CHECKVERSION::operation};
    auto restored = ServerRequests::restored(kept.packet(), named);
    EXPECT_EQ(restored.operation(), &op::CHECKVERSION::operation);
    EXPECT_EQ(restored.packet(), kept.packet());

    EXPECT_EQ(ServerRequests::restored(kept.packet(), {&op::FINDMERCHANTBANNERS::operation}).operation(), nullptr);
    EXPECT_EQ(ServerRequests::restored("not json", named).operation(), nullptr);
    EXPECT_EQ(ServerRequests::restored(R"({"versionCode":"23"})", named).operation(), nullptr);

    std::vector<ServerReply::Outcome> outcomes;
    ServerRequests::send(restored, [&](const ServerReply& r) { outcomes.push_back(r.outcome); });
    ServerRequests::send(ServerRequest<>{}, [&](const ServerReply& r) { outcomes.push_back(r.outcome); });
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == 2; }));
    runPending();
    EXPECT_EQ(outcomes,
              (std::vector<ServerReply::Outcome>{ServerReply::Outcome::NetworkFailure, ServerReply::Outcome::Success}));
    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].packet, kept.packet());
}

// A handler that reads the reply model after a network failure reads what
// the server never sent: it stops there in a test build. Any reply the
// server gave, a refusal too, carries its model.
TEST_F(ServerRequestsTest, AModelReadAfterANetworkFailureStopsTheTestBuild) {
    peer_.setReply("CHECKVERSION", PeerReply::json({{"RETURN_CODE", "01"}, {"RETURN_MSG", "版本过旧"}}));
    std::vector<ResultOf<op::CHECKVERSION>> got;
    ServerRequests::send(op::CHECKVERSION{.versionCode = "23", .clientType = "IOS"},
                         [&](const ResultOf<op::CHECKVERSION>& r) { got.push_back(r); });
    ASSERT_TRUE(runUntil([&] { return got.size() == 1; }));
    ASSERT_TRUE(got[0].refused());
    ASSERT_NE(got[0].model(), nullptr);
    EXPECT_EQ(got[0].model()->returnMsg, "版本过旧");

    const ResultOf<op::CHECKVERSION> failure;
    ASSERT_TRUE(failure.networkFailure());
#ifdef NDEBUG
    // The optimised build keeps no assertions: the read gives the empty model.
    EXPECT_EQ(failure.model(), nullptr);
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)failure.model(), "a network failure has no reply model");
#endif
}

}  // namespace
