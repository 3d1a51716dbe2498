// Start-up driven as the system drives it: the launch against a real
// application server, the automatic login or the login screen, the version
// alert, banners, push and analytics set-up, notifications and the
// application events.
#include "common/SignedInSession.h"
#include "shell/AppDelegate.h"

#include <map>

#include "account/LoginViewController.h"
#include "common/Banner.h"
#include "common/LogInResult.h"
#include "common/VersionResult.h"
#include "messaging/kit/TKIM.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/services/PushClient.h"
#include "platform/services/UsageAnalytics.h"
#include "shell/MainController.h"
#include "support/UnreadMessages.h"
#include "tests/shell/ShellScreenFixture.h"

using namespace platform;
using shelltest::loginReply;
using shelltest::ok;
using shelltest::refused;
using testsupport::PeerReply;

namespace {

// Fixture that launches the shared AppDelegate against the test peer. For each launch it remembers
// how many of each request had already been sent, so that settle waits only for that launch's own
// replies.
class StartUpTest : public shelltest::ShellScreenTest {
protected:
    // Starts with no unread messages in the messaging store. Recording is turned on so that
    // posted() can list what the application posts.
    void SetUp() override {
        ShellScreenTest::SetUp();
        testsupport::useMessagingStoreWithUnread(0);
        NotificationCenter::defaultCenter().setRecording(true);
        // Quiet defaults for the two requests every launch sends.
        peer_.setReply("CHECKVERSION", PeerReply::json(refused("01", "已是最新版本")));
        peer_.setReply("FINDMERCHANTBANNERS", PeerReply::json(refused("01", "无数据")));
    }
    // Recording is switched off before the base fixture tears down.
    void TearDown() override {
        NotificationCenter::defaultCenter().setRecording(false);
        ShellScreenTest::TearDown();
    }

    // Writes a key only when its value is given, so a nullopt leaves that key as it was. The quit
    // flag is always written.
    void saveAutoLogin(std::optional<std::string> phone, std::optional<std::string> password, bool quit) {
        auto& d = UserDefaults::standard();
        if (phone) d.setString("qdm_p_autouserPhone", *phone);
        if (password) d.setString("qdm_p_autouserPsw", *password);
        d.setBool("qdm_p_isQuit", quit);
    }

    std::shared_ptr<AppDelegate> launch(Json options = Json::object()) {
        // Read from the saved defaults before the launch, so that settle knows whether to wait for
        // a PARENTLOGIN reply.
        autoLogin_ = ZorvoAPIClient::checkUserLogin();
        for (const char* type : {"CHECKVERSION", "FINDMERCHANTBANNERS", "PARENTLOGIN"})
            sent_[type] = packets(type).size();
        app_ = AppDelegate::shared();
        // ui.run then drains the work the launch queued. The version, banner and login replies may
        // still be outstanding until settle is called.
        Application::shared().launch(app_, std::move(options));
        ui.run();
        return app_;
    }
    // Lets every request of the launch be answered.
    void settle() {
        // Example: if one CHECKVERSION went out in an earlier launch, this waits until the second
        // one has been answered.
        ASSERT_TRUE(replied("CHECKVERSION", "CHECKVERSION", sent_["CHECKVERSION"] + 1));
        ASSERT_TRUE(replied("FINDMERCHANTBANNERS", "FINDMERCHANTBANNERS", sent_["FINDMERCHANTBANNERS"] + 1));
        if (autoLogin_) {
            // The login wait matches on ZorvoAPIClient::kLogInFormat rather than on the bare
            // request type.
            ASSERT_TRUE(replied("PARENTLOGIN", ZorvoAPIClient::kLogInFormat, sent_["PARENTLOGIN"] + 1));
        }
    }
    // What the application posted (not the system's own application events).
    std::vector<std::string> posted() {
        std::vector<std::string> names;
        for (auto& n : NotificationCenter::defaultCenter().posted())
            if (n.name.rfind("UIApplication", 0) != 0) names.push_back(n.name);
        return names;
    }

