// The change-password screen driven as a user would, against a real
// application server.
#include "account/ChangePasswordViewController.h"
#include "common/LogInResult.h"
#include "common/SANavigationController.h"
#include "common/SignedInSession.h"
#include "platform/UserDefaults.h"
#include "tests/account/AccountScreenTest.h"

using namespace platform;
using accounttest::ok;
using accounttest::refused;
using testsupport::PeerReply;

namespace {

class ChangePasswordViewControllerTest : public accounttest::AccountScreenTest {
protected:
    // Pushes the screen over a plain root. A stack of two then means the screen still shows, and a
    // stack of just "ViewController" means it went back. The phone set here is what the request
    // carries as mobilePhone.
    std::shared_ptr<ChangePasswordViewController> open() {
        auto root = std::make_shared<ViewController>();
        nav_ = std::make_shared<SANavigationController>(root);
        show(nav_);
        auto screen = std::make_shared<ChangePasswordViewController>();
        screen->setMobilePhone("13800000000");
        nav_->pushViewController(screen, false);
        ui.run();
        return screen;
    }
    void fill(const std::shared_ptr<ChangePasswordViewController>& s, const char* old, const char* fresh,
              const char* again) {
        s->oldTextField->text = old;
        s->newTextField->text = fresh;
        s->againTextField->text = again;
    }
    // Collects every alert that is up, in order, casting each to AlertView to read its message.
    std::vector<std::string> alerts() {
        std::vector<std::string> out;
        for (auto& a : AlertBase::showing()) out.push_back(std::dynamic_pointer_cast<AlertView>(a)->message);
        return out;
    }
    std::shared_ptr<SANavigationController> nav_;
};

TEST_F(ChangePasswordViewControllerTest, TheNewPasswordIsCheckedBeforeAnythingIsSent) {
    auto screen = open();
    EXPECT_TRUE(screen->oldTextField->secureTextEntry);
    EXPECT_EQ(screen->againTextField->placeholder, "请再次输入新密码");
    struct Case {
        const char *fresh, *again;
        std::vector<std::string> shown;
    };
    // The second case shows that an empty new password and a mismatch are both reported by one
    // tap, not just the first of them.
    const Case cases[] = {{"", "", {"密码不能为空"}},
                          {"", "abc", {"密码不能为空", "两次密码不一致"}},
                          {"abc", "abd", {"两次密码不一致"}}};
    for (const auto& c : cases) {
        // Dismissing first makes each case see only its own alerts.
        AlertBase::dismissAll();
        fill(screen, "old", c.fresh, c.again);
        ui.tap("修改");
        EXPECT_EQ(alerts(), c.shown);
    }
    EXPECT_EQ(peer_.requestCount(), 0u);
}

TEST_F(ChangePasswordViewControllerTest, ASuccessGoesBackAfterASecondAndTheNextStartUsesTheNewPassword) {
    auto& d = UserDefaults::standard();
    // Both saved logins, the automatic one and the remembered one, start as "old", so the end of
    // the test can show that each takes the new password.
    d.setString("qdm_p_autouserPhone", "13800000000");
    d.setString("qdm_p_autouserPsw", "old");
    d.setBool("isRemember", true);
    d.setString("userPhone", "13800000000");
    d.setString("userPsw", "old");
    // The session's parent code is what the request carries as parentCode.
    SignedInSession::shared()->parent = Parent::parentWithDict(platform::Json{{"parentCode", "P1"}});
    SignedInSession::shared()->tel = "13800000000";
    // A held reply keeps the request waiting at the peer, so the progress text can be read before
    // any answer comes; waitForHeld and release then let it through.
    peer_.setReply("UPDATEPASSWORD", PeerReply::json(ok(platform::Json::object())).held());
    auto screen = open();
    fill(screen, "old", "secret", "secret");
    ui.tap("修改");
    EXPECT_EQ(ui.hudText(), "正在提交数据...");
    ASSERT_TRUE(peer_.waitForHeld(1));
    peer_.release();
    ASSERT_TRUE(replied("UPDATEPASSWORD", "UPDATEPASSWORD"));
    // The passwords go as the screen's encoded texts, not as typed.
    EXPECT_EQ(
        packets("UPDATEPASSWORD"),
        std::vector<std::string>{R"({"requestType":"UPDATEPASSWORD","versionCode":"5",)"
                                 R"("mobilePhone":"13800000000","oldPassword":"149603E6C03516362A8DA23F624DB945",)"
                                 R"("newPassword":"5EBE2294ECD0E0F08EAB7690D2A6EE69","parentCode":"P1"})"});
    EXPECT_EQ(ui.hudText(), "密码修改成功");
    EXPECT_EQ(ui.hud()->mode, HUDMode::Text);
    // The success text clears after about 0.75 s while the screen is still pushed. Only some 0.25
    // s later does the screen go back, about a second in all.
    ui.advance(0.76);
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_EQ(ui.stack(*nav_).size(), 2u);
    ui.advance(0.25);
    ui.settle();
    EXPECT_EQ(ui.stack(*nav_), std::vector<std::string>{"ViewController"});

    // The saved passwords follow the change.
    EXPECT_EQ(d.stringForKey("qdm_p_autouserPsw"), "secret");
    EXPECT_EQ(d.stringForKey("userPsw"), "secret");
    // The session keeps the same text that went as newPassword, not "secret".
    EXPECT_EQ(SignedInSession::shared()->passWord, "5EF50BDFAEBA5BE9DABDC9804099A663");
}

TEST_F(ChangePasswordViewControllerTest, RefusalsShowTheServersTextAndKeepTheSavedPasswords) {
    auto& d = UserDefaults::standard();
    d.setString("qdm_p_autouserPhone", "13800000000");
    d.setString("qdm_p_autouserPsw", "old");
    struct Case {
        PeerReply reply;
        std::string shown;
    };
    const Case cases[] = {{PeerReply::json(refused("01", "原密码错误")), "原密码错误"},
                          {PeerReply::json(refused("09", "系统维护中")), "系统维护中"},
                          {PeerReply::close(), "网络连接失败"}};
    auto screen = open();
    // The peer counts every reply in the test, so each case waits for one more reply than the case
    // before.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        peer_.setReply("UPDATEPASSWORD", c.reply);
        fill(screen, "bad", "secret", "secret");
        ui.tap("修改");
        ASSERT_TRUE(replied("UPDATEPASSWORD", "UPDATEPASSWORD", ++sent));
        EXPECT_EQ(ui.hudText(), c.shown);
        // Each refusal's text clears within 0.76 s, and the screen stays pushed for another try.
        ui.advance(0.76);
        EXPECT_EQ(ui.hudText(), "");
        ui.settle();
        EXPECT_EQ(ui.stack(*nav_).size(), 2u);
    }
    // Only a success rewrites the saved password, so after three failures it is still "old".
    EXPECT_EQ(d.stringForKey("qdm_p_autouserPsw"), "old");
}

}  // namespace
