// The forgotten-password screen driven as a user would, against a real
// application server.
#include "account/ForgetViewController.h"
#include "account/LoginViewController.h"
#include "common/LogInResult.h"
#include "common/SANavigationController.h"
#include "common/SignedInSession.h"
#include "tests/account/AccountScreenTest.h"

using namespace platform;
using accounttest::ok;
using accounttest::refused;
using testsupport::PeerReply;

namespace {

// Fixture for the forgotten-password screen. peer_ answers each request type with whatever reply a
// test set for it, and its packets are read back to check what the screen sent.
class ForgetViewControllerTest : public accounttest::AccountScreenTest {
protected:
    // Wraps the new screen in an SANavigationController before showing it, so the root is a
    // navigation controller for the stack and back-button checks. The screen itself is returned so
    // tests can reach its fields.
    std::shared_ptr<ForgetViewController> open() {
        auto screen = std::make_shared<ForgetViewController>();
        show(std::make_shared<SANavigationController>(screen));
        return screen;
    }
    // Sets the three fields directly instead of typing into them, so no editing callbacks run. An
    // empty string leaves that field blank.
    void fill(const std::shared_ptr<ForgetViewController>& s, const char* phone, const char* password,
              const char* code) {
        s->textField1->text = phone;
        s->textField2->text = password;
        s->textField3->text = code;
    }
    // The alert showing: its message; pressing "确定" closes it.
    std::string takeAlert() {
        // Returns "(no alert)" instead of failing when nothing is up, so the mismatch shows in the
        // caller's EXPECT_EQ. It also checks that the alert has an empty title and exactly one
        // button, and presses that button so the next case starts with no alert.
        auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
        if (!alert) return "(no alert)";
        EXPECT_EQ(alert->title, "");
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"确定"});
        std::string message = alert->message;
        ui.pressAlertButton("确定");
        return message;
    }
};

TEST_F(ForgetViewControllerTest, EmptyFieldsAreRefusedInOrderAndNothingIsSent) {
    auto screen = open();
    // The navigation stack holds only this screen.
    EXPECT_EQ(ui.stack(*std::dynamic_pointer_cast<NavigationController>(ui.root())),
              std::vector<std::string>{"ForgetViewController"});
    EXPECT_TRUE(ui.sees("找回密码"));
    // The new-password field shows its text in plain, unlike the login screen's password field.
    EXPECT_FALSE(screen->textField2->secureTextEntry);
    struct Case {
        const char *phone, *password, *code, *message;
    };
    // Each case fills one more field than the last, so the alert names the first empty field in
    // the order phone, new password, code.
    for (const Case& c : {Case{"", "", "", "手机号不能为空"}, Case{"138", "", "", "新密码不能为空"},
                          Case{"138", "pw", "", "验证码不能为空"}}) {
        fill(screen, c.phone, c.password, c.code);
        ui.tap("确定");
        EXPECT_EQ(takeAlert(), c.message);
    }
    // The code request checks the phone as well. A request count of 0 shows that neither button
    // sent anything for empty input.
    fill(screen, "", "", "");
    ui.tap("获取验证码");
    EXPECT_EQ(takeAlert(), "手机号不能为空");
    EXPECT_EQ(peer_.requestCount(), 0u);
}

TEST_F(ForgetViewControllerTest, ResetWithTheSessionOfTheCodeRequestAndNoEarlierParentsCode) {
    // A parent signed in earlier in this run and logged out: the person now
    // at the screen is not that parent, so the code is not sent.
    SignedInSession::shared()->parent = Parent::parentWithDict(platform::Json{{"parentCode", "P1"}});
    // The sessionId in this reply is the one the later reset must carry.
    peer_.setReply("SENDSECURITYCODE", PeerReply::json({{"RETURN_CODE", "00"}, {"sessionId", "SID-7"}}));
    peer_.setReply("FINDPASSWORD", PeerReply::json(ok(platform::Json::object())));
    auto screen = open();
    fill(screen, "13800000000", "newpw", "");
    ui.tap("获取验证码");
    // replied waits for the peer to answer this request type in the given format, so the packet
    // checks see the finished request.
    ASSERT_TRUE(replied("SENDSECURITYCODE", ZorvoAPIClient::kLogInFormat));
    // parentCode goes out empty even though the shared session still holds a parent with code P1.
    EXPECT_EQ(packets("SENDSECURITYCODE"),
              std::vector<std::string>{R"({"requestType":"SENDSECURITYCODE","mobilePhone":"13800000000",)"
                                       R"("parentCode":""})"});
    // The screen keeps the sessionId from the code reply, and a successful code request raises no
    // alert.
    EXPECT_EQ(screen->sessionId, "SID-7");
    EXPECT_FALSE(ui.alert());

    // The code is typed only after the request, so the confirm now passes every empty-field check.
    screen->textField3->text = "4321";
    ui.tap("确定");
    ASSERT_TRUE(replied("FINDPASSWORD", ZorvoAPIClient::kLogInFormat));
    // The new password goes out as the fixed string shown, not as typed. The sessionId from the
    // code reply travels with the typed verifyCode.
    EXPECT_EQ(packets("FINDPASSWORD"),
              std::vector<std::string>{R"({"requestType":"FINDPASSWORD","mobilePhone":"13800000000",)"
                                       R"("newPassword":"28BD50F63F5E0FD66B39FFF897DBC818","sessionId":"SID-7",)"
                                       R"("verifyCode":"4321","parentCode":""})"});
    EXPECT_EQ(takeAlert(), "密码修改成功");

    // The back button leaves a login screen as the window root, rather than a navigation stack.
    ui.tapLeftBarButton(*std::dynamic_pointer_cast<NavigationController>(ui.root()));
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(ui.root()));
}

