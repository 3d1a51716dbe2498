// The Message tab with two users in two processes: the sample parent's
// application (this process, manual clock) logs in through the sample
// back end and connects through its navigation and TMTP peers; the class
// teacher's messaging client runs in a second process (this program again,
// limited to MessageTabPeer.DISABLED_Teacher) and sends texts on request.
#include <gtest/gtest.h>

#include <sstream>

#include "app/TerminalFrontEnd.h"
#include "common/ServerConfig.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/ConversationListItemCell.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKTextMessage.h"
#include "personal/MessageViewController.h"
#include "platform/AppHome.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/SystemSound.h"
#include "shell/AppDelegate.h"
#include "shell/MainController.h"
#include "support/IMClientFixture.h"
#include "support/PeerProcess.h"
#include "support/ScreenDriver.h"
#include "tests/app/FrameCheck.h"
#include "tools/SampleBackend.h"
#include "widgets/SADock.h"

using namespace platform;
using testsupport::PeerLink;

namespace {

const char* kSettingVar = "ZORVO_MESSAGE_TAB_SETTING";

std::string setting(SampleBackend& backend) {
    return "[url]\nnav=" + backend.messaging().naviURL() + "\n";
}

TEST(MessageTabPeer, DISABLED_Teacher) {
    auto& parent = PeerLink::fromEnvironment();
    if (!parent) GTEST_SKIP();
    AppHome::setHome(PeerLink::env("ZORVO_HOME"));
    imtest::startClient(AppHome::documents(), PeerLink::env(kSettingVar));
    auto rec = std::make_shared<imtest::Recorder>();
    TKIMClient::connect(std::string("sample-token-t0001"), rec);
    ASSERT_TRUE(testsupport::eventually([&] { return !rec->read(&imtest::Recorder::connects).empty(); }, 30));
    parent->send("connected " + rec->read(&imtest::Recorder::connects)[0]);
    while (auto line = parent->receive(60)) {
        if (line->rfind("send ", 0) != 0) break;
        std::size_t before = rec->read(&imtest::Recorder::sends).size();
        TKIMClient::sharedTKIMClient().sendMessage(1, "PN0001", TKTextMessage::messageWithContent(line->substr(5)), rec,
                                                   {});
        testsupport::eventually([&] { return rec->read(&imtest::Recorder::sends).size() > before; }, 30);
        parent->send("sent " + std::to_string(rec->read(&imtest::Recorder::sends).back().status));
    }
    imtest::stopClient();
}

class MessageTabTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath()));
        ASSERT_TRUE(backend.start(0));
        ASSERT_TRUE(backend.startMessaging(0));
        setServerBaseURL(backend.baseURL());
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
        // This process's messaging client starts afresh, in this home.
        imtest::stopClient();
        fs_util::createDirectories(AppHome::documents());
        fs_util::writeFileAtomically(AppHome::documents() + "/setting", setting(backend));
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
    }
    void TearDown() override {
        teacher_.send("quit");
        teacher_.wait(30);
        imtest::stopClient();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
        backend.stop();
        setServerBaseURL("");
        ScreenTest::TearDown();
    }
    // Runs the loop and the clock in small steps until `done`.
    bool tickUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            ui.run();
            if (done()) return true;
            runUntil(done, 0.02);
            advance(0.05);
        }
        return done();
    }
    std::shared_ptr<MessageViewController> messageTab() {
        auto main = std::dynamic_pointer_cast<MainController>(ui.root());
        if (!main) return nullptr;
        auto nav = std::dynamic_pointer_cast<NavigationController>(main->childViewControllers().at(1));
        return std::dynamic_pointer_cast<MessageViewController>(nav->viewControllers().front());
    }
    // The teacher's row: "name|last message|time|badge".
    std::string teacherRow() {
        auto tab = messageTab();
        if (!tab || !tab->conversationListView) return "(no list)";
        auto& table = *tab->conversationListView;
        for (int i = 0; i < table.numberOfRows(0); ++i) {
            auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(table.cellForRow({0, i}));
            if (!cell || cell->userNameLabel->text != "王芳") continue;
            std::string badge = cell->bubbleTip && !cell->bubbleTip->hidden ? cell->bubbleTip->text : "-";
            return cell->userNameLabel->text + "|" + cell->lastMsgLabel->text + "|" + cell->msgCreateTime->text + "|" +
                   badge;
        }
        return "(no row)";
    }
    std::string teacherSends(const std::string& text) {
        teacher_.send("send " + text);
        return teacher_.receive(60).value_or("(the teacher said nothing)");
    }

    SampleBackend backend;
    testsupport::PeerProcess teacher_;
};

