/*
 * Collects a nickname and password for the phone in telphoneNum, registers it with MEMBERREGISTER,
 * then signs in with the same credentials. finishRegisterAction sends the registration and, on
 * success, calls login. login sends the parent login and stores the reply. It then makes the main
 * screen the window's root and sends the client id.
 */
#include "account/FinishRegisterViewController.h"

#include "account/AccountOperations.h"
#include "account/detail/AccountSupport.h"
#include "common/AppConstants.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/Router.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"

using namespace platform;

void FinishRegisterViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    initUI();
}

void FinishRegisterViewController::initUI() {
    auto root = view();
    double W = root->bounds().width();
    account::setUpFormScreen(*this, "填写个人资料", &FinishRegisterViewController::back);

    auto delegate = self<FinishRegisterViewController>();
    nameField = account::addBoxedField(root, Rect(15, 20, W - 30, 40), "请输入昵称", KeyboardType::Default);
    nameField->delegate = delegate;
    // The password shows as typed.
    passWordField = account::addBoxedField(root, Rect(15, 80, W - 30, 40), "请输入密码", KeyboardType::Default);
    passWordField->delegate = delegate;

    auto done = account::addWideButton(root, Rect(15, 145, W - 30, 44), "完成");
    done->addTarget(delegate, &FinishRegisterViewController::finishRegisterAction, TouchUpInside);

    makeHUD("", root);
}

void FinishRegisterViewController::finishRegisterAction() {
    // Closes the keyboard before the HUD shows. The password is sent as the CustomMethod digest
    // and the nickname as typed.
    touchesBegan();
    HUD->labelText = "正在提交数据";
    HUD->show(true);
    ServerRequests::send(
        op::MEMBERREGISTER{.memberName = nameField->text,
                           .mobilePhone = telphoneNum,
                           .password = CustomMethod::sharedMethod().md5(passWordField->text),
                           .clientType = appconst::kClientType},
        guarded<FinishRegisterViewController>([](FinishRegisterViewController& screen, const ServerReply& reply) {
            if (reply.networkFailure()) return screen.showMessage(kNetworkFailure, 1.0);
            // A refusal shows reply.message for a second and stops. Only success goes on to login,
            // which reads the fields again.
            if (!reply.succeeded()) return screen.showMessage(reply.message, 1.0);
            screen.hideProgress();
            screen.login();
        }));
}

void FinishRegisterViewController::login() {
    // Re-reads the password field here, so the login uses whatever the field holds when
    // registration succeeds.
    passWord = passWordField->text;
    showProgress("正在登录...");
    std::string digest = CustomMethod::sharedMethod().md5(passWord);
    // The phone and password this login was sent with.
    std::string phone = telphoneNum, password = passWord;
    sendParentLogin(phone, digest,
                    guarded<FinishRegisterViewController>(
                        [phone, password, digest](FinishRegisterViewController& screen, const ServerReply& reply,
                                                  const std::shared_ptr<LogInResult>& login) {
                            if (reply.networkFailure()) return screen.showMessage(kNetworkFailure);
                            // Stored before the success check, so a refused login still leaves its
                            // reply in loginResult.
                            screen.loginResult = login;
                            if (!reply.succeeded()) return screen.showMessage(reply.message, 1.0);
                            // Only a successful login is remembered, with the phone, the plain
                            // password and the digest. The routed MainController, given this login
                            // result, then becomes the window's root when both the window and the
                            // screen exist.
                            rememberSignedInParent(phone, password, digest);
                            screen.hideProgress();
                            RouteContext context;
                            context.loginResult = screen.loginResult;
                            auto main = Router::shared().screenFor(route::MainController, context);
                            if (auto* window = account::windowOf(screen); window && main)
                                window->setRootViewController(main);
                            // Runs after the root swap and sends the client id with the stored
                            // login result.
                            screen.updateClinentId();
                        }));
}

void FinishRegisterViewController::updateClinentId() {
    account::sendClientId(loginResult);
}

void FinishRegisterViewController::back() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void FinishRegisterViewController::touchesBegan() {
    nameField->resignFirstResponder();
    passWordField->resignFirstResponder();
}

bool FinishRegisterViewController::textFieldShouldReturn(TextField&) {
    touchesBegan();
    return true;
}
