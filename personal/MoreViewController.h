// The Personal tab's screen. The main screen hands it the login reply and
// makes it the root of the Personal stack. Main thread only.
#pragma once

#include <memory>

#include "common/RootViewController.h"

class LogInResult;

class MoreViewController : public RootViewController {
public:
    std::shared_ptr<LogInResult> loginResult;
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }
};
