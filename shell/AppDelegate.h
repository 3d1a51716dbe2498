// The application delegate: the one object that answers the system's
// application events. The signed-in state every screen reads lives in
// SignedInSession (common/); the delegate fills it.
//
// Start-up (didFinishLaunching), in order: the window with a placeholder
// root screen, an empty list of messaging users, the version check and the
// banner request (both go out at once), usage analytics, the push client,
// the chat kit, the remote-notification registration, a white window, then
// the automatic login (saved phone and password, no logout) under an
// overlay or the login screen, the hand-off of a notification that launched
// the application, and the window made key. The replies arrive in any order.
//
// The automatic login counts as a success only when the reply carries
// "RETURN_CODE" "00" and decodes to a login result; anything else shows the
// server's message and the login screen.
//
// Reach it with AppDelegate::shared(). Main thread only; the push client's
// callbacks may come on its own thread and hand the registration id to the
// main loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/services/PushClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"

class VersionResult;

class AppDelegate : public platform::ApplicationDelegate,
                    public platform::AlertViewDelegate,
                    public platform::PushClientDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    // The launch option that carries the payload of a remote notification
    // that launched the application.
    static constexpr const char* kLaunchOptionsRemoteNotificationKey = "remoteNotification";
    // The tag of the update alert shown again on activation.
    static constexpr int kUpdateAlertTag = 1000;

    // The one delegate, created on first use.
    static std::shared_ptr<AppDelegate> shared();
    // Replaces the one delegate with a fresh one and the signed-in session (tests start from an empty state).
    static void resetShared();

    // Start-up state.
    std::shared_ptr<platform::ProgressHUD> HUD;    // over the window while the automatic login runs
    std::shared_ptr<VersionResult> versionResult;  // the last "00" version reply

    // --- the system's events
    bool didFinishLaunching(platform::Application& app, const platform::Json& launchOptions) override;
    void didRegisterForRemoteNotifications(platform::Application& app, const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(platform::Application& app, const std::string& error) override;
    void didReceiveRemoteNotification(platform::Application& app, const platform::Json& payload,
                                      std::function<void()> completion) override;
    // The older variant without a completion handler: badge 0 and the opened report only.
    void didReceiveRemoteNotificationWithoutCompletion(platform::Application& app, const platform::Json& payload);
    void willResignActive(platform::Application& app) override;
    void didEnterBackground(platform::Application& app) override;
    void willEnterForeground(platform::Application& app) override;
    void didBecomeActive(platform::Application& app) override;
    void willTerminate(platform::Application& app) override;

    // --- own operations
    void registerRemoteNotification();
    // "CHECKVERSION"; a "00" reply stores `versionResult` and shows the update alert.
    void onCheckVersion();
    // "FINDMERCHANTBANNERS"; the reply's banners become `all_Banners`.
    void getBannerInfo();
    // The automatic login with the saved phone and password.
    void login();
    // Records a pushed notification as the pending one.
    void dealWithNotification(const platform::Json& payload);
    // Push alias and topics, one call per tag, results unchecked.
    void setAlias(const std::string& alias);
    void setTags(const std::vector<std::string>& tags);
    void unTags(const std::vector<std::string>& tags);

    // The default route is reachable without a connection to set up first
    // (nothing calls it today).
    bool checkNetWorkIsOk();

    // Alert dismissal: any button but the cancel button opens the store page.
    void alertViewDidDismiss(platform::AlertView& alert, int index) override;
    // Push client callbacks.
    void pushRequestSucceeded(const std::string& operation, const platform::Json& data) override;
    void pushRequestFailed(const std::string& operation, const std::string& error, const platform::Json& data) override;

private:
    void showUpdateAlert(bool allowLater, int tag);
    void showLoginScreen();
};
