// Signing in from the account screens opens the main screen through the
// route table: the login screen and registration's last step, against the
// application-server peer.
#include <gtest/gtest.h>

#include "account/FinishRegisterViewController.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "common/SANavigationController.h"
#include "common/SignedInSession.h"
#include "platform/Json.h"
#include "platform/UserDefaults.h"
#include "shell/MainController.h"
#include "tests/shell/ShellScreenFixture.h"

using namespace platform;
using shelltest::loginReply;
using shelltest::ok;
using shelltest::refused;
using testsupport::PeerReply;

namespace {

// This fixture adds two helpers: a wait on both the peer's request count and one request's
// completion, and indexed access to the recorded packets.
class SignInToTheMainScreenTest : public shelltest::ShellScreenTest {
protected:
    // Runs the main loop until the peer has `n` requests and the request
    // under `key` has ended and its blocks have run.
    void waitForReplies(std::size_t n, const std::string& key) {
        // Counting requests alone could return once the last request is sent, before its reply's
        // blocks run, so the key check waits for those too. The ASSERT only leaves this helper, so
        // the caller keeps running after a timeout.
        ASSERT_TRUE(until([&] {
            return peer_.requestCount() >= n &&
                   ZorvoAPIClient::sharedClient()->isFinishedHttpRequestsWithHttpFormat(key);
        })) << ui.dump();
    }
    // This copies the recorded requests on each call. An index past the end gives "(none)" instead
    // of throwing, so a missing request shows up in the failed comparison.
    std::string packet(std::size_t i) const {
        auto all = peer_.requests();
        return i < all.size() ? all[i].packet : std::string("(none)");
    }
};

TEST_F(SignInToTheMainScreenTest, ASuccessfulLoginSavesTheAutomaticLoginShowsTheMainScreenAndBindsThePushId) {
    struct Case {
        const char* what;
        std::string regid;
    };
    // Each pass resets the delegate and clears the peer's records, so packets() sees only that
    // pass's requests.
    for (const Case& c : {Case{"registration id known", "R-42"}, Case{"not yet known", ""}}) {
        SCOPED_TRACE(c.what);
        AppDelegate::resetShared();
        peer_.clearRecords();
        peer_.setReply("PARENTLOGIN", PeerReply::json(loginReply()));
        // The client update is refused with code 99. The expectations below show that this refusal
        // neither undoes the login nor keeps the main screen away.
        peer_.setReply("UPDATECLIENT", PeerReply::json(refused("99", "ignored")));
        // The quit flag is set first, so clearing it proves the login did so.
        UserDefaults::standard().setBool("qdm_p_isQuit", true);
        auto screen = show(std::make_shared<LoginViewController>());
        SignedInSession::shared()->regid = c.regid;
        ui.typeInto(*screen->telField, "13800000000");
        ui.typeInto(*screen->passWordField, "secret");
        ui.tap(screen->loginBtn);
        // The client update is the last request of the login. Waiting for it means the login
        // packet, the saved defaults and the new root are all in place.
        ASSERT_TRUE(until([&] { return !packets("UPDATECLIENT").empty(); })) << ui.dump();
        EXPECT_EQ(packets("PARENTLOGIN"),
                  std::vector<std::string>{R"({"requestType":"PARENTLOGIN","mobilePhone":"13800000000",)"
                                           R"("loginPwd":"5EBE2294ECD0E0F08EAB7690D2A6EE69","clientType":"IOS",)"
                                           R"("versionCode":"23"})"});
        auto& d = UserDefaults::standard();
        EXPECT_EQ(d.stringForKey("qdm_p_autouserPhone"), "13800000000");
        EXPECT_EQ(d.stringForKey("qdm_p_autouserPsw"), "secret");
        EXPECT_FALSE(d.boolForKey("qdm_p_isQuit"));
        // The session keeps the same loginPwd text the packet carried, while the defaults keep the
        // password as typed, for the automatic login.
        EXPECT_EQ(SignedInSession::shared()->passWord, "5EF50BDFAEBA5BE9DABDC9804099A663");
        EXPECT_EQ(SignedInSession::shared()->tel, "13800000000");
        auto main = std::dynamic_pointer_cast<MainController>(ui.root());
        ASSERT_TRUE(main) << ui.dump();
        // The main screen receives the very loginResult the login screen got.
        EXPECT_EQ(main->loginResult, screen->loginResult);
        shelltest::declineTheMusic(ui);
        // Every field goes out, the unknown registration id as the empty text.
        EXPECT_EQ(packets("UPDATECLIENT"),
                  std::vector<std::string>{R"({"requestType":"UPDATECLIENT","parentCode":"P1","clientId":")" + c.regid +
                                           R"(","userType":"P"})"});
    }
}

