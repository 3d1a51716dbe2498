// The login screen and its help page driven as a user would, against a real
// application server.
#include "account/LoginViewController.h"
#include "common/SignedInSession.h"

#include "account/ForgetViewController.h"
#include "account/HelpViewController.h"
#include "common/LogInResult.h"
#include "common/SANavigationController.h"
#include "platform/HttpClient.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "support/SignedInTest.h"
#include "tests/account/AccountScreenTest.h"

using namespace platform;
using accounttest::refused;
using testsupport::PeerReply;

namespace {

// Fixture that shows the login screen directly as the root, with no navigation controller around
// it.
class LoginViewControllerTest : public accounttest::AccountScreenTest {
protected:
    std::shared_ptr<LoginViewController> open() { return show(std::make_shared<LoginViewController>()); }

    // Clears both fields before typing, so each call starts from empty fields whatever an earlier
    // case or the remembered settings left in them. It then presses the login button.
    void login(const std::shared_ptr<LoginViewController>& screen, const std::string& phone,
               const std::string& password) {
        screen->telField->text.clear();
        screen->passWordField->text.clear();
        ui.typeInto(*screen->telField, phone);
        ui.typeInto(*screen->passWordField, password);
        ui.tap(screen->loginBtn);
    }
    // Lets the reply to the press arrive.
    void answer() {
        // The in-progress text stays up until the reply or the failure has been handled. The dump
        // is printed if it never goes away.
        ASSERT_TRUE(until([&] { return ui.hudText() != "正在登录..."; })) << ui.dump();
    }
    // Checks that the text overlay lasts the given time. With 0.75, it still shows at 0.74 s and
    // is gone at 0.76 s.
    void expectMessageFor(const std::string& text, double seconds) {
        EXPECT_EQ(ui.hudText(), text) << ui.dump();
        EXPECT_EQ(ui.hud()->mode, HUDMode::Text);
        ui.advance(seconds - 0.01);
        EXPECT_EQ(ui.hudText(), text);
        ui.advance(0.02);
        EXPECT_EQ(ui.hudText(), "");
    }
};

TEST_F(LoginViewControllerTest, RowsFollowTheScreenHeight) {
    // The bounds are saved and restored further down, so later tests see the default screen again.
    Rect saved = Screen::bounds();
    struct Case {
        double height;
        double logo, edition, phone, password, login, remember;
    };
    // Each row gives the screen height and then the expected y of the logo, the edition label, the
    // phone row, the password row, the login button and the remember/forget row. For example, at
    // 568 the logo sits at 100 and the login button at 373.
    const Case cases[] = {
        {568, 100, 190, 225, 289, 373, 437}, {480, 84, 175, 204, 268, 352, 416}, {736, 120, 210, 245, 309, 393, 457}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Screen::setBounds(Rect(0, 0, 320, c.height));
        auto screen = open();
        EXPECT_EQ(screen->topView->frame(), Rect(120, c.logo, 80, 80));
        EXPECT_EQ(screen->styleLabel->frame().y(), c.edition);
        EXPECT_EQ(screen->userBackView->frame().y(), c.phone);
        EXPECT_EQ(screen->passwordBackView->frame().y(), c.password);
        EXPECT_EQ(screen->loginBtn->frame(), Rect(20, c.login, 280, 44));
        EXPECT_EQ(screen->rememberBtn->frame(), Rect(28, c.remember, 88, 22));
        EXPECT_EQ(screen->forgetBtn->frame(), Rect(204, c.remember, 88, 22));
    }
    Screen::setBounds(saved);
    auto screen = open();
    EXPECT_TRUE(ui.sees("（家长版）"));
    EXPECT_TRUE(ui.sees("记住密码"));
    EXPECT_TRUE(ui.sees("忘记密码"));
    EXPECT_EQ(screen->telField->placeholder, "请输入您的手机号");
    EXPECT_EQ(screen->telField->keyboardType, KeyboardType::DecimalPad);
    EXPECT_TRUE(screen->passWordField->secureTextEntry);
    // The screen offers no sign-up entry.
    EXPECT_FALSE(ui.sees("注册"));
}

TEST_F(LoginViewControllerTest, TheRememberSwitchDecidesWhatIsKeptWhateverTheOutcome) {
    peer_.setReply("PARENTLOGIN", PeerReply::json(refused("01", "密码错误")));
    auto screen = open();
    // click starts false, matching the "unremember" image.
    EXPECT_FALSE(screen->click);
    EXPECT_EQ(screen->imgView->image ? screen->imgView->image->name() : "", "unremember");
    ui.tap(screen->rememberBtn);
    EXPECT_EQ(screen->imgView->image->name(), "remember");
    // Turning the switch on writes nothing by itself: no isRemember value exists until a login
    // press.
    EXPECT_FALSE(UserDefaults::standard().stringForKey("isRemember"));  // nothing saved before the press

    login(screen, "13800000000", "secret");
    answer();
    auto& d = UserDefaults::standard();
    // The login was refused, yet the phone and password are kept, because the switch alone decides
    // what is stored.
    EXPECT_TRUE(d.boolForKey("isRemember"));
    EXPECT_EQ(d.stringForKey("userPhone"), "13800000000");
    EXPECT_EQ(d.stringForKey("userPsw"), "secret");

    // A new screen starts from what was kept; switched off, any press forgets it.
    screen = open();
    EXPECT_EQ(screen->telField->text, "13800000000");
    EXPECT_EQ(screen->passWordField->text, "secret");
    EXPECT_EQ(screen->imgView->image->name(), "remember");
    // With the switch off, a press that fails because the phone is empty still clears what was
    // kept.
    ui.tap(screen->rememberBtn);
    ui.typeInto(*screen->telField, "");
    screen->telField->text = "";
    ui.tap(screen->loginBtn);
    EXPECT_FALSE(d.boolForKey("isRemember"));
    // The keys are overwritten with empty strings rather than removed.
    EXPECT_EQ(d.stringForKey("userPhone"), "");
    EXPECT_EQ(d.stringForKey("userPsw"), "");
    screen = open();
    EXPECT_EQ(screen->passWordField->text, "");
    EXPECT_EQ(screen->imgView->image->name(), "unremember");
}

TEST_F(LoginViewControllerTest, AnEmptyPhoneOrPasswordSendsNothing) {
    auto screen = open();
    // Either empty field gives the same message for 0.75 s.
    for (auto [phone, password] : {std::pair{"", "secret"}, std::pair{"13800000000", ""}}) {
        screen->telField->text = phone;
        screen->passWordField->text = password;
        ui.tap(screen->loginBtn);
        expectMessageFor("请输入手机号或者密码", 0.75);
    }
    // Neither press reached the server.
    EXPECT_EQ(peer_.requestCount(), 0u);

    // Blanks are not empty.
    peer_.setReply("PARENTLOGIN", PeerReply::json(refused("01", "用户不存在")));
    screen->telField->text = "   ";
    screen->passWordField->text = "x";
    // Holding replies lets the test see the in-progress overlay, in spinner mode, before any
    // answer comes back.
    holdReplies();
    ui.tap(screen->loginBtn);
    EXPECT_EQ(ui.hudText(), "正在登录...");
    EXPECT_EQ(ui.hud()->mode, HUDMode::Indeterminate);
    releaseReplies();
    answer();
    ASSERT_EQ(packets("PARENTLOGIN").size(), 1u);
    // Blanks are sent as typed, not trimmed: three spaces in, three spaces out.
    EXPECT_NE(packets("PARENTLOGIN")[0].find(R"("mobilePhone":"   ")"), std::string::npos);
}

TEST_F(LoginViewControllerTest, AByteThatIsNotUtf8GoesOutReplacedAndIsKeptWithoutEndingTheProcess) {
    peer_.setReply("PARENTLOGIN", PeerReply::json(refused("01", "用户不存在")));
    auto screen = open();
    ui.tap(screen->rememberBtn);
    // Byte 0xff is never valid in UTF-8.
    login(screen, "138\xff", "secret");
    answer();
    ASSERT_EQ(packets("PARENTLOGIN").size(), 1u);
    // The bad byte goes out as the UTF-8 replacement character, bytes EF BF BD, and the request is
    // still sent.
    EXPECT_NE(packets("PARENTLOGIN")[0].find("\"mobilePhone\":\"138\xEF\xBF\xBD\""), std::string::npos);
    // The remembered phone reaches the settings file too.
    auto& d = UserDefaults::standard();
    // synchronize writes the settings file and reload reads it back, so the check covers the
    // stored file and not just memory.
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.stringForKey("userPhone"), "138\xEF\xBF\xBD");
}

