/*
 * Builds the forgotten-password form and sends its two requests. viewDidLoad lays out three fields
 * from the shared password form and two image buttons. get and sure check the fields, then hand
 * off to getSecurityCode and request. Their guarded callbacks report back only through alert. The
 * sessionId stored by the code reply is read later by request, so the code must be requested
 * before the reset for the two to be linked.
 */
#include "account/ForgetViewController.h"

#include "account/AccountOperations.h"
#include "account/LoginViewController.h"
#include "account/detail/PasswordForm.h"
#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"

using namespace platform;

void ForgetViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto self = this->self<ForgetViewController>();
    auto root = view();
    title = "找回密码";
    auto backItem = BarButtonItem::withTitle("返回", BarButtonStyle::Plain);
    backItem->setAction(self, &ForgetViewController::back);
    navigationItem().leftBarButtonItem = backItem;
    root->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("#F5F5F5");

    auto form = shelldetail::makePasswordForm(root, {"手机号", "新密码", "验证码"},
                                              {"请输入手机号", "请输入新密码", "请输入验证码"});
    // The fields come back in the order of the label lists: phone, new password, SMS code.
    textField1 = form.fields[0];
    textField2 = form.fields[1];
    textField3 = form.fields[2];

    auto codeButton = shelldetail::makeImageButton(Rect(215, 93, 75, 34), "获取验证码", 14);
    codeButton->addTarget(self, &ForgetViewController::get, TouchUpInside);
    // The code button is added to the form's background, so its frame is in that view's
    // coordinates, not the root's.
    form.background->addSubview(codeButton);

    auto sureButton = shelldetail::makeImageButton(Rect(10, 158, root->bounds().width() - 20, 44), "确定", 16);
    sureButton->addTarget(self, &ForgetViewController::sure, TouchUpInside);
    root->addSubview(sureButton);
}

void ForgetViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    // The bar carries the "返回" item, so it is shown each time the screen appears, whatever an
    // earlier screen left it as.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false);
}

void ForgetViewController::alert(const std::string& message) {
    std::make_shared<AlertView>("", message, self<ForgetViewController>(), "确定")->show();
}

void ForgetViewController::get() {
    if (textField1->text.empty()) {
        alert("手机号不能为空");
        return;
    }
    getSecurityCode();
}

void ForgetViewController::getSecurityCode() {
    ServerRequests::send(
        op::SENDSECURITYCODE{.mobilePhone = textField1->text, .parentCode = absent},
        guarded<ForgetViewController>([](ForgetViewController& self, const ResultOf<op::SENDSECURITYCODE>& reply) {
            // A network failure returns before the model is read, so sessionId keeps its previous
            // value.
            if (reply.networkFailure()) return self.alert(kNetworkFailure);
            // The sessionId is stored whenever the reply carries a model, even on a refusal. The
            // reset reuses whatever was stored last.
            if (reply.model()) self.sessionId = *reply.model();
            if (!reply.succeeded()) self.alert(reply.message);
        }));
}

void ForgetViewController::sure() {
    // Checks run in field order, so with all three fields empty only the phone alert shows.
    if (textField1->text.empty()) return alert("手机号不能为空");
    if (textField2->text.empty()) return alert("新密码不能为空");
    if (textField3->text.empty()) return alert("验证码不能为空");
    request();
}

void ForgetViewController::request() {
    // Only the MD5 digest of the new password is sent.
    ServerRequests::send(op::FINDPASSWORD{.mobilePhone = textField1->text,
                                          .newPassword = CustomMethod::sharedMethod().md5(textField2->text),
                                          .sessionId = sessionId,
                                          .verifyCode = textField3->text,
                                          .parentCode = absent},
                         guarded<ForgetViewController>([](ForgetViewController& self, const ServerReply& reply) {
                             if (reply.networkFailure()) return self.alert(kNetworkFailure);
                             // Success only shows an alert; the screen stays until "返回".
                             self.alert(reply.succeeded() ? "密码修改成功" : reply.message);
                         }));
}

void ForgetViewController::back() {
    SignedInSession::shared()->window->setRootViewController(std::make_shared<LoginViewController>());
}