    std::shared_ptr<AppDelegate> app_;
    bool autoLogin_ = false;
    // Keyed by request type and filled by launch.
    std::map<std::string, std::size_t> sent_;
};

// A plain launch sends exactly one version check and one banner request, and sets up analytics,
// push, the chat kit, notification types and the key window.
TEST_F(StartUpTest, LaunchSetsUpTheServicesAndSendsTheVersionAndBannerRequests) {
    launch();
    settle();
    // The packets are compared as exact JSON text, so both the key order and the string-typed
    // versionCode matter.
    EXPECT_EQ(packets("CHECKVERSION"),
              std::vector<std::string>{R"({"requestType":"CHECKVERSION","versionCode":"23","clientType":"IOS"})"});
    EXPECT_EQ(packets("FINDMERCHANTBANNERS"), std::vector<std::string>{R"({"requestType":"FINDMERCHANTBANNERS"})"});

    auto analytics = UsageAnalytics::shared().calls();
    // The first analytics call is "start", with a 24-character value, policy 1 and no channel. The
    // second reports the application version.
    ASSERT_GE(analytics.size(), 2u);
    EXPECT_EQ(analytics[0].operation, "start");
    EXPECT_EQ(analytics[0].value.size(), 24u);
    EXPECT_EQ(analytics[0].policy, 1);
    EXPECT_EQ(analytics[0].channel, "");
    EXPECT_EQ(analytics[1], (UsageAnalytics::Call{"appVersion", "2.3", 0, ""}));

    EXPECT_EQ(PushClient::shared().calls().front().operation, "register");
    EXPECT_TRUE(TKIM::sharedTKIM()->isInitialized());
    EXPECT_EQ(TKIM::sharedTKIM()->appKey().size(), 13u);
    // No device token exists until one is delivered, as the device token test below does.
    EXPECT_EQ(TKIM::sharedTKIM()->deviceToken(), std::nullopt);
    // Compared as the single value 7.
    EXPECT_EQ(Application::shared().registeredNotificationTypes(), 7u);
    EXPECT_EQ(SignedInSession::shared()->window->backgroundColor, Color::whiteColor());
    EXPECT_TRUE(SignedInSession::shared()->window->isKeyWindow());
    // No friends are loaded at launch.
    EXPECT_TRUE(SignedInSession::shared()->allFriends.empty());
}

// Each case lacks something the automatic login needs: the quit flag is set, the password is
// empty, the phone is missing, or nothing is saved.
TEST_F(StartUpTest, WithoutUsableSavedCredentialsTheLoginScreenComesUpAndNothingLogsIn) {
    struct Case {
        const char* what;
        std::optional<std::string> phone, password;
        bool quit;
    };
    const Case cases[] = {
        {"logged out", "13800000000", "secret", true},
        {"empty password", "13800000000", "", false},
        {"no phone", std::nullopt, "secret", false},
        {"nothing saved", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the defaults matters because saveAutoLogin writes only the values given.
        // Without it, a previous case's phone or password would still be there.
        UserDefaults::standard().clear();
        saveAutoLogin(c.phone, c.password, c.quit);
        // Clearing the records makes packets("PARENTLOGIN") count only what this launch sends.
        peer_.clearRecords();
        launch();
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(ui.root())) << ui.dump();
        EXPECT_TRUE(packets("PARENTLOGIN").empty());
        // Resets the shared delegate so that the next iteration launches a fresh one.
        AppDelegate::resetShared();
    }
}

TEST_F(StartUpTest, SavedCredentialsLogInAutomaticallyUnderTheOverlayAndShowTheMainScreen) {
    saveAutoLogin("13800000000", "secret", false);
    // The reply is held until the test releases it, so the screen can be inspected while the login
    // is still in progress.
    peer_.setReply("PARENTLOGIN", PeerReply::json(loginReply()).held());
    launch();
    // Waiting for one held request confirms that the login request has reached the peer.
    ASSERT_TRUE(peer_.waitForHeld(1));
    ui.run();
    // The placeholder with the overlay while the login runs.
    EXPECT_EQ(ui.root()->className(), "ViewController");
    ASSERT_TRUE(app_->HUD);
    EXPECT_TRUE(app_->HUD->isShowing());
    // The overlay is attached to the session's window itself.
    EXPECT_EQ(app_->HUD->superview(), SignedInSession::shared()->window.get());

    // Releasing the held reply lets the login finish. settle then waits for every reply of the
    // launch.
    peer_.release();
    settle();
    // The password goes out as the 32-character hex string shown, not as typed. The session keeps
    // that same string, while the saved default keeps the typed value.
    EXPECT_EQ(packets("PARENTLOGIN"),
              std::vector<std::string>{R"({"requestType":"PARENTLOGIN","mobilePhone":"13800000000",)"
                                       R"("loginPwd":"5EBE2294ECD0E0F08EAB7690D2A6EE69","clientType":"IOS",)"
                                       R"("versionCode":"23"})"});
    auto main = std::dynamic_pointer_cast<MainController>(ui.root());
    ASSERT_TRUE(main) << ui.dump();
    // Both levels are asserted before parentCode is dereferenced.
    ASSERT_TRUE(main->loginResult && main->loginResult->result);
    EXPECT_EQ(main->loginResult->result->parent->parentCode, "P1");
    EXPECT_FALSE(app_->HUD->isShowing());
    EXPECT_EQ(SignedInSession::shared()->passWord, "5EF50BDFAEBA5BE9DABDC9804099A663");
    EXPECT_EQ(SignedInSession::shared()->tel, "13800000000");
    // An automatic login sends no UPDATECLIENT request.
    EXPECT_TRUE(packets("UPDATECLIENT").empty());
    EXPECT_EQ(UserDefaults::standard().stringForKey("qdm_p_autouserPsw"), "secret");
}

// Without a login result the overlay goes away, the login screen becomes the root, and an alert
// with a single button shows either the server's message or the network failure text.
TEST_F(StartUpTest, AnAutomaticLoginWithoutALoginResultShowsTheMessageAndTheLoginScreen) {
    struct Case {
        const char* what;
        PeerReply reply;
        std::string message;
    };
    const Case cases[] = {
        {"refused", PeerReply::json(refused("01", "密码错误")), "密码错误"},
        // "00" alone does not make a login result: the parent and children are missing.
        {"00 without success message", PeerReply::json(refused("00", "系统繁忙")), "系统繁忙"},
        {"network failure", PeerReply::close(), "网络连接失败"},
    };
    // Every case saves the same credentials, so there is no need to clear the defaults between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saveAutoLogin("13800000000", "secret", false);
        peer_.setReply("PARENTLOGIN", c.reply);
        launch();
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(ui.root())) << ui.dump();
        EXPECT_FALSE(app_->HUD->isShowing());
        auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
        ASSERT_TRUE(alert);
        // The alert has no title; only its message changes from case to case.
        EXPECT_EQ(alert->title, "");
        EXPECT_EQ(alert->message, c.message);
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"知道了"});
        ASSERT_TRUE(ui.pressAlertButton("知道了"));
        // Dismissing the alert opens no address.
        EXPECT_TRUE(Application::shared().openedURLs().empty());
        // The saved credentials stay for the next start.
        EXPECT_EQ(UserDefaults::standard().stringForKey("qdm_p_autouserPsw"), "secret");
        // The next case launches a fresh delegate.
        AppDelegate::resetShared();
    }
}

