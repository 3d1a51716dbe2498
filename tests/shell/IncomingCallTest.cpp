// A call reaches the signed-in parent wherever the parent is: on the Home
// tab after login, with the Message tab never opened, a fresh call message
// from a teacher opens the incoming-call screen over the main screen. The
// caller is the sender the messaging service names; a call message that
// names somebody else opens nothing. Against the application server peer and
// the messaging peers (navigation and TMTP) on 127.0.0.1.
#include <gtest/gtest.h>

#include <cmath>

#include "calls/AcceptVoipViewController.h"
#include "common/LogInResult.h"
#include "messaging/kit/TKIM.h"
#include "platform/Json.h"
#include "platform/ui/NavigationController.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "shell/MainController.h"
#include "support/KitMessagingPeers.h"
#include "tests/shell/ShellScreenFixture.h"

using namespace platform;
namespace sdk = com::tokalo::sdk;

namespace {

class IncomingCallTest : public shelltest::ShellScreenTest {
protected:
    void SetUp() override {
        ShellScreenTest::SetUp();
        ASSERT_TRUE(messaging_.start());
        AcceptVoipViewController::install();
        peer_.setReply("GETTEACHERCONTACT", testsupport::PeerReply::json(shelltest::refused("01", "无")));
    }
    void TearDown() override {
        main_.reset();
        TKIM::incomingCallScreen() = nullptr;
        messaging_.stop();
        ShellScreenTest::TearDown();
    }
    // Signed in with the messaging token "tok-p": the main screen on its Home tab.
    void signIn() {
        auto result = LogInResult::loginResultWithDict(Json::parse(R"({"RETURN_CODE": "00", "RETURN_MSG": "操作成功",
            "RESULT": {"userType": "P", "parent": {"parentCode": "P1", "parentName": "李建国", "token": "tok-p"},
              "students": [{"stuCode": "S1", "school": {"schCode": "SCH1", "schType": "S"},
                            "classes": {"classCode": "C1", "gradeName": "三年级", "nickname": "(1)班"}}]}})"));
        main_ = std::make_shared<MainController>();
        main_->setLoginResult(result);
        show(main_);
        shelltest::declineTheMusic(ui);
    }
    // A call message from `sender` that names `fromId` as its caller, sent now.
    void callWaits(const std::string& sender, const std::string& fromId) {
        sdk::DownStreamMessage m;
        m.set_fromuserid(sender);
        m.set_type(sdk::ChannelType(1));
        m.set_objectname("TK:VoipCallMsg");
        m.set_content(R"({"sessionId":"s-1","ip":"127.0.0.1","remoteTransferPort":5000,"remoteControlPort":5001,)"
                      R"("toId":"P1","toUserName":"","fromId":")" +
                      fromId + R"(","fromUserName":""})");
        m.set_sendtime(static_cast<std::int64_t>(std::floor(now())) * 1000);
        m.set_flags(0x31);
        messaging_.tmtp.addMessage("P1", m);
    }
    // The incoming-call screen presented over the main screen, or null.
    std::shared_ptr<AcceptVoipViewController> incoming() const {
        auto stack = std::dynamic_pointer_cast<NavigationController>(main_->presentedViewController());
        if (!stack || stack->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<AcceptVoipViewController>(stack->viewControllers().front());
    }
    bool messageTabLoaded() const { return main_->childViewControllers().at(1)->isViewLoaded(); }
    // Lets the clock run in small steps (the core's pulls and pacing follow it).
    bool tickUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (until([&] { return done(); }, 0.02)) return true;
            advance(0.05);
        }
        return false;
    }

    testsupport::KitMessagingPeers messaging_;
    std::shared_ptr<MainController> main_;
};

}  // namespace

TEST_F(IncomingCallTest, ACallRingsOverTheHomeTabWithTheMessageTabNeverOpened) {
    callWaits("T1", "T1");
    signIn();
    ASSERT_TRUE(tickUntil([&] { return incoming() != nullptr; })) << ui.dump();
    auto screen = incoming();
    EXPECT_EQ(screen->targetId, "T1");
    EXPECT_TRUE(screen->ringingPlayer && screen->ringingPlayer->isPlaying());
    EXPECT_FALSE(messageTabLoaded());
    ASSERT_TRUE(ui.tap("结束"));
    EXPECT_TRUE(tickUntil([&] { return !main_->presentedViewController(); }));
}

// Anyone who can message the parent could name the class teacher as the
// caller: a call is believed only from its sender. The lying call comes
// first and opens nothing; the honest one after it rings.
TEST_F(IncomingCallTest, ACallMessageThatNamesAnotherCallerThanItsSenderOpensNothing) {
    callWaits("PN9", "T1");
    callWaits("T2", "T2");
    signIn();
    ASSERT_TRUE(tickUntil([&] { return incoming() != nullptr; })) << ui.dump();
    EXPECT_EQ(incoming()->targetId, "T2");
    ASSERT_TRUE(ui.tap("结束"));
}
