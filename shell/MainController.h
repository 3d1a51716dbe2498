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
#include "platform/ui/NavigationController.h"
#include "shell/DockController.h"

class LogInResult;
class Student;
class Parent;
class Teacher;

class MainController : public DockController, public platform::NavigationControllerDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<MainController> withRoute(const RouteContext& context);

    ~MainController() override;

    // The login reply; set before the screen becomes the window's root.
    std::shared_ptr<LogInResult> loginResult;
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }

    std::vector<std::shared_ptr<Student>> students;
    std::shared_ptr<Parent> parent;
    std::vector<std::shared_ptr<Teacher>> allTeachers;
    std::vector<std::shared_ptr<Parent>> allParents;
    std::vector<std::string> tags;
    std::int32_t studentCount = 0;

    void viewDidLoad() override;
    // The four screens and their stacks.
    void addSubView();
    // The four dock buttons.
    void addDockItems();
    // "NotificationDiscover": select the Discover tab.
    void receiveNotification();
    // Pops the selected tab's stack.
    void back();

    void navigationControllerWillShow(platform::NavigationController& nav,
                                      const std::shared_ptr<platform::ViewController>& screen, bool animated) override;
    void navigationControllerDidShow(platform::NavigationController& nav,
                                     const std::shared_ptr<platform::ViewController>& screen, bool animated) override;

private:
    // Selects dock button `index` as a press would.
    void selectTab(std::size_t index);
};
