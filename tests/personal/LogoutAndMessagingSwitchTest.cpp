// The Personal tab's logout and the settings' messaging switch against the
// application-server peer and the messaging peers (navigation and TMTP) on
// 127.0.0.1: logout closes the messaging connection for good and clears the
// saved password, the push alias and tags and the signed-in state; the
// switch disconnects and connects again, and a connect the service refuses
// leaves the switch off.
#include <gtest/gtest.h>

#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/MessagingSession.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "personal/MoreViewController.h"
#include "personal/SystemSettingsController.h"
#include "platform/AppHome.h"
#include "platform/UserDefaults.h"
#include "platform/services/PushClient.h"
#include "platform/ui/UI.h"
#include "support/KitMessagingPeers.h"
#include "support/SignedInTest.h"

using namespace platform;

namespace {

class LogoutAndMessagingSwitchTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        ASSERT_TRUE(messaging_.start());
        MessagingSession::resetShared();

        Json parent = testsupport::familyParent();
        // The third test makes the TMTP peer refuse this exact token, so a change here has to be
        // made in its refuseToken calls as well.
        parent["token"] = "tok-p";
        loginResult = LogInResult::loginResultWithDict(
            testsupport::ok({{"userType", "P"}, {"parent", parent}, {"students", Json::array()}}));
        // The password is set on the shared session only so that the logout test can see it
        // emptied afterwards.
        SignedInSession::shared()->passWord = "E1DB6F0379E148A24BE84916D1457BD0";
        MessagingSession::shared()->start(loginResult, {});
        ASSERT_TRUE(connected());
        // The handler keeps the controller it returns, so the logout test can check that this
        // screen became the window's root.
        Router::shared().add(route::LoginViewController, [this](const RouteContext&) {
            loginScreen = std::make_shared<ViewController>();
            return loginScreen;
        });
        screen = std::make_shared<MoreViewController>();
        screen->setLoginResult(loginResult);
        showInStack(screen);
        // The session's window is the one whose root the logout test expects to become the login
        // screen.
        SignedInSession::shared()->window = window;
    }
    // Routes are cleared first because the login handler captures this fixture. The messaging
    // session is dropped before its peers stop.
    void TearDown() override {
        Router::shared().clear();
        screen.reset();
        loginScreen.reset();
        MessagingSession::resetShared();
        messaging_.stop();
        SignedInTest::TearDown();
    }
    // The clock runs in small steps (the kit's connection keeping follows it).
    bool tickUntil(const std::function<bool()>& done, int steps = 200) {
        for (int i = 0; i < steps; ++i) {
            if (until([&] { return done(); }, 0.02)) return true;
            ui.advance(0.05);
        }
        return false;
    }
    // Requires both sides to agree: the TMTP peer holds a connection for P1 and the session's
    // isTokaloConnect flag is set.
    bool connected() {
        return tickUntil(
            [&] { return messaging_.tmtp.userConnected("P1") && SignedInSession::shared()->isTokaloConnect; });
    }
    // Only the peer's side is checked here; each test checks the session flag itself.
    bool disconnected() {
        return tickUntil([&] { return !messaging_.tmtp.userConnected("P1"); });
    }
    // The messaging switch is row 0 of section 0 in the settings list. Returns null if that cell
    // is not a MoreTableViewCell2.
    std::shared_ptr<MoreTableViewCell2> messagingRow(SystemSettingsController& settings) {
        return std::dynamic_pointer_cast<MoreTableViewCell2>(settings.myTableView->cellForRow({0, 0}));
    }

    // Owned by the fixture: started in SetUp and stopped in TearDown after the session is dropped.
    testsupport::KitMessagingPeers messaging_;
    std::shared_ptr<MoreViewController> screen;
    std::shared_ptr<ViewController> loginScreen;
};

