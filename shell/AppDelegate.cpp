/*
 * Runs the application's start-up and answers its system and push events, filling the shared
 * SignedInSession that screens read. Launch builds the window, sends the version and banner
 * requests, starts the analytics, push and chat services, then signs in again from saved
 * credentials under an overlay or shows the login screen. Replies come back through whileAlive
 * callbacks, so a delegate already gone ignores them. Notification payloads are reduced by
 * dealWithNotification to a request type and a hand-off target in the session; one received while
 * running also posts a notification naming the tab to show.
 */
#include "shell/AppDelegate.h"

#include <mutex>

#include "account/LoginViewController.h"
#include "calls/AcceptVoipViewController.h"
#include "calls/CallVoipViewController.h"
#include "common/AppConstants.h"
#include "common/Banner.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/MessagingSession.h"
#include "common/ParentLogin.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "common/VersionResult.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/TKIM.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/ui/ViewController.h"
#include "shell/MainController.h"
#include "shell/Routes.h"

using namespace platform;

namespace {
// Guards only the creation and replacement of the shared delegate, not calls on it.
std::mutex g_mutex;
std::shared_ptr<SignedInSession> session() {
    return SignedInSession::shared();
}
// A function-local static, so shared() and resetShared() always reach the same holder.
std::shared_ptr<AppDelegate>& instance() {
    static std::shared_ptr<AppDelegate> app;
    return app;
}
}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    std::lock_guard lock(g_mutex);
    auto& app = instance();
    // Created on the first call; later calls return the same object until resetShared swaps it.
    if (!app) app = std::make_shared<AppDelegate>();
    return app;
}

void AppDelegate::resetShared() {
    std::shared_ptr<AppDelegate> old;
    {
        std::lock_guard lock(g_mutex);
        // The old delegate is moved out and released only when this function returns, after the
        // lock is gone, so its destruction never runs while g_mutex is held.
        old = std::move(instance());
        instance() = std::make_shared<AppDelegate>();
    }
    SignedInSession::resetShared();
}

bool AppDelegate::didFinishLaunching(Application& app, const Json& launchOptions) {
    // Routes are registered first so any screen created later during launch can be found through
    // the router.
    addRoutes(Router::shared());
    session()->window = std::make_shared<Window>(Screen::bounds());
    // A blank root screen keeps the window valid until the login reply or the login screen
    // replaces it.
    session()->window->setRootViewController(std::make_shared<ViewController>());
    session()->allFriends.clear();

    // Both requests go out at once; their replies may arrive before or after the login's.
    onCheckVersion();
    getBannerInfo();

    UsageAnalytics::shared().startWithAppkey(appconst::kAnalyticsAppKey, 1, "");
    UsageAnalytics::shared().setAppVersion(appconst::kAppVersion);
    PushClient::shared().registerWithDelegate(weak_from_this());
    TKIM::initWithAppKey(appconst::kMessagingAppKey, std::nullopt);
    AcceptVoipViewController::install();
    CallVoipViewController::install();
    registerRemoteNotification();

    session()->window->backgroundColor = Color::whiteColor();

    // With a saved login the overlay covers the window until login() hides it in its reply.
    if (ZorvoAPIClient::checkUserLogin()) {
        HUD = std::make_shared<ProgressHUD>(session()->window);
        HUD->setCenter(session()->window->center());
        session()->window->addSubview(HUD);
        HUD->show(true);
        login();
    } else {
        showLoginScreen();
    }

    // Recorded after the root screen is chosen; MainController's viewDidLoad reads the recorded
    // type later and clears the flag.
    if (launchOptions.is_object() && launchOptions.contains(kLaunchOptionsRemoteNotificationKey)) {
        app.applicationIconBadgeNumber = 0;
        dealWithNotification(launchOptions[kLaunchOptionsRemoteNotificationKey]);
    }

    session()->window->makeKeyAndVisible();
    return true;
}

void AppDelegate::registerRemoteNotification() {
    Application::shared().registerForRemoteNotifications(NotificationBadge | NotificationSound | NotificationAlert);
}

