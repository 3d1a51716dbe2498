// The fixture of the chat kit's tests and of the application's chat screen
// tests: the object API started in a fresh home against the navigation,
// TMTP and storage peers (imtest::IMClientTest: tokens "tok-a" alice and
// "tok-b" bob), the kit facade initialised on top of it (app key "key1"),
// and a clean kit and user-interface state before and after each test; a
// window to show a screen in, the screen driver `ui`, and the kit's connect
// with a token.
//
// Main thread only, like the screens it drives.
#pragma once

#include <memory>
#include <string>

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/IMClientFixture.h"
#include "support/ScreenDriver.h"

namespace kittest {

class KitTest : public imtest::IMClientTest {
protected:
    void SetUp() override {
        IMClientTest::SetUp();
        testsupport::resetUiState();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        TKIM::initWithAppKey("key1", std::string("\x01\xab", 2));
    }
    void TearDown() override {
        window_.reset();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        testsupport::resetUiState();
        IMClientTest::TearDown();
    }
    // Connects the kit with `token` and runs the main loop until the
    // connect succeeded: the connected user's id, "" when it did not
    // succeed in time.
    std::string connectKit(const std::string& token) {
        auto user = std::make_shared<std::string>();
        TKIM::connectWithToken(
            token, [user](const std::string& u) { *user = u; }, [](std::int64_t) {});
        runUntil([&] { return !user->empty(); });
        return *user;
    }
    // A shown key window whose root is `screen` inside a navigation stack
    // of kind `Stack`, not yet laid out (the caller's next step does that).
    template <class Stack = platform::NavigationController>
    std::shared_ptr<Stack> showInWindow(std::shared_ptr<platform::ViewController> screen) {
        window_ = std::make_shared<platform::Window>();
        window_->makeKeyAndVisible();
        auto nav = std::make_shared<Stack>(std::move(screen));
        window_->setRootViewController(nav);
        return nav;
    }
    // The same, laid out and the main loop run.
    template <class Stack = platform::NavigationController>
    std::shared_ptr<Stack> show(std::shared_ptr<platform::ViewController> screen) {
        auto nav = showInWindow<Stack>(std::move(screen));
        ui.settle();
        return nav;
    }

    testsupport::ScreenDriver ui;
    std::shared_ptr<platform::Window> window_;
};

}  // namespace kittest
