// Registration, step 2: a nickname and a password for the verified phone.
// "完成" registers the member ("MEMBERREGISTER"), then logs in
// ("PARENTLOGIN"), saves the phone and password for the automatic login,
// makes the main screen the window's root and reports the push
// registration id ("UPDATECLIENT"). "返回" goes back to step 1.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"

class LogInResult;

class FinishRegisterViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    // The verified phone, set by step 1.
    std::string telphoneNum;
    void setTelphoneNum(const std::string& phone) { telphoneNum = phone; }

    std::shared_ptr<platform::TextField> nameField;
    std::shared_ptr<platform::TextField> passWordField;
    // The password as typed, saved for the automatic login.
    std::string passWord;
    std::shared_ptr<LogInResult> loginResult;

    void viewDidLoad() override;
    void initUI();
    // "完成".
    void finishRegisterAction();
    void login();
    void updateClinentId();
    // Pops back to step 1.
    void back();
    void touchesBegan();
    bool textFieldShouldReturn(platform::TextField& field) override;
};