void AppDelegate::onCheckVersion() {
    ServerRequests::send(op::CHECKVERSION{.versionCode = appconst::kVersionCode, .clientType = appconst::kClientType},
                         whileAlive(weak_from_this(), [](AppDelegate& self, const ResultOf<op::CHECKVERSION>& reply) {
                             if (!reply.succeeded()) return;
                             self.versionResult = reply.model();
                             // "Y" in coerce marks a forced update: allowLater is false, so the
                             // alert has no "以后再说" button. This alert gets tag 0; didBecomeActive
                             // shows the forced one again.
                             self.showUpdateAlert(self.versionResult->coerce != "Y", 0);
                         }));
}

void AppDelegate::getBannerInfo() {
    ServerRequests::send(op::FINDMERCHANTBANNERS{},
                         whileAlive(weak_from_this(), [](AppDelegate&, const ResultOf<op::FINDMERCHANTBANNERS>& reply) {
                             // Only a network failure is skipped; a reply with no banners sets an
                             // empty list rather than keeping the old one.
                             if (reply.networkFailure()) return;
                             const auto& result = reply.model();
                             session()->all_Banners = result->banners.value_or(std::vector<std::shared_ptr<Banner>>{});
                         }));
}

void AppDelegate::login() {
    auto& defaults = UserDefaults::standard();
    std::string phone = defaults.stringForKey("qdm_p_autouserPhone").value_or("");
    // The saved password goes out as its MD5 digest, and on success the digest, not the plain
    // text, is kept in the session.
    std::string digest = CustomMethod::sharedMethod().md5(defaults.stringForKey("qdm_p_autouserPsw").value_or(""));
    sendParentLogin(phone, digest,
                    whileAlive(weak_from_this(), [phone, digest](AppDelegate& self, const ServerReply& reply,
                                                                 const std::shared_ptr<LogInResult>& result) {
                        // The overlay is hidden in either case; it exists only when launch found a
                        // saved login.
                        if (self.HUD) self.HUD->hide(true);
                        if (reply.succeeded()) {
                            session()->passWord = digest;
                            session()->tel = phone;
                            auto main = std::make_shared<MainController>();
                            main->setLoginResult(result);
                            // MainController becomes the window's content; its viewDidLoad reads
                            // the login result set just before.
                            session()->window->setRootViewController(main);
                        } else {
                            // A network failure shows the fixed network text; a refusal shows the
                            // server's own message.
                            const std::string text =
                                reply.networkFailure() ? RootViewController::kNetworkFailure : reply.message;
                            std::make_shared<AlertView>("", text, std::weak_ptr<AlertViewDelegate>{}, "知道了")->show();
                            self.showLoginScreen();
                        }
                    }));
}

void AppDelegate::showLoginScreen() {
    session()->window->setRootViewController(std::make_shared<LoginViewController>());
}

void AppDelegate::showUpdateAlert(bool allowLater, int tag) {
    std::optional<std::string> cancel;
    // With no cancel title the alert has only the update button, so dismissing it always opens the
    // store.
    if (allowLater) cancel = "以后再说";
    auto alert = std::make_shared<AlertView>("发现新版本", versionResult ? versionResult->desc : "", weak_from_this(),
                                             cancel, std::vector<std::string>{"马上更新"});
    alert->tag = tag;
    alert->show();
}

void AppDelegate::alertViewDidDismiss(AlertView& alert, int index) {
    if (index != alert.cancelButtonIndex()) Application::shared().openURL(appconst::kAppStoreURL);
}

void AppDelegate::dealWithNotification(const Json& payload) {
    std::string type = jString(payload, "requestType");
    // A payload without requestType leaves the session untouched, so the previous type and target
    // stay.
    if (type.empty()) return;
    session()->isLaunchedByNotification = true;
    session()->notificationRequestType = type;
    // A parameter the payload lacks is recorded as the empty text.
    if (type == "FINDMYCLASSPOST")
        session()->notificationTarget = handoff::ClassPost{.classCode = jString(payload, "classCode")};
    else if (type == "FINDPAYPROJECTDETAILS")
        session()->notificationTarget = handoff::FeeProject{.proCode = jString(payload, "proCode")};
    else if (type == "FINDLEAVEDETAIL")
        session()->notificationTarget =
            handoff::Leave{.stuCode = jString(payload, "stuCode"), .leaveCode = jString(payload, "leaveCode")};
    else
        session()->notificationTarget = std::monostate{};
}

