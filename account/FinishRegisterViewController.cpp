#include "account/FinishRegisterViewController.h"

#include "account/detail/AccountSupport.h"
#include "common/AppConstants.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/Router.h"
#include "common/ServerOperations.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "platform/Json.h"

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

    HUD = account::makeHUD(root);
}

void FinishRegisterViewController::finishRegisterAction() {
    touchesBegan();
    HUD->labelText = "正在提交数据";
    HUD->show(true);
    std::string packet = op::MEMBERREGISTER.packet(
        {nameField->text, telphoneNum, CustomMethod::sharedMethod().md5(passWordField->text), appconst::kClientType});
    std::weak_ptr<FinishRegisterViewController> weak = self<FinishRegisterViewController>();
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(
        [weak](const Json& reply) {
            auto screen = weak.lock();
            if (!screen) return;
            if (!op::MEMBERREGISTER.succeeded(reply)) {
                account::showText(*screen->HUD, jString(reply, "RETURN_MSG"), 1.0);
                return;
            }
            screen->HUD->hide(true);
            screen->login();
        },
        [weak](const std::shared_ptr<ZorvoAPIResult>&) {
            if (auto screen = weak.lock()) account::showText(*screen->HUD, account::kNetworkFailure, 1.0);
        },
        "MEMBERREGISTER", packet);
}

void FinishRegisterViewController::login() {
    passWord = passWordField->text;
    account::showWaiting(*HUD, "正在登录...");
    std::string digest = CustomMethod::sharedMethod().md5(passWord);
    // The phone and password this login was sent with.
    std::string phone = telphoneNum, password = passWord;
    std::weak_ptr<FinishRegisterViewController> weak = self<FinishRegisterViewController>();
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(
        [weak, phone, password, digest](const Json& reply) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->loginResult = LogInResult::loginResultWithDict(reply);
            if (!op::PARENTLOGIN.succeeded(reply)) {
                account::showText(*screen->HUD, screen->loginResult->returnMsg, 1.0);
                return;
            }
            rememberSignedInParent(phone, password, digest);
            screen->HUD->hide(true);
            RouteContext context;
            context.loginResult = screen->loginResult;
            auto main = Router::shared().screenFor(route::MainController, context);
            if (auto* window = account::windowOf(*screen); window && main) window->setRootViewController(main);
            screen->updateClinentId();
        },
        [weak](const std::shared_ptr<ZorvoAPIResult>&) {
            if (auto screen = weak.lock())
                account::showText(*screen->HUD, account::kNetworkFailure, account::kFailureSeconds);
        },
        parentLoginPacket(phone, digest));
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