TEST_F(LogoutAndMessagingSwitchTest, LogoutClosesTheMessagingConnectionAndClearsTheCredentialsAndThePushAlias) {
    // An alias and two tags are set, and the saved phone, password and quit flag are seeded, so
    // that logout's clearing of each one can be observed.
    auto& push = PushClient::shared();
    push.setAlias("P1");
    push.subscribeTag("SCH1");
    push.subscribeTag("C1");
    auto& defaults = UserDefaults::standard();
    defaults.setString("qdm_p_autouserPhone", "13800000000");
    defaults.setString("qdm_p_autouserPsw", "123456");
    defaults.setBool("qdm_p_isQuit", false);

    // "取消" leaves everything as it was.
    ASSERT_TRUE(ui.tap("退出账户"));
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "是否退出登录？" [取消] [确定])");
    ui.pressAlertButton("取消");
    ui.settle();
    // After the cancel, the connection, the root controller and the parent code are all still as
    // SetUp left them.
    EXPECT_TRUE(messaging_.tmtp.userConnected("P1"));
    EXPECT_EQ(window->rootViewController(), nav);
    EXPECT_EQ(SignedInSession::shared()->parentCode(), "P1");

    ASSERT_TRUE(ui.tap("退出账户"));
    ui.pressAlertButton("确定");
    ui.settle();
    // The window's root is now the controller that the route handler in SetUp built.
    EXPECT_EQ(window->rootViewController(), loginScreen);
    ASSERT_TRUE(disconnected());
    // The kit does not connect again behind the login screen.
    ui.advance(10);
    // The clock runs 10 seconds and then another 2 seconds in 40 steps, and P1 must stay
    // disconnected throughout.
    EXPECT_FALSE(tickUntil([&] { return messaging_.tmtp.userConnected("P1"); }, 40));
    auto session = SignedInSession::shared();
    EXPECT_FALSE(session->isTokaloConnect);
    EXPECT_EQ(session->parentCode(), "");
    EXPECT_EQ(session->passWord, "");
    EXPECT_EQ(session->tel, "");
    EXPECT_EQ(push.alias(), "");
    EXPECT_TRUE(push.tags().empty());
    // The saved password key is removed, not emptied, while the saved phone keeps its value and
    // the quit flag turns true.
    EXPECT_FALSE(defaults.stringForKey("qdm_p_autouserPsw").has_value());
    EXPECT_EQ(defaults.stringForKey("qdm_p_autouserPhone"), "13800000000");
    EXPECT_TRUE(defaults.boolForKey("qdm_p_isQuit"));
    // The peer here is the application-server peer, and it recorded no requests during the logout.
    EXPECT_TRUE(peer.requests().empty()) << "logging out asks the application server nothing";
}

TEST_F(LogoutAndMessagingSwitchTest, TheMessagingSwitchDisconnectsWithAWarningAndConnectsAgain) {
    // Section 1, row 1 of the Personal table is the system settings row, which pushes
    // SystemSettingsController.
    ui.tapRow(*screen->tableView, {1, 1});
    ui.settle();
    auto settings = std::dynamic_pointer_cast<SystemSettingsController>(top());
    ASSERT_TRUE(settings);
    ASSERT_TRUE(messagingRow(*settings)->mySwitch->isOn());

    // Turning the switch off first raises a one-button warning. The disconnect follows only after
    // that button is pressed.
    messagingRow(*settings)->mySwitch->simulateToggle();
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "关闭该功能消息将不可用" [确定])");
    ui.pressAlertButton("确定");
    ASSERT_TRUE(disconnected());
    EXPECT_FALSE(SignedInSession::shared()->isTokaloConnect);

    // Turning the switch on shows no alert and connects again to the same TMTP peer.
    messagingRow(*settings)->mySwitch->simulateToggle();
    EXPECT_FALSE(ui.alert());
    ASSERT_TRUE(connected());
    // Reloading rebuilds the cell, so isOn is read from the controller's state rather than from
    // the control that was just toggled.
    settings->myTableView->reloadData();
    EXPECT_TRUE(messagingRow(*settings)->mySwitch->isOn());
}

TEST_F(LogoutAndMessagingSwitchTest, AConnectTheServiceRefusesLeavesTheSwitchOff) {
    ui.tapRow(*screen->tableView, {1, 1});
    ui.settle();
    auto settings = std::dynamic_pointer_cast<SystemSettingsController>(top());
    ASSERT_TRUE(settings);
    messagingRow(*settings)->mySwitch->simulateToggle();
    ui.pressAlertButton("确定");
    ASSERT_TRUE(disconnected());

    // The TMTP peer is told to refuse the token from SetUp before the switch is turned back on.
    messaging_.tmtp.refuseToken("tok-p", 4);
    messagingRow(*settings)->mySwitch->simulateToggle();
    // Waits up to 200 clock steps for the HUD to show the controller's connect-failed text.
    ASSERT_TRUE(tickUntil([&] { return ui.hudText() == SystemSettingsController::kConnectFailed; }));
    EXPECT_FALSE(messagingRow(*settings)->mySwitch->isOn());
    EXPECT_FALSE(SignedInSession::shared()->isTokaloConnect);
    // Not kept trying behind the switch's back.
    messaging_.tmtp.refuseToken("tok-p", 0);
    ui.advance(10);
    EXPECT_FALSE(tickUntil([&] { return messaging_.tmtp.userConnected("P1"); }, 40));
}

}  // namespace
