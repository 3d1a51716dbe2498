// Registration driven as a user would, against the application-server peer:
// the code request and its 60 s countdown on the manual clock, the code
// check, and registering refused or failed. Registering that succeeds opens
// the main screen: tests/shell/SignInToTheMainScreenTest.cpp.
#include <gtest/gtest.h>

#include <cstdio>

#include "account/FinishRegisterViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "common/SANavigationController.h"
#include "common/SignedInSession.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"
#include "tests/account/AccountScreenTest.h"

using namespace platform;
using namespace accounttest;

namespace {

// Used both for typing and in the expected packets.
const char* kPhone = "13800000000";

// Zero-pads to two digits, so 5 gives "05秒后重新发送" and 60 gives "60秒后重新发送". The six Chinese
// characters take 18 bytes in UTF-8, so the text needs 21 bytes of the 32.
std::string countdownTitle(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d秒后重新发送", seconds);
    return text;
}

class RegisterViewControllerTest : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        screen_ = std::make_shared<RegisterViewController>();
        nav_ = show(std::make_shared<SANavigationController>(screen_));
    }
    void TearDown() override {
        nav_.reset();
        screen_.reset();
        AccountScreenTest::TearDown();
    }

    std::string codeTitle() const { return screen_->yanzhengBtn->currentTitle(); }
    // A button that refuses touches is the one counting down.
    bool codeButtonFree() const { return screen_->yanzhengBtn->acceptsTouches(); }
    // Runs the loop until the code button shows `title` (the countdown's
    // ticks come from its own thread).
    void expectCodeTitle(const std::string& title) {
        // Waits up to 5 s. On failure, the message shows the title that was last seen.
        EXPECT_TRUE(runUntil([&] { return codeTitle() == title; }, 5.0))
            << "expected " << title << ", shows " << codeTitle();
    }
    void requestCode(const Json& reply) {
        peer_.queueReply("SENDSECURITYCODECHECK", PeerReply::json(reply));
        std::size_t before = peer_.requestCount();
        // The phone is set directly rather than typed, so repeated calls do not add to it.
        screen_->telField->text = kPhone;
        ui.tap("获取验证码");
        // Waits until one more request has arrived and the reply has been handled.
        waitForReplies(before + 1, ZorvoAPIClient::kLogInFormat);
    }
    void checkCode(const Json& reply) {
        peer_.queueReply("CHECKVERIFYCODE", PeerReply::json(reply));
        std::size_t before = peer_.requestCount();
        screen_->telField->text = kPhone;
        // The code field starts empty, so typing leaves exactly "4321" in the packet.
        ui.typeInto(*screen_->yanZhengMa_field, "4321");
        ui.tap("下一步");
        waitForReplies(before + 1, "CHECKVERIFYCODE");
    }

    std::shared_ptr<RegisterViewController> screen_;
    std::shared_ptr<SANavigationController> nav_;
};

TEST_F(RegisterViewControllerTest, StepOneShowsItsForm) {
    EXPECT_EQ(nav_->navigationBar()->title(), "新用户注册");
    EXPECT_EQ(nav_->navigationBar()->leftItem()->title, "返回");
    EXPECT_EQ(screen_->telField->placeholder, "请输入手机号");
    EXPECT_EQ(screen_->telField->keyboardType, KeyboardType::DecimalPad);
    EXPECT_EQ(screen_->yanZhengMa_field->placeholder, "请输入验证码");
    EXPECT_EQ(screen_->yanzhengBtn->frame(), Rect(195, 80, 110, 40));
    // The code button starts half transparent.
    EXPECT_DOUBLE_EQ(screen_->yanzhengBtn->alpha, 0.5);
    EXPECT_TRUE(ui.sees("下一步"));
    EXPECT_FALSE(screen_->HUD->isShowing());
}

TEST_F(RegisterViewControllerTest, BackReturnsToTheLoginScreenAndTheLoginScreenCanOpenRegistration) {
    // Back does not pop a stack. It replaces the window's root with the login screen.
    ASSERT_TRUE(ui.tapLeftBarButton(*nav_));
    ui.run();
    auto login = std::dynamic_pointer_cast<LoginViewController>(window_->rootViewController());
    ASSERT_TRUE(login) << ui.dump();

    // The session is given the test window before `registerUser`. Its result is then read from
    // that window's root.
    SignedInSession::shared()->window = window_;
    login->registerUser();
    ui.run();
    auto nav = std::dynamic_pointer_cast<SANavigationController>(window_->rootViewController());
    ASSERT_TRUE(nav);
    EXPECT_TRUE(std::dynamic_pointer_cast<RegisterViewController>(nav->topViewController()));
}

