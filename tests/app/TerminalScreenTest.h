// The terminal front end over screens of a test's own: a window whose root
// is a navigation stack, and the front end printing into out_.
#pragma once

#include <memory>
#include <sstream>

#include "app/TerminalFrontEnd.h"
#include "platform/ui/UI.h"
#include "support/ScreenDriver.h"

class TerminalScreenTest : public testsupport::ScreenTest {
protected:
    // Shows `root` in a navigation stack in a new window, with `above`, when
    // given, pushed over it at once; the loop runs.
    void showInNavigation(std::shared_ptr<platform::ViewController> root,
                          std::shared_ptr<platform::ViewController> above = nullptr) {
        window_ = makeWindow();
        nav_ = std::make_shared<platform::NavigationController>(std::move(root));
        window_->setRootViewController(nav_);
        if (above) nav_->pushViewController(above, false);
        ui.run();
    }

    std::ostringstream out_;
    TerminalFrontEnd fe_{out_};
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::NavigationController> nav_;
};
