// The forgotten-password screen: sets a new password with an SMS code
// without being signed in. "获取验证码" sends "SENDSECURITYCODE" (the reply's
// "sessionId" is kept for the reset); "确定" checks the three fields and
// sends "FINDPASSWORD". Every field of both requests goes out; a value not
// known yet (no code requested) is the empty text. "parentCode" is always
// the empty text: whoever is at this screen is not signed in, and the code a
// parent signed in earlier in this run (and since logged out) is not theirs. Refusals show the server's message and
// network failures "网络连接失败", in alerts without title and with the button "确定". "返回" makes a new login screen
// the window's root. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"

class ForgetViewController : public RootViewController, public platform::AlertViewDelegate {
public:
    std::shared_ptr<platform::TextField> textField1;  // phone
    std::shared_ptr<platform::TextField> textField2;  // new password
    std::shared_ptr<platform::TextField> textField3;  // SMS code
    std::string sessionId;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void get();
    void getSecurityCode();
    void sure();
    void request();
    void back();

private:
    void alert(const std::string& message);
};