// Registration's last step on its own stack, as step 1 pushes it, with the
// form filled in.
class FinishRegisterToTheMainScreenTest : public SignInToTheMainScreenTest {
protected:
    // This builds the stack that step 1 leaves: the register screen at the root with the last step
    // pushed, and the form filled. Queued replies answer one request each, in order: the
    // registration succeeds, then the login returns parent P-77 with one student.
    void SetUp() override {
        SignInToTheMainScreenTest::SetUp();
        screen_ = std::make_shared<FinishRegisterViewController>();
        screen_->setTelphoneNum(kPhone);
        nav_ = show(std::make_shared<SANavigationController>(std::make_shared<RegisterViewController>()));
        nav_->pushViewController(screen_, false);
        ui.run();
        ui.typeInto(*screen_->nameField, "小明妈妈");
        ui.typeInto(*screen_->passWordField, "secret1");
        peer_.queueReply("MEMBERREGISTER", PeerReply::json(ok(platform::Json::object())));
        peer_.queueReply("PARENTLOGIN",
                         PeerReply::json(ok({{"userType", "P"},
                                             {"parent", {{"parentCode", "P-77"}, {"mobilePhone", kPhone}}},
                                             {"students", Json::array({{{"stuCode", "S1"}}})}})));
    }
    // The screen and stack are dropped before the base teardown, so the fixture's pointers do not
    // keep them alive past it.
    void TearDown() override {
        nav_.reset();
        screen_.reset();
        SignInToTheMainScreenTest::TearDown();
    }

    // The same phone is typed on the screen and returned in the login reply.
    static constexpr const char* kPhone = "13800000000";
    std::shared_ptr<FinishRegisterViewController> screen_;
    std::shared_ptr<SANavigationController> nav_;
};

TEST_F(FinishRegisterToTheMainScreenTest, RegisteringLogsInSavesTheLoginAndShowsTheMainScreen) {
    SignedInSession::shared()->regid = "REG-5";
    peer_.setReply("UPDATECLIENT", PeerReply::json(ok(platform::Json::object())));
    // Holding the replies keeps the registration request waiting, so its HUD text can be read
    // before releasing lets the chain run.
    holdReplies();
    ui.tap("完成");
    EXPECT_EQ(ui.hudText(), "正在提交数据");
    releaseReplies();
    // Four requests are expected: registration, login, client update and the contacts request.
    waitForReplies(4, "UPDATECLIENT");  // with the main screen's contacts request

    // The registration and login packets carry the same password text.
    const std::string md5 = "E5E7446966619E5DF23DF17C0E146570";  // "secret1"
    EXPECT_EQ(packet(0), R"({"requestType":"MEMBERREGISTER","memberName":"小明妈妈","mobilePhone":"13800000000",)"
                         R"("password":")" +
                             md5 + R"(","clientType":"IOS"})");
    EXPECT_EQ(packet(1), R"({"requestType":"PARENTLOGIN","mobilePhone":"13800000000","loginPwd":")" + md5 +
                             R"(","clientType":"IOS","versionCode":"23"})");
    // The one "UPDATECLIENT" of the application, as the login screen sends it
    // (the main screen then asks for the class contacts).
    EXPECT_EQ(packets("UPDATECLIENT"),
              std::vector<std::string>{
                  R"({"requestType":"UPDATECLIENT","parentCode":"P-77","clientId":"REG-5","userType":"P"})"});

    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey("qdm_p_autouserPhone"), kPhone);
    EXPECT_EQ(defaults.stringForKey("qdm_p_autouserPsw"), "secret1");
    EXPECT_FALSE(defaults.boolForKey("qdm_p_isQuit"));
    // The saved phone and password let the check succeed.
    EXPECT_TRUE(ZorvoAPIClient::checkUserLogin());  // the next start logs in by itself
    EXPECT_EQ(SignedInSession::shared()->passWord, md5);
    EXPECT_EQ(SignedInSession::shared()->tel, kPhone);

    auto main = std::dynamic_pointer_cast<MainController>(ui.root());
    ASSERT_TRUE(main) << ui.dump();
    EXPECT_EQ(main->loginResult, screen_->loginResult);
    // The HUD is gone once the whole chain has ended.
    EXPECT_FALSE(screen_->HUD->isShowing());
}

// No registration id is set in this test, so the fresh delegate's empty session sends an empty
// clientId.
TEST_F(FinishRegisterToTheMainScreenTest, WithoutAPushIdTheClientUpdateStillCarriesEveryField) {
    ui.tap("完成");
    waitForReplies(4, "UPDATECLIENT");  // with the main screen's contacts request
    EXPECT_EQ(
        packets("UPDATECLIENT"),
        std::vector<std::string>{R"({"requestType":"UPDATECLIENT","parentCode":"P-77","clientId":"","userType":"P"})"});
}

}  // namespace