// When coerce is "Y", the update alert has only the update button, and it appears again whenever
// the application becomes active.
TEST_F(StartUpTest, ARequiredUpdateCannotBeDismissedAndComesBackOnEveryActivation) {
    peer_.setReply("CHECKVERSION", PeerReply::json(ok({{"desc", "修复若干问题"}, {"coerce", "Y"}})));
    launch();
    settle();
    auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
    ASSERT_TRUE(alert) << ui.dump();
    EXPECT_EQ(alert->title, "发现新版本");
    EXPECT_EQ(alert->message, "修复若干问题");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"马上更新"});
    // -1 means the alert has no cancel button.
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    ASSERT_TRUE(app_->versionResult);
    EXPECT_EQ(app_->versionResult->coerce, "Y");

    // Pressing the update button opens exactly one address, and that address starts with the
    // scheme checked below.
    ASSERT_TRUE(ui.pressAlertButton("马上更新"));
    ASSERT_EQ(Application::shared().openedURLs().size(), 1u);
    EXPECT_TRUE(Application::shared().openedURLs()[0].starts_with("itms-apps://"));

    // Going to the background and back shows the alert again, identified by kUpdateAlertTag.
    Application::shared().enterBackground();
    Application::shared().enterForeground();
    alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag, AppDelegate::kUpdateAlertTag);
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"马上更新"});
}

