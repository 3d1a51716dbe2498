// The signed-in parent's messaging session alone, against the TMTP and
// navigation peers and the application-server peer on 127.0.0.1: sign-in,
// a refused token renewed by a fresh login, reconnection after the service
// drops the connection, sign-out, and every connect's call-back answered
// exactly once, also when a newer connect, a disconnect, the application's
// end or the session's end comes first.
#include "common/MessagingSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "common/LogInResult.h"
#include "common/SignedInSession.h"
#include "platform/Json.h"
#include "support/KitMessagingPeers.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::PeerReply;

namespace {

class MessagingSessionTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        ASSERT_TRUE(messaging_.start());
        MessagingSession::resetShared();
        SignedInSession::shared()->tel = "13800000000";
        SignedInSession::shared()->passWord = "E10ADC3949BA59ABBE56E057F20F883E";
    }
    void TearDown() override {
        MessagingSession::resetShared();
        messaging_.stop();
        SignedInTest::TearDown();
    }
    // The family's parent with the messaging token `token` and no children
    // (no contacts chain).
    static std::shared_ptr<LogInResult> login(const std::string& token = "tok-p") {
        Json parent = testsupport::familyParent();
        parent["token"] = token;
        return LogInResult::loginResultWithDict(
            testsupport::ok({{"userType", "P"}, {"parent", parent}, {"students", Json::array()}}));
    }
    void start(const std::string& token = "tok-p") {
        MessagingSession::shared()->start(login(token), [this] { ++connects; });
    }
    // The clock runs in small steps (the kit's connection keeping follows it).
    bool tickUntil(const std::function<bool()>& done, int steps = 200) {
        for (int i = 0; i < steps; ++i) {
            if (until([&] { return done(); }, 0.02)) return true;
            ui.advance(0.05);
        }
        return false;
    }
    bool connected() {
        return tickUntil(
            [&] { return messaging_.tmtp.userConnected("P1") && SignedInSession::shared()->isTokaloConnect; });
    }
    // A call-back that records each answer.
    std::function<void(bool)> recorder(std::vector<bool>& answers) {
        return [&answers](bool ok) { answers.push_back(ok); };
    }

    testsupport::KitMessagingPeers messaging_;
    int connects = 0;
};

TEST_F(MessagingSessionTest, SignsInConnectsAndAnswersAConnectOnce) {
    start();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(tickUntil([&] { return connects == 1; }));
    EXPECT_EQ(MessagingSession::shared()->userId(), "P1");

    std::vector<bool> answers;
    MessagingSession::shared()->connect(recorder(answers));
    ASSERT_TRUE(tickUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    ui.advance(30);
    EXPECT_FALSE(tickUntil([&] { return answers.size() > 1; }, 20));
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(MessagingSessionTest, ARefusedTokenIsAnsweredOnceAndRenewedByAFreshLogin) {
    std::atomic<int> logins{0};
    peer_.setHandler("PARENTLOGIN", [&](const testsupport::PeerRequest&) {
        ++logins;
        Json parent = testsupport::familyParent();
        parent["token"] = "tok-fresh";
        return PeerReply::json(testsupport::ok({{"userType", "P"}, {"parent", parent}, {"students", Json::array()}}));
    });
    messaging_.tmtp.refuseToken("tok-p", 4);
    messaging_.tmtp.setUserForToken("tok-fresh", "P1");
    start();
    std::vector<bool> answers;
    MessagingSession::shared()->connect(recorder(answers));
    ASSERT_TRUE(tickUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{false});
    ASSERT_TRUE(connected());
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(SignedInSession::shared()->parent->token, "tok-fresh");
    EXPECT_GE(connects, 1);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(MessagingSessionTest, ReconnectsWhenTheServiceDropsTheConnection) {
    start();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(tickUntil([&] { return connects == 1; }));
    messaging_.tmtp.closeClient();
    ASSERT_TRUE(tickUntil([&] { return !messaging_.tmtp.userConnected("P1"); }));
    // The object API connects again by itself; the session stays signed in.
    ASSERT_TRUE(tickUntil([&] { return messaging_.tmtp.userConnected("P1"); }, 600));
    EXPECT_TRUE(SignedInSession::shared()->isTokaloConnect);
    EXPECT_EQ(MessagingSession::shared()->userId(), "P1");
    // A connect asked for now is answered once, yes.
    std::vector<bool> answers;
    MessagingSession::shared()->connect(recorder(answers));
    ASSERT_TRUE(tickUntil([&] { return !answers.empty(); }));
    ui.advance(5);
    ui.run();
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(MessagingSessionTest, SignOutEndsTheConnectionAndForgetsTheUser) {
    start();
    ASSERT_TRUE(connected());
    MessagingSession::shared()->signOut();
    EXPECT_FALSE(SignedInSession::shared()->isTokaloConnect);
    EXPECT_EQ(MessagingSession::shared()->userId(), "");
    ASSERT_TRUE(tickUntil([&] { return !messaging_.tmtp.userConnected("P1"); }));
    // Not kept: the connection stays closed as the clock runs on.
    ui.advance(60);
    EXPECT_FALSE(tickUntil([&] { return messaging_.tmtp.userConnected("P1"); }, 40));
}

// An unanswered connect hears "false" once, at once, from whatever comes
// first; the attempt's own outcome later finds nobody to tell.
TEST_F(MessagingSessionTest, AnUnansweredConnectIsAnsweredOnceWhateverComesFirst) {
    struct Case {
        const char* what;
        std::function<void()> first;
    };
    std::vector<bool> newer;
    const Case cases[] = {
        {"a newer connect", [&] { MessagingSession::shared()->connect(recorder(newer)); }},
        {"a disconnect", [] { MessagingSession::shared()->disconnect(); }},
        {"sign-out", [] { MessagingSession::shared()->signOut(); }},
        {"the application's end", [] { MessagingSession::shared()->shutdown(); }},
        {"the session's end", [] { MessagingSession::resetShared(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessagingSession::resetShared();
        connects = 0;
        start();
        std::vector<bool> answers;
        MessagingSession::shared()->connect(recorder(answers));
        EXPECT_TRUE(answers.empty());  // the service has not answered: nothing ran the main loop
        c.first();
        EXPECT_EQ(answers, std::vector<bool>{false});
        // The attempt's own outcome comes (or, cut short, does not).
        tickUntil([&] { return connects > 0; }, 40);
        ui.advance(5);
        ui.run();
        EXPECT_EQ(answers, std::vector<bool>{false});
        EXPECT_LE(newer.size(), 1u);
        MessagingSession::shared()->disconnect();
        tickUntil([&] { return !messaging_.tmtp.userConnected("P1"); });
    }
    EXPECT_EQ(newer, std::vector<bool>{true});
}

TEST_F(MessagingSessionTest, WithoutASignedInParentAConnectIsAnsweredNoAtOnce) {
    SignedInSession::shared()->parent = nullptr;
    std::vector<bool> answers;
    MessagingSession::shared()->connect(recorder(answers));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

}  // namespace
