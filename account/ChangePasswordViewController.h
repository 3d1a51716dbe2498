// The change-password screen of the signed-in parent: old password, new
// password and its repeat; "修改" sends "UPDATEPASSWORD" (passwords as
// upper-case MD5). The reply is judged by "RETURN_MSG": "操作成功" shows
// "密码修改成功" and goes back 1 s later; any other message shows that
// message; the overlay then hides after 0.75 s. A network failure shows
// "网络连接失败".
//
// A successful change also replaces the saved passwords of the same phone
// (the automatic-login password, the remembered password when the login
// screen remembers one) and the signed-in password digest, so the next
// start and the next re-login use the new password.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/UI.h"

class ChangePasswordViewController : public RootViewController, public platform::AlertViewDelegate {
public:
    // Made by the route table for the parent of the context's login reply.
    static std::shared_ptr<ChangePasswordViewController> withRoute(const RouteContext& context);

    std::string mobilePhone;
    void setMobilePhone(const std::string& phone) { mobilePhone = phone; }

    std::shared_ptr<platform::TextField> oldTextField, newTextField, againTextField;

    void viewDidLoad() override;
    void changePassword();
    // Sends "UPDATEPASSWORD" with the phone and the two digests.
    void requestWithMobilePhone(const std::string& phone, const std::string& oldPassword,
                                const std::string& newPassword);
    void back();
    // A touch on the view outside the fields.
    void touchesBegan();

private:
    void alert(const std::string& message);
    void finish(const std::string& text);
    void saveNewPassword(const std::string& plain, const std::string& digest);
    std::string pendingPassword_;
};