TEST_F(RegisterViewControllerTest, AnEmptyPhoneShowsAnAlertAndStartsNoCountdown) {
    ui.tap("获取验证码");
    ASSERT_TRUE(ui.alert());
    auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "");
    EXPECT_EQ(alert->message, "手机号不能为空");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"确定"});
    ui.pressAlertButton("确定");
    // Two seconds would have been enough to show a tick if a countdown had started.
    ui.advance(2);
    EXPECT_EQ(codeTitle(), "获取验证码");
    EXPECT_TRUE(codeButtonFree());
    // No timer object exists, not just a stopped one.
    EXPECT_FALSE(screen_->_timer);
    EXPECT_EQ(peer_.requestCount(), 0u);
}

TEST_F(RegisterViewControllerTest, TheCountdownRunsSixtySecondsOnTheClock) {
    requestCode({{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"sessionId", "S-1"}});
    EXPECT_EQ(packet(0), R"({"requestType":"SENDSECURITYCODECHECK","mobilePhone":"13800000000"})");
    EXPECT_EQ(screen_->sessionId, "S-1");
    EXPECT_FALSE(screen_->HUD->isShowing());

    expectCodeTitle(countdownTitle(60));
    EXPECT_FALSE(codeButtonFree());
    // One tick per second, from 59 down to 1. The button stays locked throughout.
    for (int left = 59; left >= 1; --left) {
        ui.advance(1);
        expectCodeTitle(countdownTitle(left));
        EXPECT_FALSE(codeButtonFree());
    }
    ui.advance(1);  // 60 s after the press
    expectCodeTitle("获取验证码");
    EXPECT_TRUE(codeButtonFree());

    // A new press starts a new countdown.
    requestCode(ok());
    expectCodeTitle(countdownTitle(60));
    // The second press really sends a second request.
    EXPECT_EQ(peer_.requestCount(), 2u);
}

TEST_F(RegisterViewControllerTest, ARefusedCodeRequestShowsItsMessageAndKeepsCounting) {
    requestCode(refused("该手机号已注册"));
    EXPECT_EQ(ui.hudText(), "该手机号已注册");
    // A refused request stores no session id.
    EXPECT_FALSE(screen_->sessionId.has_value());
    ui.advance(0.9);
    EXPECT_TRUE(screen_->HUD->isShowing());
    // The refusal's message lasts exactly 1 s, and the countdown keeps going under it: at 1 s the
    // button shows 59.
    ui.advance(0.1);
    EXPECT_FALSE(screen_->HUD->isShowing());
    expectCodeTitle(countdownTitle(59));
    EXPECT_FALSE(codeButtonFree());
}

TEST_F(RegisterViewControllerTest, ANetworkFailureStopsTheCountdownForGood) {
    // `setReply` rather than `queueReply`: every code request gets a closed connection.
    peer_.setReply("SENDSECURITYCODECHECK", PeerReply::close());
    ui.typeInto(*screen_->telField, kPhone);
    ui.tap("获取验证码");
    // A closed connection puts the button back at once, with no 60 s wait.
    waitForReplies(1, ZorvoAPIClient::kLogInFormat);
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    EXPECT_EQ(codeTitle(), "获取验证码");
    EXPECT_TRUE(codeButtonFree());
    // Ticks already on their way from the stopped timer change nothing.
    for (int i = 0; i < 3; ++i) {
        ui.advance(1);
        // Lets the countdown's own thread deliver any tick before the loop runs.
        runUntil([] { return false; }, 0.05);
        ui.run();
        EXPECT_EQ(codeTitle(), "获取验证码");
    }
    // The failure text has gone after these three seconds.
    EXPECT_FALSE(screen_->HUD->isShowing());
}

