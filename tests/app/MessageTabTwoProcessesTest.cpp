// The Message tab with two users in two processes: the sample parent's
// application (this process, manual clock) logs in through the sample
// back end and connects through its navigation and TMTP peers; the class
// teacher's messaging client runs in a second process (this program again,
// limited to MessageTabPeer.DISABLED_Teacher) and sends texts on request.
// Where the sample teacher's own answers suffice, no second process runs,
// and the application may quit and start again against the same back end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "app/TerminalFrontEnd.h"
#include "common/ServerConfig.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/ConversationListItemCell.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKImageMessageCell.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKTextMessageCell.h"
#include "messaging/kit/TKVoiceMessageCell.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "personal/MessageViewController.h"
#include "platform/AppHome.h"
#include "platform/services/AudioRecorder.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/SystemSound.h"
#include "protocol-stack/tksdk/TokaloClient.h"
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
    ASSERT_TRUE(parent) << "runs only as the teacher's process of the Message tab's two-process test";
    AppHome::setHome(PeerLink::env("ZORVO_HOME"));
    imtest::startClient(AppHome::documents(), PeerLink::env(kSettingVar));
    auto rec = std::make_shared<imtest::Recorder>();
    TKIMClient::connect(std::string("sample-token-t0001"), rec);
    TKIMClient::sharedTKIMClient().setReceiveMessageDelegate(rec, {});
    ASSERT_TRUE(testsupport::eventually([&] { return !rec->read(&imtest::Recorder::connects).empty(); }, 30));
    parent->send("connected " + rec->read(&imtest::Recorder::connects)[0]);
    // "send <text>", "picture", "voice <seconds>", "location"; "heard"
    // answers with the last text the parent sent.
    while (auto line = parent->receive(60)) {
        if (*line == "heard") {
            std::string last = "(nothing)";
            for (auto& [m, left] : rec->read(&imtest::Recorder::received))
                if (auto* t = dynamic_cast<TKTextMessage*>(m->content.get())) last = t->content.value_or("");
            parent->send("heard " + last);
            continue;
        }
        std::shared_ptr<TKMessageContent> content;
        if (line->rfind("send ", 0) == 0) {
            content = TKTextMessage::messageWithContent(line->substr(5));
        } else if (*line == "picture") {
            content = TKImageMessage::messageWithImage(imtest::picture(480, 360));
        } else if (line->rfind("voice ", 0) == 0) {
            AudioInput::useTone(440, 0.3);
            auto recorder = AudioRecorder::withURL(AppHome::tmp() + "/teacher.caf", {}, nullptr);
            if (!recorder || !recorder->record()) break;
            int seconds = std::atoi(line->c_str() + 6);
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            recorder->stop();
            std::ifstream in(recorder->url(), std::ios::binary);
            content = TKVoiceMessage::messageWithAudio(
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), seconds);
        } else if (*line == "location") {
            content = TKLocationMessage::messageWithLocationImage(imtest::picture(360, 207), {39.9087, 116.3975},
                                                                  std::string("天安门"));
        } else {
            break;
        }
        std::size_t before = rec->read(&imtest::Recorder::sends).size();
        TKIMClient::sharedTKIMClient().sendMessage(1, "PN0001", content, rec, {});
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
        fe_.reset();
        // Still running after this, or failed, fails the test; the process
        // is ended when the fixture goes.
        if (teacherStarted_) {
            teacher_.send("quit");
            EXPECT_EQ(teacher_.wait(60), std::optional<int>(0))
                << "the teacher's process: nullopt if it still ran 60 s after \"quit\", else its exit status";
        }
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

    // The teacher's client online in the other process, the application
    // launched, the parent signed in and on the Message tab.
    void signInWithTheTeacherOnline() {
        teacherStarted_ = true;
        ASSERT_TRUE(teacher_.start("MessageTabPeer.DISABLED_Teacher",
                                   {{"ZORVO_HOME", home_ + "/teacher"}, {kSettingVar, setting(backend)}}));
        ASSERT_EQ(teacher_.receive(60).value_or(""), "connected ok:TR0001");
        ASSERT_NO_FATAL_FAILURE(signIn());
    }
    // The application launched, the parent signed in and on the Message tab.
    void signIn() {
        Application::shared().launch(AppDelegate::shared(), Json::object());
        fe_ = std::make_unique<TerminalFrontEnd>(log_);
        fe_->expectTimeout = 5.0;
        for (const char* line :
             {"expect 请输入您的手机号", "type 请输入您的手机号 13800138000", "type 请输入您的密码 123456", "return",
              "tap 登录", "expect 首页", "alert 不播放", "tap 消息"})
            ASSERT_TRUE(fe_->execute(line)) << line << "\n" << log_.str();
    }

    // The application quits as its process ends (its messaging stopped, the
    // store closed, every screen and shared state gone; the home stays) and
    // starts again against the same back end: the saved login signs the
    // parent in, and the Message tab shows.
    void quitAndStartAgain() {
        fe_.reset();
        imtest::stopClient();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
        testsupport::resetProcessState();
        Application::shared().launch(AppDelegate::shared(), Json::object());
        fe_ = std::make_unique<TerminalFrontEnd>(log_);
        fe_->expectTimeout = 5.0;
        for (const char* line : {"expect 首页", "tap 消息", "expect 王芳"})
            ASSERT_TRUE(fe_->execute(line)) << line << "\n" << log_.str();
    }
    // The texts of the open chat's rows, top to bottom.
    static std::vector<std::string> chatTexts() {
        auto chat = std::dynamic_pointer_cast<TKChatViewController>(Inspector().topScreen());
        std::vector<std::string> out;
        if (!chat) return {"(no chat)"};
        for (auto& m : chat->messages())
            if (auto* t = dynamic_cast<TKTextMessage*>(m->content.get())) out.push_back(t->content.value_or(""));
        return out;
    }

    SampleBackend backend;
    bool teacherStarted_ = false;
    testsupport::PeerProcess teacher_;
    std::ostringstream log_;
    std::unique_ptr<TerminalFrontEnd> fe_;
};

