/*
 * Builds the change-password form, checks that the new password was typed twice alike, and sends
 * UPDATEPASSWORD with digests of the old and new passwords. The plain new password is parked in
 * pendingPassword_ before the request and copied into the reply handler. On success the handler
 * writes it into the saved login settings through saveNewPassword, shows a message and goes back
 * one second later.
 */
#include "account/ChangePasswordViewController.h"

#include "account/AccountOperations.h"
#include "account/detail/PasswordForm.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

using namespace platform;

void ChangePasswordViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto self = this->self<ChangePasswordViewController>();
    auto root = view();
    title = "修改密码";
    root->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("#F5F5F5");

    auto form = shelldetail::makePasswordForm(root, {"原密码", "新密码", "确认密码"},
                                              {"请输入原密码", "请输入新密码", "请再次输入新密码"});
    oldTextField = form.fields[0];
    newTextField = form.fields[1];
    againTextField = form.fields[2];
    for (auto& field : form.fields) field->secureTextEntry = true;

    auto button = shelldetail::makeImageButton(Rect(10, 250, root->bounds().width() - 20, 44), "修改", 16);
    button->addTarget(self, &ChangePasswordViewController::changePassword, TouchUpInside);
    root->addSubview(button);

    makeHUD("", root);
    HUD->setCenter(root->center());
}

void ChangePasswordViewController::alert(const std::string& message) {
    std::make_shared<AlertView>("", message, self<ChangePasswordViewController>(), "确定")->show();
}

void ChangePasswordViewController::changePassword() {
    const std::string& fresh = newTextField->text;
    const std::string& again = againTextField->text;
    if (fresh.empty()) alert("密码不能为空");
    if (fresh != again) alert("两次密码不一致");
    // The request goes out only when both entries match and are not empty; the two checks above
    // only raise alerts.
    if (fresh == again && !fresh.empty()) {
        auto& md5 = CustomMethod::sharedMethod();
        // Kept in plain text because saveNewPassword stores the saved login passwords unhashed,
        // while the server and the session get the digest.
        pendingPassword_ = fresh;
        requestWithMobilePhone(mobilePhone, md5.md5(oldTextField->text), md5.md5(fresh));
    }
}

void ChangePasswordViewController::requestWithMobilePhone(const std::string& phone, const std::string& oldPassword,
                                                          const std::string& newPassword) {
    showProgress("正在提交数据...");

    // Copied now, so the handler saves the password of this request even if another press changes
    // pendingPassword_ before the reply.
    std::string plain = pendingPassword_;
    ServerRequests::send(op::UPDATEPASSWORD{.versionCode = "5",
                                            .mobilePhone = phone,
                                            .oldPassword = oldPassword,
                                            .newPassword = newPassword,
                                            .parentCode = SignedInSession::shared()->parentCode()},
                         guarded<ChangePasswordViewController>(
                             [plain, newPassword](ChangePasswordViewController& self, const ServerReply& reply) {
                                 if (reply.networkFailure()) return self.finish(kNetworkFailure);
                                 // Only a successful reply touches the saved credentials: first
                                 // saveNewPassword, then the message, then a pop scheduled 1.0 s
                                 // later through callAfter.
                                 if (reply.succeeded()) {
                                     self.saveNewPassword(plain, newPassword);
                                     self.finish("密码修改成功");
                                     callAfter(1.0, self.guarded(&ChangePasswordViewController::back));
                                 } else {
                                     // "原密码错误" and every other refusal show the server's own text.
                                     self.finish(reply.message);
                                 }
                             }));
}

void ChangePasswordViewController::finish(const std::string& text) {
    showMessage(text, 0.75);
}

// Rewrites a saved password only where it belongs to this phone: samePhone accepts a non-empty
// saved phone equal to mobilePhone or to the session's tel. The automatic-login password is
// replaced only if one is already stored, and the remembered one only while isRemember is set. For
// example, with userPhone equal to tel but isRemember false, userPsw stays. The session keeps the
// digest, not the plain text.
void ChangePasswordViewController::saveNewPassword(const std::string& plain, const std::string& digest) {
    auto& defaults = UserDefaults::standard();
    auto app = SignedInSession::shared();
    auto samePhone = [&](const std::optional<std::string>& saved) {
        return saved && !saved->empty() && (*saved == mobilePhone || *saved == app->tel);
    };
    if (samePhone(defaults.stringForKey("qdm_p_autouserPhone")) && defaults.stringForKey("qdm_p_autouserPsw"))
        defaults.setString("qdm_p_autouserPsw", plain);
    if (defaults.boolForKey("isRemember") && samePhone(defaults.stringForKey("userPhone")))
        defaults.setString("userPsw", plain);
    defaults.synchronize();
    app->passWord = digest;
}

void ChangePasswordViewController::back() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void ChangePasswordViewController::touchesBegan() {
    oldTextField->resignFirstResponder();
    newTextField->resignFirstResponder();
    againTextField->resignFirstResponder();
}

// mobilePhone stays empty unless the context's login reply carries a result with a parent; each
// link is checked before it is read.
std::shared_ptr<ChangePasswordViewController> ChangePasswordViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<ChangePasswordViewController>();
    if (context.loginResult && context.loginResult->result && context.loginResult->result->parent)
        screen->mobilePhone = context.loginResult->result->parent->mobilePhone;
    return screen;
}
