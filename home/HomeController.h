// The Home tab's screen: the first tab of the main screen. The main screen
// creates it, hands it the login reply and its dock, and makes it the root
// of the Home stack. Main thread only.
#pragma once

#include <memory>

#include "shell/RootViewController.h"

class LogInResult;
class SADock;

class HomeController : public RootViewController {
public:
    // The login reply, set by the main screen before the view loads.
    std::shared_ptr<LogInResult> loginResult;
    // The main screen's tab bar.
    std::shared_ptr<SADock> dock;

    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }
    void setDock(std::shared_ptr<SADock> d) { dock = std::move(d); }
};