TEST_F(MessageTabTest, ATextFromTheTeacherShowsInTheMessageTabRingsOnceNotifiesOnceAndIsReadOnceOpened) {
    ASSERT_NO_FATAL_FAILURE(signInWithTheTeacherOnline());
    auto& fe = *fe_;
    auto& log = log_;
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

// The sample teacher answers the parent's text and the parent clears the
// chat in its settings. The back end answers the next pull with the
// message at the asked sync time again (the answer), as a server may: when
// the application starts again it stays cleared, neither in the Message
// tab (no unread answer) nor in the chat, where a new text and its answer
// are then all there is.
TEST_F(MessageTabTest, AChatClearedInItsSettingsStaysClearedWhenTheApplicationStartsAgain) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto& log = log_;
    const std::string answer = SampleMessaging::kDefaultAcknowledgement;
    for (const std::string& line :
         std::vector<std::string>{"expect 欢迎使用家校通", "row 王芳", "type chat_input_textView 王老师好", "return",
                                  "expect " + answer, "tap 设置", "row 清空聊天记录", "alert 确定", "back"})
        ASSERT_TRUE(fe_->execute(line)) << line << "\n" << log.str();
    ASSERT_EQ(chatTexts(), std::vector<std::string>{});
    ASSERT_TRUE(fe_->execute("back")) << log.str();

    auto& tmtp = backend.messaging().tmtp();
    auto pulls = [&] {
        int n = 0;
        for (auto& f : tmtp.frames()) n += f.topic == "pullMsg";
        return n;
    };
    const int pulledBefore = pulls();
    ASSERT_NO_FATAL_FAILURE(quitAndStartAgain());
    // The pull of the new connection, answered with the cleared answer
    // first, its answer stored, and its messages' time to come.
    ASSERT_TRUE(tickUntil([&] {
        auto* client = TokaloClient::Instance();
        return pulls() > pulledBefore && client && !client->SyncInProgress();
    })) << log.str();
    for (int i = 0; i < 40; ++i) {
        ui.run();
        advance(0.05);
    }
    EXPECT_EQ(teacherRow().find(answer), std::string::npos) << teacherRow();
    EXPECT_EQ(teacherRow().substr(teacherRow().rfind('|')), "|-") << teacherRow();

    for (const char* line : {"row 王芳", "type chat_input_textView 王老师再见", "return"})
        ASSERT_TRUE(fe_->execute(line)) << line << "\n" << log.str();
    ASSERT_TRUE(tickUntil([&] { return chatTexts().size() >= 2 && chatTexts().back() == answer; })) << log.str();
    EXPECT_EQ(chatTexts(), (std::vector<std::string>{"王老师再见", answer}));
}