TEST_F(MessageTabTest, ATextFromTheTeacherShowsInTheMessageTabRingsOnceNotifiesOnceAndIsReadOnceOpened) {
    ASSERT_TRUE(teacher_.start("MessageTabPeer.DISABLED_Teacher",
                               {{"ZORVO_HOME", home_ + "/teacher"}, {kSettingVar, setting(backend)}}));
    ASSERT_EQ(teacher_.receive(60).value_or(""), "connected ok:TR0001");

    Application::shared().launch(AppDelegate::shared(), Json::object());
    std::ostringstream log;
    TerminalFrontEnd fe(log);
    fe.expectTimeout = 5.0;
    for (const char* line : {"expect 请输入您的手机号", "type 请输入您的手机号 13800138000",
                             "type 请输入您的密码 123456", "return", "tap 登录", "expect 首页", "tap 消息"})
        ASSERT_TRUE(fe.execute(line)) << line << "\n" << log.str();
    // Connected: the welcome that waited is there, unread.
    ASSERT_TRUE(tickUntil([&] { return teacherRow().find("欢迎使用家校通") != std::string::npos; })) << teacherRow();
    EXPECT_EQ(teacherRow().substr(teacherRow().rfind('|')), "|1");
    // Drawn, nothing lies under the bars and no text runs out of its view.
    auto checkPicture = [&](const std::string& screen) {
        ASSERT_TRUE(fe.execute("shot " + fs_util::join(AppHome::tmp(), screen + ".png"))) << log.str();
        for (auto& fault : apptest::frameFaults(*ui.window())) ADD_FAILURE() << screen << ": " << fault;
    };
    checkPicture("message-tab");

    // A text while the application is in front: the row, the dot, one sound
    // (a second after the welcome's own).
    advance(1.0);
    std::size_t sounds = SystemSound::shared().plays().size();
    EXPECT_EQ(teacherSends("明天带水彩笔"), "sent 0");
    ASSERT_TRUE(tickUntil([&] { return teacherRow().find("明天带水彩笔") != std::string::npos; })) << teacherRow();
    std::string row = teacherRow();
    EXPECT_EQ(row.substr(row.rfind('|')), "|2") << row;
    auto conversation = TKIMClient::sharedTKIMClient().getConversation(1, "TR0001");
    ASSERT_TRUE(conversation);
    EXPECT_NE(row.find("|" + TKKitUtility::ConvertMessageTime(conversation->sentTime / 1000) + "|"), std::string::npos)
        << row;
    auto main = std::dynamic_pointer_cast<MainController>(ui.root());
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->dock->items().at(1)->markView->hidden);
    ASSERT_TRUE(tickUntil([&] { return SystemSound::shared().plays().size() == sounds + 1; }));
    EXPECT_TRUE(LocalNotifications::shared().history().empty());

    // A text while in the background: one local notification, no sound.
    Application::shared().enterBackground();
    EXPECT_EQ(teacherSends("记得签字"), "sent 0");
    ASSERT_TRUE(tickUntil([&] { return LocalNotifications::shared().history().size() == 1; }));
    EXPECT_EQ(LocalNotifications::shared().history()[0].alertBody, "王芳:记得签字");
    EXPECT_EQ(SystemSound::shared().plays().size(), sounds + 1);
    // The badge follows on the main loop after the message is stored; the
    // notification may come first.
    EXPECT_TRUE(tickUntil([&] { return Application::shared().applicationIconBadgeNumber >= 3; }))
        << Application::shared().applicationIconBadgeNumber;
    Application::shared().enterForeground();

    // Opening the conversation and leaving it clears the count.
    ASSERT_TRUE(tickUntil([&] { return teacherRow().find("记得签字") != std::string::npos; })) << teacherRow();
    ASSERT_TRUE(fe.execute("row 王芳")) << log.str();
    ASSERT_TRUE(fe.execute("expect 记得签字")) << log.str();
    checkPicture("conversation");
    ASSERT_TRUE(fe.execute("back")) << log.str();
    ASSERT_TRUE(tickUntil([&] { return teacherRow().substr(teacherRow().rfind('|')) == "|-"; })) << teacherRow();
    EXPECT_EQ(TKIM::sharedTKIM()->getUnreadCount(1, "TR0001"), 0);
}

}  // namespace
