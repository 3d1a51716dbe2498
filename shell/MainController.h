// The main screen after login: four tabs (Home, Message, Discover, Personal),
// each its own navigation stack, above the dock. While a tab shows a pushed
// screen the dock travels inside that tab's root screen (so it leaves with
// it) and the stack covers the whole screen; back at the root, the dock
// returns to the bottom of the main screen. A "NotificationDiscover" (or a
// pending "NEWPARENTING" notification at loading) selects the Discover tab.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/Router.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/ui/NavigationController.h"
#include "shell/DockController.h"

class LogInResult;
class Student;
class Parent;

// Messaging: at load the screen starts the signed-in parent's messaging
// session (common/MessagingSession.h: the connection, the contacts chain,
// the kit's providers) and sets the push alias and tags. After each connect
// it is the kit's receive delegate (badge and the Message button's dot) and
// installs the kit's portrait-tap handler (openProfileOfPortrait).
class MainController : public DockController,
                       public platform::NavigationControllerDelegate,
                       public TKIMReceiveMessageDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<MainController> withRoute(const RouteContext& context);
    // The user-defaults key of the push tags last subscribed.
    static constexpr const char* kSavedPushTagsKey = "qdm_p_pushTags";

    ~MainController() override;

    // The login reply; set before the screen becomes the window's root.
    std::shared_ptr<LogInResult> loginResult;
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }

    std::vector<std::shared_ptr<Student>> students;
    std::shared_ptr<Parent> parent;
    std::vector<std::string> tags;

    void viewDidLoad() override;
    // The four screens and their stacks.
    void addSubView();
    // The four dock buttons.
    void addDockItems();
    // "NotificationDiscover": select the Discover tab.
    void receiveNotification();
    // Pops the selected tab's stack.
    void back();

    // ---- messaging and push
    // Alias (the parent's code) and tags (school, class, school type and
    // city codes of every child, then "PAR").
    void setPushAliasAndTags();
    void didReceivedMessage(std::shared_ptr<TKMessage> message, std::int32_t left) override;
    // A portrait tapped in a chat or its settings: the person's profile
    // ("UserInfoController" with the user's id, name and portrait address),
    // presented from `screen` in a navigation stack of its own.
    static void openProfileOfPortrait(std::shared_ptr<platform::ViewController> screen,
                                      std::shared_ptr<TKUserInfo> user);

    void navigationControllerWillShow(platform::NavigationController& nav,
                                      const std::shared_ptr<platform::ViewController>& screen, bool animated) override;
    void navigationControllerDidShow(platform::NavigationController& nav,
                                     const std::shared_ptr<platform::ViewController>& screen, bool animated) override;

private:
    // Selects dock button `index` as a press would.
    void selectTab(std::size_t index);
    void showUnreadMark(bool shown);
};