TEST_F(RegisterViewControllerTest, NextStepChecksTheFormBeforeSending) {
    struct Case {
        const char* phone;
        const char* code;
        const char* message;
    } cases[] = {{"", "1234", "手机号不能为空"}, {"", "", "手机号不能为空"}, {kPhone, "", "请输入验证码"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        screen_->telField->text = c.phone;
        screen_->yanZhengMa_field->text = c.code;
        ui.tap("下一步");
        EXPECT_EQ(ui.hudText(), c.message);
        ui.advance(1.0);
        EXPECT_EQ(ui.hudText(), "");
    }
    EXPECT_EQ(peer_.requestCount(), 0u);
}

TEST_F(RegisterViewControllerTest, NextStepBeforeAnyCodeSendsAnEmptySessionId) {
    checkCode(refused("验证码错误"));
    EXPECT_EQ(packet(0),
              R"({"requestType":"CHECKVERIFYCODE","verifyCode":"4321","mobilePhone":"13800000000","sessionId":""})");
    EXPECT_EQ(ui.hudText(), "验证码错误");
    ui.advance(1.0);
    EXPECT_EQ(ui.hudText(), "");
    // A refused check keeps step one as the only screen.
    EXPECT_EQ(ui.stack(*nav_), std::vector<std::string>{"RegisterViewController"});
}

TEST_F(RegisterViewControllerTest, AnAcceptedCodeStopsTheCountdownAndOpensStepTwo) {
    requestCode({{"RETURN_CODE", "00"}, {"sessionId", "S-9"}});
    expectCodeTitle(countdownTitle(60));
    checkCode(ok());
    // Packet 1, because packet 0 is the code request. It carries the session id that request
    // returned.
    EXPECT_EQ(packet(1),
              R"({"requestType":"CHECKVERIFYCODE","verifyCode":"4321","mobilePhone":"13800000000","sessionId":"S-9"})");
    ui.settle();
    ASSERT_EQ(ui.stack(*nav_), (std::vector<std::string>{"RegisterViewController", "FinishRegisterViewController"}));
    auto finish = std::dynamic_pointer_cast<FinishRegisterViewController>(nav_->topViewController());
    // The phone from step one is handed to step two.
    EXPECT_EQ(finish->telphoneNum, kPhone);
    // Back on step 1 the code button is free again.
    ui.tapLeftBarButton(*nav_);
    ui.settle();
    EXPECT_EQ(codeTitle(), "获取验证码");
    EXPECT_TRUE(codeButtonFree());
}

TEST_F(RegisterViewControllerTest, NetworkFailureOfTheCodeCheck) {
    peer_.setReply("CHECKVERIFYCODE", PeerReply::close());
    screen_->telField->text = kPhone;
    screen_->yanZhengMa_field->text = "1";
    ui.tap("下一步");
    waitForReplies(1, "CHECKVERIFYCODE");
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    ui.advance(1.0);
    EXPECT_EQ(ui.hudText(), "");
}

// Step 2 on its own stack, as step 1 pushes it.
class FinishRegisterViewControllerTest : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        screen_ = std::make_shared<FinishRegisterViewController>();
        screen_->setTelphoneNum(kPhone);
        // Step one sits under step two, so back returns to it. The push runs without animation so
        // the stack is ready after one run of the loop.
        nav_ = std::make_shared<SANavigationController>(std::make_shared<RegisterViewController>());
        window_->setRootViewController(nav_);
        nav_->pushViewController(screen_, false);
        ui.run();
        // A name and a password are typed, so tapping 完成 sends the register request in each case.
        ui.typeInto(*screen_->nameField, "小明妈妈");
        ui.typeInto(*screen_->passWordField, "secret1");
    }
    void TearDown() override {
        nav_.reset();
        screen_.reset();
        AccountScreenTest::TearDown();
    }

    std::shared_ptr<FinishRegisterViewController> screen_;
    std::shared_ptr<SANavigationController> nav_;
};

TEST_F(FinishRegisterViewControllerTest, StepTwoShowsItsForm) {
    EXPECT_EQ(nav_->navigationBar()->title(), "填写个人资料");
    EXPECT_EQ(screen_->nameField->placeholder, "请输入昵称");
    EXPECT_EQ(screen_->passWordField->placeholder, "请输入密码");
    // The password field shows its text.
    EXPECT_FALSE(screen_->passWordField->secureTextEntry);
    ui.tapLeftBarButton(*nav_);
    ui.settle();
    EXPECT_EQ(ui.stack(*nav_), std::vector<std::string>{"RegisterViewController"});
}

TEST_F(FinishRegisterViewControllerTest, RefusalsAndFailuresLeaveTheScreenAsItWas) {
    struct Case {
        const char* name;
        PeerReply registerReply;
        // A login reply is given only when registering succeeds. Then PARENTLOGIN follows as a
        // second request.
        std::optional<PeerReply> loginReply;
        const char* shown;
        double seconds;
    } cases[] = {
        {"register refused", PeerReply::json(refused("该手机号已注册")), std::nullopt, "该手机号已注册", 1.0},
        {"register failed", PeerReply::close(), std::nullopt, "网络连接失败", 1.0},
        {"login refused", PeerReply::json(ok()), PeerReply::json(refused("密码错误")), "密码错误", 1.0},
        {"login failed", PeerReply::json(ok()), PeerReply::close(), "网络连接失败", 0.75},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the requests recorded so far, so each case's wait counts from zero.
        peer_.clearRecords();
        peer_.queueReply("MEMBERREGISTER", c.registerReply);
        if (c.loginReply) peer_.queueReply("PARENTLOGIN", *c.loginReply);
        ui.tap("完成");
        waitForReplies(c.loginReply ? 2 : 1, c.loginReply ? ZorvoAPIClient::kLogInFormat : "MEMBERREGISTER");
        EXPECT_EQ(ui.hudText(), c.shown);
        // Stops 0.05 s before the end and then at the end, so each text's length is checked: 1 s,
        // or 0.75 s for a failed login.
        ui.advance(c.seconds - 0.05);
        EXPECT_EQ(ui.hudText(), c.shown);
        ui.advance(0.05);
        EXPECT_EQ(ui.hudText(), "");
        EXPECT_EQ(ui.root(), nav_);
        // No case leaves a stored phone for signing in later.
        EXPECT_FALSE(UserDefaults::standard().stringForKey("qdm_p_autouserPhone"));
    }
}

}  // namespace