TEST_F(ForgetViewControllerTest, MissingValuesGoOutEmptyAndFailuresAreShown) {
    // A refusal's own message is what the alert must show.
    peer_.setReply("FINDPASSWORD", PeerReply::json(refused("01", "验证码错误")));
    auto screen = open();
    fill(screen, "13800000000", "newpw", "4321");
    ui.tap("确定");
    ASSERT_TRUE(replied("FINDPASSWORD", ZorvoAPIClient::kLogInFormat));
    // No code requested and nobody signed in: the fields are kept, empty.
    EXPECT_EQ(packets("FINDPASSWORD"),
              std::vector<std::string>{R"({"requestType":"FINDPASSWORD","mobilePhone":"13800000000",)"
                                       R"("newPassword":"28BD50F63F5E0FD66B39FFF897DBC818","sessionId":"",)"
                                       R"("verifyCode":"4321","parentCode":""})"});
    EXPECT_EQ(takeAlert(), "验证码错误");

    // The reply is changed between presses on the same screen, so each request type is checked on
    // its own.
    peer_.setReply("SENDSECURITYCODE", PeerReply::json(refused("02", "发送过于频繁")));
    ui.tap("获取验证码");
    ASSERT_TRUE(replied("SENDSECURITYCODE", ZorvoAPIClient::kLogInFormat));
    // back() takes the latest SENDSECURITYCODE packet, since only this press is of interest.
    EXPECT_EQ(packets("SENDSECURITYCODE").back(),
              R"({"requestType":"SENDSECURITYCODE","mobilePhone":"13800000000","parentCode":""})");
    EXPECT_EQ(takeAlert(), "发送过于频繁");

    // close() drops the connection. replied with a count of 2 waits for the second answered
    // SENDSECURITYCODE, and the failure shows the network text instead of a server message.
    peer_.setReply("SENDSECURITYCODE", PeerReply::close());
    ui.tap("获取验证码");
    ASSERT_TRUE(replied("SENDSECURITYCODE", ZorvoAPIClient::kLogInFormat, 2));
    EXPECT_EQ(takeAlert(), "网络连接失败");
}

TEST_F(ForgetViewControllerTest, AConfirmDuringTheCodeRequestGetsItsOwnReply) {
    // held() keeps this reply back until release(), so the confirm goes out while the code request
    // is still open.
    peer_.setReply("SENDSECURITYCODE", PeerReply::json({{"RETURN_CODE", "00"}, {"sessionId", "SID-1"}}).held());
    peer_.setReply("FINDPASSWORD", PeerReply::json(refused("01", "验证码错误")));
    auto screen = open();
    fill(screen, "13800000000", "newpw", "1111");
    ui.tap("获取验证码");
    // Waiting for one held request makes sure the code request has reached the peer before the
    // confirm is pressed.
    ASSERT_TRUE(peer_.waitForHeld(1));
    ui.tap("确定");
    // Releasing only after the confirm lets both replies arrive. The alert must come from the
    // FINDPASSWORD refusal, not from the code request's success.
    peer_.release();
    ASSERT_TRUE(replied("FINDPASSWORD", ZorvoAPIClient::kLogInFormat));
    // The code reply is not taken for a successful reset.
    EXPECT_EQ(takeAlert(), "验证码错误");
    // The held code reply still sets sessionId once it arrives.
    EXPECT_EQ(screen->sessionId, "SID-1");
}

}  // namespace