// When coerce is "N", the alert offers to put the update off, and putting it off is final for that
// run.
TEST_F(StartUpTest, AnOptionalUpdateCanBePutOffAndOtherRepliesShowNothing) {
    peer_.setReply("CHECKVERSION", PeerReply::json(ok({{"desc", "新功能"}, {"coerce", "N"}})));
    launch();
    settle();
    auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"以后再说", "马上更新"}));
    // Putting the update off opens nothing, and coming back to the foreground raises no new alert.
    ASSERT_TRUE(ui.pressAlertButton("以后再说"));
    EXPECT_TRUE(Application::shared().openedURLs().empty());
    Application::shared().enterBackground();
    Application::shared().enterForeground();
    EXPECT_FALSE(ui.alert());

    // A refusal or a closed connection shows no alert and leaves versionResult unset. Each reply
    // gets a freshly reset delegate.
    for (PeerReply reply : {PeerReply::json(refused("01", "已是最新版本")), PeerReply::close()}) {
        AppDelegate::resetShared();
        peer_.setReply("CHECKVERSION", reply);
        launch();
        settle();
        EXPECT_FALSE(ui.alert());
        EXPECT_FALSE(app_->versionResult);
    }
}

// The banner list from a successful reply is stored in the session, in the order it came.
TEST_F(StartUpTest, BannersOfTheReplyBecomeTheSharedBanners) {
    peer_.setReply("FINDMERCHANTBANNERS",
                   PeerReply::json(ok(Json::array(
                       {{{"bannerCode", "B1"}, {"bannerType", "L"}}, {{"bannerCode", "B2"}, {"bannerType", "R"}}}))));
    launch();
    settle();
    ASSERT_EQ(SignedInSession::shared()->all_Banners.size(), 2u);
    EXPECT_EQ(SignedInSession::shared()->all_Banners[1]->bannerCode, "B2");
}

// Each delivered push clears the badge, reports the opening to the push client, and records the
// request type and target in the session. It then posts one notification naming the tab that
// handles it.
TEST_F(StartUpTest, PushedNotificationsAreRecordedAndHandedOn) {
    launch();
    settle();
    // This target is replaced by the first case. It only shows that a delivery overwrites whatever
    // target was waiting.
    SignedInSession::shared()->notificationTarget = handoff::ClassPost{.classCode = "kept"};
    struct Case {
        const char* what;
        Json payload;
        std::string type;
        handoff::Target target;
        std::string posted;
    };
    // The cases depend on their order. A payload without requestType keeps the previous case's
    // type and target. For example, the "m5" case keeps FINDMYCLASSPOST and the empty ClassPost
    // from the "m4" case, even though it carries a proCode. NEWPARENTING clears the target and
    // posts NotificationDiscover; the other types post NotificationHome.
    const Case cases[] = {
        {"leave",
         {{"requestType", "FINDLEAVEDETAIL"}, {"stuCode", "S1"}, {"leaveCode", "L9"}, {"_id_", "m1"}},
         "FINDLEAVEDETAIL",
         handoff::Leave{.stuCode = "S1", .leaveCode = "L9"},
         "NotificationHome"},
        {"parenting leaves the Home tab nothing to open",
         {{"requestType", "NEWPARENTING"}, {"_id_", "m2"}},
         "NEWPARENTING",
         std::monostate{},
         "NotificationDiscover"},
        {"no type changes nothing",
         {{"classCode", "C1"}, {"_id_", "m3"}},
         "NEWPARENTING",
         std::monostate{},
         "NotificationDiscover"},
        {"a missing parameter is empty",
         {{"requestType", "FINDMYCLASSPOST"}, {"_id_", "m4"}},
         "FINDMYCLASSPOST",
         handoff::ClassPost{.classCode = ""},
         "NotificationHome"},
        {"no type keeps what waits",
         {{"proCode", "F9"}, {"_id_", "m5"}},
         "FINDMYCLASSPOST",
         handoff::ClassPost{.classCode = ""},
         "NotificationHome"},
        {"fee project",
         {{"requestType", "FINDPAYPROJECTDETAILS"}, {"proCode", "F1"}},
         "FINDPAYPROJECTDETAILS",
         handoff::FeeProject{.proCode = "F1"},
         "NotificationHome"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The badge is set to 5 first so that clearing it to 0 can be seen.
        Application::shared().applicationIconBadgeNumber = 5;
        // Clearing the posted list leaves posted() holding only this delivery's notifications.
        NotificationCenter::defaultCenter().clearPosted();
        bool completed = false;
        // The completion is checked on the very next line, so it has to run before
        // deliverRemoteNotification returns.
        Application::shared().deliverRemoteNotification(c.payload, [&] { completed = true; });
        EXPECT_TRUE(completed);
        EXPECT_EQ(Application::shared().applicationIconBadgeNumber, 0);
        // The last push client call reports the payload's _id_ value as opened.
        EXPECT_EQ(PushClient::shared().calls().back(), (PushClient::Call{"reportOpened", jString(c.payload, "_id_")}));
        EXPECT_TRUE(SignedInSession::shared()->isLaunchedByNotification);
        EXPECT_EQ(SignedInSession::shared()->notificationRequestType, c.type);
        EXPECT_EQ(SignedInSession::shared()->notificationTarget, c.target);
        // Exactly one application notification per delivery.
        EXPECT_EQ(posted(), std::vector<std::string>{c.posted});
    }
}

// A push passed in the launch options is recorded the same way as one delivered later. Its badge
// is cleared by the time launch's ui.run returns, without settle.
TEST_F(StartUpTest, ANotificationThatLaunchedTheApplicationIsRecorded) {
    Application::shared().applicationIconBadgeNumber = 2;
    launch({{AppDelegate::kLaunchOptionsRemoteNotificationKey,
             {{"requestType", "FINDPAYPROJECTDETAILS"}, {"proCode", "F7"}}}});
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber, 0);
    EXPECT_TRUE(SignedInSession::shared()->isLaunchedByNotification);
    EXPECT_EQ(SignedInSession::shared()->notificationTarget, handoff::Target(handoff::FeeProject{.proCode = "F7"}));
}

