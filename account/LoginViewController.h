// The login screen: a parent signs in with a mobile number and a password.
// It is the window's root whenever nobody is signed in and is never placed
// in a navigation stack; the help page and the forgotten-password screen it
// opens each become the window's root inside a new navigation stack.
//
// Pressing "登录" first stores the remember switch with the typed phone and
// password (or empty texts), then sends "PARENTLOGIN". A reply whose
// "RETURN_MSG" is "操作成功" saves the automatic-login keys, fills the
// signed-in phone and password digest, makes a new main screen the window's
// root and sends "UPDATECLIENT" with the push registration id (the empty
// text while the push client has not answered). A refusal shows the
// server's message for 1 s, a network failure "网络连接失败" for 0.75 s.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/UI.h"

class LogInResult;

class LoginViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<LoginViewController> withRoute(const RouteContext& context);

    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<platform::TextField> telField, passWordField;
    std::string telPhone, passWord;
    bool click = false;
    std::shared_ptr<platform::ImageView> titleView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::ImageView> topView;
    std::shared_ptr<platform::Label> styleLabel;
    std::shared_ptr<platform::ImageView> userBackView, passwordBackView;
    std::shared_ptr<platform::ImageView> userIconView, passwordIconView;
    std::shared_ptr<platform::Button> loginBtn, rememberBtn, forgetBtn;
    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> rememberLabel;

    void viewDidLoad() override;
    void pressLogInBtn();
    void rememberPassword();
    void forgotPassword();
    // Makes registration the window's root (no control on this screen calls it).
    void registerUser();
    void helpBtnAction();
    void updateClinentId();

    // Keyboard handling: editing slides the view up by 70 points, the return
    // key and a touch outside the fields slide it back.
    bool textFieldShouldBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    // A touch on the view outside the fields.
    void touchesBegan();

private:
    void slideView(double y);
};