TEST_F(LoginViewControllerTest, RefusalsAndNetworkFailuresKeepTheScreen) {
    struct Case {
        const char* what;
        PeerReply reply;
        std::string shown;
        double seconds;
    };
    // Server refusals keep their message up for 1.0 s, a network failure for 0.75 s. A reply built
    // with refused is not taken as a success even when its code is "00".
    const Case cases[] = {
        {"refused", PeerReply::json(refused("01", "密码错误")), "密码错误", 1.0},
        {"00 is not enough", PeerReply::json(refused("00", "账号已停用")), "账号已停用", 1.0},
        {"network", PeerReply::close(), "网络连接失败", 0.75},
    };
    auto screen = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer_.setReply("PARENTLOGIN", c.reply);
        login(screen, "13800000000", "secret");
        answer();
        expectMessageFor(c.shown, c.seconds);
        // After every outcome the same screen stays root and the phone stays in its field.
        EXPECT_EQ(ui.root(), screen);
        EXPECT_EQ(screen->telField->text, "13800000000");
    }
    // No failure stores qdm_p_autouserPsw or leads to an UPDATECLIENT request.
    EXPECT_FALSE(UserDefaults::standard().stringForKey("qdm_p_autouserPsw"));
    EXPECT_TRUE(packets("UPDATECLIENT").empty());
}

