// Registration, step 1: the parent's mobile number is verified with an SMS
// code. "获取验证码" asks the server to send a code ("SENDSECURITYCODECHECK")
// and counts 60 s down on its own title before it can be pressed again;
// "下一步" checks the typed code ("CHECKVERIFYCODE") and pushes step 2
// (FinishRegisterViewController). No screen of the application opens
// registration; it is the root of its own navigation stack when shown.
//
// The countdown runs on a background timer that follows the process clock;
// its ticks change the button only through the main loop. Everything else
// is main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/RootViewController.h"
#include "platform/BackgroundTimer.h"
#include "platform/ui/UI.h"

class RegisterViewController : public RootViewController,
                               public platform::TextFieldDelegate,
                               public platform::AlertViewDelegate {
public:
    static constexpr int kCountdownSeconds = 60;

    ~RegisterViewController() override;

    std::shared_ptr<platform::TextField> telField;
    std::shared_ptr<platform::TextField> yanZhengMa_field;
    std::shared_ptr<platform::Button> yanzhengBtn;
    // The id of the last code request, from its reply; none when that reply
    // carried none.
    std::optional<std::string> sessionId;
    std::shared_ptr<platform::BackgroundTimer> _timer;

    void viewDidLoad() override;
    void initUI();
    // "获取验证码".
    void yanzhengmaAction();
    // Starts the 60 s countdown on the code button.
    void getYanZhengMaCountDown();
    // Sends "SENDSECURITYCODECHECK" for the typed phone.
    void getSecurityCode();
    // "下一步".
    void nextStepAction();
    // "返回": a new login screen becomes the window's root.
    void back();
    // A touch on the screen: both fields give up the keyboard.
    void touchesBegan();
    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    // Stops a running countdown and frees the code button.
    void stopCountDown();
    void countDownTick(unsigned generation, int seconds);
    void countDownEnded(unsigned generation);
    void resignFields();

    // Which countdown the main loop still listens to; bumped whenever one
    // starts or is stopped, so ticks already posted by an old timer are dropped.
    unsigned countdownGeneration_ = 0;
};
