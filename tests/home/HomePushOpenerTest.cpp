// The Home screen's push hand-off on its own, against the application-server
// peer, with stand-in screens in the route table: what a class post, a fee
// project and a leave open, for which child, and the launch flag it ends.
#include <gtest/gtest.h>

#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "home/HomePushOpener.h"
#include "platform/Json.h"
#include "platform/ui/ViewController.h"
#include "tests/home/HomeTestSupport.h"

using namespace platform;
using hometest::child;
using hometest::loginReply;

namespace {

class HomePushOpenerTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // Each route builds a screen titled with what it was given, so the recorded titles show
        // which screen opened and with which codes.
        auto& router = Router::shared();
        router.add(route::ClassFieldController,
                   [this](const RouteContext& c, const auto& p) { return standIn("class " + p.classCode.value(), c); });
        router.add(route::LeaveContentController,
                   [this](const RouteContext& c, const auto& p) { return standIn("leave " + p.leaveCode.value(), c); });
        router.add(route::PaymentDetailViewController, [this](const RouteContext& c, const auto& p) {
            return standIn("fee " + p.proCode.value() + " for " + p.stuCode.value(), c);
        });
        // The opener hands each screen to this callback, which records its title; one test drops
        // the opener to check that a late answer is ignored.
        opener = std::make_shared<HomePushOpener>(
            [this](const std::shared_ptr<ViewController>& screen) { shown.push_back(screen->title); });
    }
    // A screen titled with what it shows and the child of its context.
    std::shared_ptr<ViewController> standIn(const std::string& what, const RouteContext& context) {
        auto screen = std::make_shared<ViewController>();
        // The child's name is added in brackets only when the route context carries a child.
        screen->title = what + (context.child ? " (" + context.child->stuName + ")" : std::string());
        return screen;
    }
    static std::vector<std::shared_ptr<Student>> children(Json kids) {
        return LogInResult::loginResultWithDict(loginReply(std::move(kids)))->result->students;
    }
    // Sets the launch flag and the target together; each call to open is expected to clear the
    // flag.
    void pending(handoff::Target target) {
        session().isLaunchedByNotification = true;
        session().notificationTarget = std::move(target);
    }
    static SignedInSession& session() { return *SignedInSession::shared(); }
    // Waits until the client reports the FINDPAYPRJSTUCODE request finished, so a test can then
    // check that nothing opened.
    bool answered() {
        return runUntil(
            [] { return ZorvoAPIClient::sharedClient()->isFinishedHttpRequestsWithHttpFormat("FINDPAYPRJSTUCODE"); });
    }

    std::shared_ptr<HomePushOpener> opener;
    std::vector<std::string> shown;
};

TEST_F(HomePushOpenerTest, AClassPostAndALeaveOpenTheirScreens) {
    auto kids = children(Json::array({child("A1", "一", "SC1", "X", "CL1"), child("A1", "二", "SC1", "X", "CL1"),
                                      child("B2", "三", "SC2", "K", "CL2")}));
    // A class post opens the class screen with its code and no child, and clears the launch flag.
    pending(handoff::ClassPost{.classCode = "CL7"});
    opener->open(session(), kids);
    EXPECT_FALSE(session().isLaunchedByNotification);

    // A leave opens with the last child of its code, or with none.
    pending(handoff::Leave{.stuCode = "A1", .leaveCode = "L5"});
    // Of the two A1 entries, 一 then 二, the later one goes into the context; Z9 matches none, so
    // that title has no name.
    opener->open(session(), kids);
    pending(handoff::Leave{.stuCode = "Z9", .leaveCode = "L6"});
    opener->open(session(), kids);
    EXPECT_EQ(shown, (std::vector<std::string>{"class CL7", "leave L5 (二)", "leave L6"}));

    // Nothing to hand on: only the flag is cleared.
    pending(std::monostate{});
    opener->open(session(), kids);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_FALSE(session().isLaunchedByNotification);
    // None of these targets sends a request to the server.
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(HomePushOpenerTest, AFeeProjectOpensForTheOnlyChildOrTheOneTheServerNames) {
    pending(handoff::FeeProject{.proCode = "PR1"});
    // With a single child, the fee screen opens at once with that child's code and no request is
    // sent.
    opener->open(session(), children(Json::array({child("A1", "一", "SC1", "X", "CL1")})));
    EXPECT_EQ(shown, std::vector<std::string>{"fee PR1 for A1"});
    // No children: nothing, and nothing asked.
    opener->open(session(), {});
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(peer.requestCount(), 0u);

    peer.setReply("FINDPAYPRJSTUCODE",
                  testsupport::PeerReply::json({{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", "B2"}}));
    auto several = children(Json::array({child("A1", "一", "SC1", "X", "CL1"), child("B2", "二", "SC1", "X", "CL1"),
                                         child("C3", "三", "SC2", "K", "CL2")}));
    pending(handoff::FeeProject{.proCode = "PR2"});
    // With several children the server is asked which one the project belongs to, with the codes
    // joined by commas in list order; RESULT "B2" becomes the child code passed to the screen.
    opener->open(session(), several);
    EXPECT_FALSE(session().isLaunchedByNotification) << "cleared when the question goes out";
    ASSERT_TRUE(runUntil([&] { return shown.size() == 2; }));
    ASSERT_EQ(peer.requestCount(), 1u);
    EXPECT_EQ(peer.requests()[0].packet,
              R"({"requestType":"FINDPAYPRJSTUCODE","proCode":"PR2","stuCodes":"A1,B2,C3"})");
    EXPECT_EQ(shown, (std::vector<std::string>{"fee PR1 for A1", "fee PR2 for B2"}));

    // A refusal opens nothing.
    peer.setReply("FINDPAYPRJSTUCODE", testsupport::PeerReply::json({{"RETURN_CODE", "01"}, {"RETURN_MSG", "无"}}));
    opener->open(session(), several);
    // Waits for the second request and its answer, then lets queued UI work run before checking
    // that nothing new opened.
    ASSERT_TRUE(peer.waitForRequests(2));
    ASSERT_TRUE(answered());
    ui.settle();
    EXPECT_EQ(shown.size(), 2u);
}

// The answer comes after the Home screen, and its opener, have gone:
// nothing opens.
TEST_F(HomePushOpenerTest, AnAnswerForAGoneOpenerOpensNothing) {
    // The opener is dropped right after the request goes out; the answer still arrives, but no
    // screen is recorded.
    peer.setReply("FINDPAYPRJSTUCODE",
                  testsupport::PeerReply::json({{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", "B2"}}));
    pending(handoff::FeeProject{.proCode = "PR1"});
    opener->open(session(), children(hometest::twoChildren()));
    opener.reset();
    ASSERT_TRUE(peer.waitForRequests(1));
    ASSERT_TRUE(answered());
    ui.settle();
    EXPECT_TRUE(shown.empty());
}

}  // namespace
