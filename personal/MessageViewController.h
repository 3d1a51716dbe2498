// The Message tab's screen. The main screen hands it the login reply and the
// dock; a "NotificationNewmsg" shows the red dot of the Message button
// (dock button 1). Main thread only.
#pragma once

#include <memory>

#include "common/RootViewController.h"

class LogInResult;
class SADock;

class MessageViewController : public RootViewController {
public:
    MessageViewController();
    ~MessageViewController() override;

    std::shared_ptr<LogInResult> logInResult;
    std::shared_ptr<SADock> dock;

    void setLogInResult(std::shared_ptr<LogInResult> result) { logInResult = std::move(result); }
    void setDock(std::shared_ptr<SADock> d) { dock = std::move(d); }

    // Shows the Message button's red dot.
    void receiveNewMessage();
};