// Hostile replies to the login end in the network-failure text, never in a
// success, and the overlay goes: a redirect re-sends nothing (the phone and
// the password's digest reach no other server), and a compressed bomb (a
// whole family's reply padded to 31 MB, a few KB on the wire) is refused.
TEST_F(LoginViewControllerTest, RedirectsAndCompressedBombsEndInTheNetworkFailureText) {
    // A second peer that must receive nothing if a redirect were followed.
    testsupport::AppServerPeer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    Json padded = testsupport::familyLoginReply();
    // 31u << 20 is 31 × 1,048,576 bytes of spaces, which gzip shrinks to a small body on the wire.
    padded["pad"] = std::string(31u << 20, ' ');
    struct Case {
        const char* what;
        PeerReply reply;
    };
    const Case cases[] = {
        {"redirected to another server", PeerReply::redirect(307, elsewhere.url("/portalis/inface"))},
        {"redirected for good", PeerReply::redirect(308, elsewhere.url("/portalis/inface"))},
        {"a compressed bomb", PeerReply::json(padded).gzipped()},
    };
    auto screen = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer_.setReply("PARENTLOGIN", c.reply);
        login(screen, "13800000000", "secret");
        answer();
        EXPECT_EQ(elsewhere.requestCount(), 0u);
        ASSERT_EQ(ui.root(), screen) << "not signed in";
        // The overlay must still be there, now showing the failure text.
        ASSERT_TRUE(ui.hud()) << "the overlay went as after a success";
        expectMessageFor("网络连接失败", 0.75);
    }
    // Three cases give three packets, one each, so nothing was retried.
    EXPECT_EQ(packets("PARENTLOGIN").size(), 3u) << "sent once each, never again";
    EXPECT_FALSE(UserDefaults::standard().stringForKey("qdm_p_autouserPsw"));
}

