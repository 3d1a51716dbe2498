// Windows and the application object.
//
// A window is the root of a view tree; its root screen's view fills it. The
// key window is the one the test driver reads. A window is shown by
// makeKeyAndVisible() or setHidden(false); only views in a shown window
// make their screens appear. Windows have levels (normal 0, status bar 1000,
// alert 2000; the floating button uses its own).
//
// The application object (Application::shared()) holds the application
// delegate and the process-wide state a user sees: badge, status bar, opened
// URLs, the remote-notification registration, launch options, and the
// active/background state. Its deliver…/enter… operations are how the
// application's entry point (and tests) hand it the system's events.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/JsonFwd.h"
#include "platform/ui/View.h"

namespace platform {

class ViewController;

class Window : public View {
public:
    explicit Window(Rect frame);
    Window();
    ~Window() override;

    double windowLevel = 0;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Replaces the root screen (the old one's view leaves, the new one's fills the window).
    void setRootViewController(std::shared_ptr<ViewController> screen);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    bool isShown() const { return shown_; }
    void setHidden(bool hidden);
    // The root screen's view fills the window.
    void layoutSubviews() override;

private:
    std::shared_ptr<ViewController> root_;
    bool shown_ = false;
};

// Posted by Application::enterBackground() / enterForeground() after the
// delegate has heard the event, for objects that are not the delegate.
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";

enum class StatusBarStyle { Default = 0, LightContent = 1, BlackOpaque = 2 };
enum class ApplicationState { Active, Inactive, Background };
enum RemoteNotificationType : unsigned { NotificationBadge = 1, NotificationSound = 2, NotificationAlert = 4 };

class Application;

// The application's delegate: the system's events. Empty by default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&, const Json& launchOptions) { return true; }
    virtual void didRegisterForRemoteNotifications(Application&, const std::string& deviceToken) {}
    virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& error) {}
    // A remote notification while running; call `completion` when done.
    virtual void didReceiveRemoteNotification(Application&, const Json& payload, std::function<void()> completion) {
        if (completion) completion();
    }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
};

class Application {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate;
    int applicationIconBadgeNumber = 0;
    StatusBarStyle statusBarStyle = StatusBarStyle::Default;
    bool statusBarHidden = false;
    bool idleTimerDisabled = false;
    // The options of the last launch (an empty object before any).
    const Json& launchOptions() const;
    ApplicationState state = ApplicationState::Inactive;

    void setStatusBarStyle(StatusBarStyle style, bool animated) { statusBarStyle = style; }

    // Opens a URL in another application (recorded); false for schemes this
    // device cannot open (every scheme opens unless a test says otherwise).
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    void setCanOpenScheme(const std::string& scheme, bool can);
    const std::vector<std::string>& openedURLs() const { return opened_; }

    // Remote notifications: the types asked for (0 before any request).
    void registerForRemoteNotifications(unsigned types);
    unsigned registeredNotificationTypes() const { return notificationTypes_; }
    int registrationRequests() const { return registrations_; }

    // Windows that exist, and the key window.
    std::vector<Window*> windows() const { return windows_; }
    Window* keyWindow() const { return key_; }

    // --- the system's events
    bool launch(std::shared_ptr<ApplicationDelegate> appDelegate);
    bool launch(std::shared_ptr<ApplicationDelegate> appDelegate, const Json& options);
    void deliverDeviceToken(const std::string& token);
    void deliverRegistrationFailure(const std::string& error);
    void deliverRemoteNotification(const Json& payload, std::function<void()> completion = {});
    void enterBackground();
    void enterForeground();
    void terminate();
    // Every screen in every window hears didReceiveMemoryWarning.
    void sendMemoryWarning();

    // Back to a fresh process state (tests).
    void reset();

private:
    std::shared_ptr<Json> launchOptions_;
    friend class Window;
    Application() = default;
    std::vector<Window*> windows_;
    Window* key_ = nullptr;
    std::vector<std::string> opened_;
    std::vector<std::pair<std::string, bool>> schemes_;
    unsigned notificationTypes_ = 0;
    int registrations_ = 0;
};

}  // namespace platform