// Going to the background sets the badge to the store's unread count. Coming back posts
// NotificationNewmsg only when that count is above zero.
TEST_F(StartUpTest, BackgroundShowsTheUnreadCountAndActivationAnnouncesNewMessages) {
    launch();
    settle();
    // The messaging store is replaced with one holding three unread messages.
    testsupport::useMessagingStoreWithUnread(3);
    NotificationCenter::defaultCenter().clearPosted();
    Application::shared().enterBackground();
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber, 3);
    Application::shared().enterForeground();
    EXPECT_EQ(posted(), std::vector<std::string>{"NotificationNewmsg"});

    // With zero unread messages the badge is 0 and nothing is posted on activation.
    testsupport::useMessagingStoreWithUnread(0);
    NotificationCenter::defaultCenter().clearPosted();
    Application::shared().enterBackground();
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber, 0);
    Application::shared().enterForeground();
    EXPECT_TRUE(posted().empty());
}

TEST_F(StartUpTest, DeviceTokenAndRegistrationIdReachTheirOwners) {
    launch();
    settle();
    // A token containing a non-printable byte reaches both the chat kit and the push client
    // unchanged.
    Application::shared().deliverDeviceToken("tok\x01");
    EXPECT_EQ(TKIM::sharedTKIM()->deviceToken(), "tok\x01");
    EXPECT_EQ(PushClient::shared().deviceToken(), "tok\x01");

    // A bind success and a setAlias failure are delivered around the register success. Only the
    // register reply's regid is checked, after ui.run lets the callbacks run.
    PushClient::shared().deliverSuccess("bind", Json::object());
    PushClient::shared().deliverSuccess("register", {{"regid", "R-42"}});
    PushClient::shared().deliverFailure("setAlias", "timeout");
    ui.run();
    EXPECT_EQ(SignedInSession::shared()->regid, "R-42");

    app_->setAlias("P1");
    // setTags subscribes each tag with its own call, in the order given.
    app_->setTags({"C1", "S1"});
    app_->unTags({"C1"});
    auto calls = PushClient::shared().calls();
    // Only the last four push client calls come from the three calls above.
    std::vector<PushClient::Call> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (std::vector<PushClient::Call>{
                        {"setAlias", "P1"}, {"subscribeTag", "C1"}, {"subscribeTag", "S1"}, {"unsubscribeTag", "C1"}}));
}

// checkNetWorkIsOk reports a usable network only when the default route is reachable without
// needing a connection first.
TEST_F(StartUpTest, TheNetworkProbeReadsTheDefaultRoute) {
    auto app = AppDelegate::shared();
    NetworkReachability::setFlags(ReachabilityFlag::Reachable | ReachabilityFlag::IsDirect);
    EXPECT_TRUE(app->checkNetWorkIsOk());
    NetworkReachability::setFlags(ReachabilityFlag::Reachable | ReachabilityFlag::ConnectionRequired);
    EXPECT_FALSE(app->checkNetWorkIsOk());
    // When the flags cannot be read at all, the result is no network.
    NetworkReachability::setFlags(std::nullopt);
    EXPECT_FALSE(app->checkNetWorkIsOk());
    // Restores the probe so that later tests see its default.
    NetworkReachability::reset();
}

}  // namespace