// A reply that trickles a byte every second is never silent for the 5 s
// time-out; the 30 s deadline ends "正在登录..." with the failure text.
TEST_F(LoginViewControllerTest, ALoginReplyThatTricklesEndsAtTheDeadline) {
    peer_.setReply("PARENTLOGIN", PeerReply::trickle(R"({"RETURN_CODE":"00",)", 0.005));
    auto screen = open();
    login(screen, "13800000000", "secret");
    ASSERT_TRUE(peer_.waitForRequests(1));
    int seconds = 0;
    // Each round waits for one more trickled byte, advances the clock 1 s and runs pending work.
    // The cap of 40 rounds makes a missing deadline fail instead of hang.
    for (; seconds < 40 && ui.hudText() == "正在登录..."; ++seconds) {
        ASSERT_TRUE(peer_.waitForTrickled(peer_.trickled() + 1)) << seconds << " s";
        ASSERT_TRUE(runUntil(platform::httpRequestsSent));
        ui.advance(1.0);
        ASSERT_TRUE(runUntil(platform::httpRequestsSent));
        ui.run();
    }
    // The in-progress text ended after 30 simulated seconds.
    EXPECT_EQ(seconds, 30);
    expectMessageFor("网络连接失败", 0.75);
    EXPECT_EQ(ui.root(), screen);
}

TEST_F(LoginViewControllerTest, EditingSlidesTheViewUpAndReturnOrATouchBringsItBack) {
    auto screen = open();
    // Starting to edit slides the whole view up 70 points.
    ASSERT_TRUE(screen->telField->becomeFirstResponder());
    EXPECT_EQ(screen->view()->frame().y(), -70);
    screen->telField->text = "139";
    // Return puts the view back and copies the field's text into telPhone.
    screen->telField->pressReturn();
    EXPECT_EQ(screen->view()->frame().y(), 0);
    EXPECT_EQ(screen->telPhone, "139");

    screen->passWordField->becomeFirstResponder();
    EXPECT_EQ(screen->view()->frame().y(), -70);
    screen->passWordField->text = "pw";
    // A touch outside the fields ends editing, puts the view back and copies the text into
    // passWord.
    screen->touchesBegan();
    EXPECT_EQ(screen->view()->frame().y(), 0);
    EXPECT_FALSE(screen->passWordField->isFirstResponder());
    EXPECT_EQ(screen->passWord, "pw");
}

TEST_F(LoginViewControllerTest, HelpAndForgottenPasswordReplaceTheRootAndComeBackToANewLoginScreen) {
    // The peer serves this page for the help screen to load.
    peer_.servePage("/portalis/client/login_help.html", "<html><body>帮助内容</body></html>", "text/html");
    auto screen = open();
    ASSERT_TRUE(ui.tap("帮助"));
    auto nav = std::dynamic_pointer_cast<SANavigationController>(ui.root());
    ASSERT_TRUE(nav);
    auto help = std::dynamic_pointer_cast<HelpViewController>(nav->topViewController());
    ASSERT_TRUE(help);
    // The help URL is the peer's base URL followed by client/login_help.html.
    EXPECT_EQ(help->url, peer_.baseURL() + "client/login_help.html");
    EXPECT_EQ(nav->navigationBar()->title(), "帮助");
    // The loading overlay text is set while the page loads and is gone once it has loaded.
    EXPECT_EQ(help->HUD->labelText, "努力加载中....");
    ASSERT_TRUE(until([&] { return !help->webView->isLoading(); }));
    EXPECT_EQ(help->webView->pageHTML(), "<html><body>帮助内容</body></html>");
    EXPECT_EQ(ui.hudText(), "");

    // Back installs a new LoginViewController as root instead of returning to the old one.
    ASSERT_TRUE(ui.tapLeftBarButton(*nav));
    auto again = std::dynamic_pointer_cast<LoginViewController>(ui.root());
    ASSERT_TRUE(again);
    EXPECT_NE(again, screen);

    // The forget button makes the root a navigation controller with the forgotten-password screen
    // on top.
    ui.tap(again->forgetBtn);
    nav = std::dynamic_pointer_cast<SANavigationController>(ui.root());
    ASSERT_TRUE(nav);
    EXPECT_TRUE(std::dynamic_pointer_cast<ForgetViewController>(nav->topViewController()));
}

TEST_F(LoginViewControllerTest, AHelpPageThatCannotLoadSaysWhy) {
    auto help = std::make_shared<HelpViewController>();
    help->title = "帮助";
    // A connection to port 1 on loopback is expected to fail, so the alert must carry the
    // connection error text.
    help->url = "http://127.0.0.1:1/portalis/client/login_help.html";
    show(std::make_shared<SANavigationController>(help));
    expectLoadFailureAlert("Could not connect to the server.");
}

}  // namespace