// The same device token goes to both the chat kit and the push client.
void AppDelegate::didRegisterForRemoteNotifications(Application&, const std::string& deviceToken) {
    TKIM::sharedTKIM()->setDeviceToken(deviceToken);
    PushClient::shared().bindDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(Application&, const std::string&) {}

void AppDelegate::didReceiveRemoteNotification(Application& app, const Json& payload,
                                               std::function<void()> completion) {
    app.applicationIconBadgeNumber = 0;
    // Reports the open with the payload's "_id_", the empty text when it is absent.
    PushClient::shared().reportOpened(jString(payload, "_id_"));
    dealWithNotification(payload);
    // Follows the type recorded just above: "NEWPARENTING" posts NotificationDiscover, which
    // MainController answers by selecting tab 2; any other type posts NotificationHome. With no
    // requestType in the payload, the type left from an earlier notification decides.
    NotificationCenter::defaultCenter().post(
        session()->notificationRequestType == "NEWPARENTING" ? "NotificationDiscover" : "NotificationHome");
    // The completion runs last, after the session is updated and the notification posted.
    if (completion) completion();
}

void AppDelegate::didReceiveRemoteNotificationWithoutCompletion(Application& app, const Json& payload) {
    app.applicationIconBadgeNumber = 0;
    PushClient::shared().reportOpened(jString(payload, "_id_"));
}

void AppDelegate::willResignActive(Application& app) {
    app.applicationIconBadgeNumber = 0;
}

void AppDelegate::didEnterBackground(Application& app) {
    // Going to the background puts the chat's total unread count on the icon; becoming inactive or
    // receiving a notification sets it back to 0.
    app.applicationIconBadgeNumber = static_cast<int>(TKIM::sharedTKIM()->getTotalUnreadCount());
}

void AppDelegate::willEnterForeground(Application&) {}

void AppDelegate::didBecomeActive(Application&) {
    // Posts NotificationNewmsg only when chat messages are unread, and repeats a forced update
    // alert on every activation.
    if (TKIM::sharedTKIM()->getTotalUnreadCount() > 0) NotificationCenter::defaultCenter().post("NotificationNewmsg");
    if (versionResult && versionResult->coerce == "Y") showUpdateAlert(false, kUpdateAlertTag);
}

void AppDelegate::willTerminate(Application&) {
    // Messaging first: its threads write the store and report to the
    // screens, so they end before the process takes anything down. A
    // connect still unanswered hears that it did not connect.
    MessagingSession::shared()->shutdown();
    TKIM::sharedTKIM()->shutdown();
}

bool AppDelegate::checkNetWorkIsOk() {
    auto flags = NetworkReachability::flags("0.0.0.0");
    if (!flags) return false;
    bool reachable = (*flags & ReachabilityFlag::Reachable) != 0;
    bool needsConnection = (*flags & ReachabilityFlag::ConnectionRequired) != 0;
    // Reachable only once a connection is set up (ConnectionRequired) also counts as offline.
    return reachable && !needsConnection;
}

void AppDelegate::setAlias(const std::string& alias) {
    PushClient::shared().setAlias(alias);
}

void AppDelegate::setTags(const std::vector<std::string>& tags) {
    // One subscribe call per tag, in the given order.
    for (auto& tag : tags) PushClient::shared().subscribeTag(tag);
}

void AppDelegate::unTags(const std::vector<std::string>& tags) {
    for (auto& tag : tags) PushClient::shared().unsubscribeTag(tag);
}

void AppDelegate::pushRequestSucceeded(const std::string&, const Json& data) {
    // Replies that are not objects or lack "regid" are ignored.
    if (!data.is_object() || !data.contains("regid")) return;
    std::string id = jString(data, "regid");
    // The push client answers on its own thread; the signed-in state belongs to the main thread.
    postToMain(whileAlive(weak_from_this(), [id](AppDelegate&) { session()->regid = id; }));
}

void AppDelegate::pushRequestFailed(const std::string& operation, const std::string& error, const Json&) {
    // Failures are only logged; nothing is retried.
    platform::log("push request failed: " + operation + ": " + error);
}
