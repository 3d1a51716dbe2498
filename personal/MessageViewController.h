// The Message tab: the chat kit's conversation list with its own title
// "消息", no back button, the add button opening the class contacts, and
// the red dot of the Message button in the main screen's dock (button 1):
// set from the total unread count each time the tab appears, shown by a
// "NotificationNewmsg" at any time. Main thread only.
#pragma once

#include <memory>

#include "messaging/kit/TKChatListViewController.h"

class LogInResult;
class SADock;
class SADockItem;

class MessageViewController : public TKChatListViewController {
public:
    MessageViewController();
    ~MessageViewController() override;

    std::shared_ptr<LogInResult> logInResult;
    std::shared_ptr<SADock> dock;
    std::shared_ptr<SADockItem> msgItem;

    void setLogInResult(std::shared_ptr<LogInResult> result) { logInResult = std::move(result); }
    void setDock(std::shared_ptr<SADock> d) { dock = std::move(d); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The dot follows the total unread count.
    void judge();
    // "NotificationNewmsg": shows the dot.
    void getNewMsg();
    // Opens the class contacts when the account has children.
    void rightBarButtonItemPressed() override;

private:
    // The Message button (dock button 1), taken once.
    std::shared_ptr<SADockItem> item();
};