// The parent's open chat with the teacher (the teacher's client in the
// other process): a text, an emoji, a recording and a place arrive as
// their rows with their sizes; the parent's text and emoji reach
// the teacher; the recording plays and is then listened; the screen is
// drawn with nothing under its bar.
TEST_F(MessageTabTest, WhatTheTeacherSendsArrivesInTheOpenChatAsItsRows) {
    ASSERT_NO_FATAL_FAILURE(signInWithTheTeacherOnline());
    auto& fe = *fe_;
    auto& log = log_;
    ASSERT_TRUE(tickUntil([&] { return teacherRow().find("欢迎使用家校通") != std::string::npos; })) << teacherRow();
    ASSERT_TRUE(fe.execute("row 王芳")) << log.str();
    auto chat = std::dynamic_pointer_cast<TKChatViewController>(Inspector().topScreen());
    ASSERT_TRUE(chat) << log.str();
    std::size_t before = chat->messages().size();

    for (const char* what : {"send 明天春游", "send \xf0\x9f\x98\x8a", "picture", "voice 2", "location"})
        ASSERT_EQ(teacher_.send(what) ? teacher_.receive(60).value_or("") : "", "sent 0") << what;
    ASSERT_TRUE(tickUntil([&] { return chat->messages().size() == before + 5; })) << log.str();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    auto text = std::dynamic_pointer_cast<TKTextMessageCell>(cells[before]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->msgContentLabel->text, "明天春游");
    EXPECT_EQ(text->bubbleBg->frame().x(), 65) << "the teacher's side";
    auto emoji = std::dynamic_pointer_cast<TKTextMessageCell>(cells[before + 1]);
    ASSERT_TRUE(emoji);
    EXPECT_EQ(emoji->msgContentLabel->text, "\xf0\x9f\x98\x8a");
    // The teacher's 480 x 360 picture, shown by its thumbnail's proportions.
    auto picture = std::dynamic_pointer_cast<TKImageMessageCell>(cells[before + 2]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pictureView->frame().x(), 65) << "the teacher's side";
    EXPECT_NEAR(picture->pictureView->frame().width() / picture->pictureView->frame().height(), 4.0 / 3.0, 0.02);
    auto voice = std::dynamic_pointer_cast<TKVoiceMessageCell>(cells[before + 3]);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->voiceDuraionLabel->text, "2''");
    EXPECT_EQ(voice->bubbleBg->frame().width(), 64);
    auto place = std::dynamic_pointer_cast<TKLocationMessageCell>(cells[before + 4]);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->pictureView->frame().size, Size(180, 103.5));
    EXPECT_EQ(place->locationNameLabel->text, "天安门");

    // The recording plays at a tap and is listened from then on.
    ASSERT_TRUE(ui.tap(voice->bubbleBg));
    EXPECT_TRUE(TKVoiceMessageCell::isPlaying());
    auto stored = TKIMClient::sharedTKIMClient().getLatestMessages(1, "TR0001", 3);
    ASSERT_TRUE(stored);
    bool listened = false;
    for (auto& m : *stored)
        if (m->messageId == chat->messages()[before + 3]->messageId) listened = m->receivedStatus == 2;
    EXPECT_TRUE(listened);
    advance(3);
    ui.run();
    EXPECT_FALSE(TKVoiceMessageCell::isPlaying());

    // The parent answers with a text and an emoji.
    ASSERT_TRUE(fe.execute("type chat_input_textView 好的\xf0\x9f\x98\x8a")) << log.str();
    ASSERT_TRUE(fe.execute("return")) << log.str();
    std::string heard;
    for (int i = 0; i < 40 && heard != "heard 好的\xf0\x9f\x98\x8a"; ++i) {
        runUntil([] { return false; }, 0.25);
        advance(0.25);
        teacher_.send("heard");
        heard = teacher_.receive(60).value_or("");
    }
    EXPECT_EQ(heard, "heard 好的\xf0\x9f\x98\x8a");

    ASSERT_TRUE(fe.execute("shot " + fs_util::join(AppHome::tmp(), "chat.png"))) << log.str();
    for (auto& fault : apptest::frameFaults(*ui.window())) ADD_FAILURE() << "chat: " << fault;
}

}  // namespace
