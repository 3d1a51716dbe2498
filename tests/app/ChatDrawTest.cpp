// The chat screen drawn as the "shot" command draws it, against the TMTP
// peer: a long text, an own text, an emoji sequence, a picture, a voice
// message, a location, a failed message, then the plus panel, the emoji keys
// and the copy/delete menu. Each is checked by its frames (no text outside
// its view, nothing under the bar) and left as a picture in the system's
// temporary folder ("zorvo-pictures") for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "FrameCheck.h"
#include "app/ScreenPicture.h"
#include "common/SANavigationController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKTextMessageCell.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/AppHome.h"
#include "platform/TextMetrics.h"
#include "platform/ui/MenuController.h"
#include "support/KitTest.h"

using namespace platform;

namespace {

class ChatDrawTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_FALSE(connectKit("tok-a").empty());
    }
    // Draws the window and checks its frames; "" or what went wrong.
    void draw(const std::string& name) {
        ui.settle();
        // Kept past the test's home, for a person to look at.
        auto folder = std::filesystem::temp_directory_path() / "zorvo-pictures";
        std::filesystem::create_directories(folder);
        std::string path = (folder / (name + ".png")).string();
        EXPECT_EQ(ScreenPicture(Inspector(window_.get())).writePng(path), "") << name;
        for (auto& fault : apptest::frameFaults(*window_)) ADD_FAILURE() << name << ": " << fault;
        RecordProperty(name, path);
    }
};

}  // namespace

TEST_F(ChatDrawTest, TheChatIsDrawnWithEveryKindOfRowThePanelsAndTheMenu) {
    auto from = [&](std::shared_ptr<TKMessageContent> c) {
        return client().insertMessage(1, "bob", "bob", std::move(c));
    };
    from(TKTextMessage::messageWithContent(
        "您好，欢迎使用家校通！这里可以和老师、家长们聊天，发送图片、语音和位置。Welcome to the school and home "
        "messaging: a longer text wraps over several lines inside its bubble."));
    advance(1);
    from(TKTextMessage::messageWithContent("👨‍👩‍👧 🇨🇳 👍🏽 😀"));
    advance(1);
    from(TKImageMessage::messageWithImage(imtest::picture(300, 200)));
    advance(1);
    from(TKVoiceMessage::messageWithAudio(std::string(16000, '\0'), 3));
    advance(1);
    from(TKLocationMessage::messageWithLocationImage(imtest::picture(360, 207), {39.9087, 116.3975},
                                                     std::string("天安门")));
    advance(1);

    auto chat = std::make_shared<TKChatViewController>();
    chat->currentTarget = "bob";
    chat->currentTargetName = "王芳";
    // In the application's own stack (its bar picture: the content starts below the bar).
    show<SANavigationController>(chat);
    // An own text that goes out, and one the service refuses (its row offers 重发).
    auto send = [&](const std::string& text, int status) {
        tmtp_.ackStatus = status;
        chat->inputField()->text = text;
        chat->inputField()->pressReturn();
        for (int i = 0; i < 100 && chat->SendingCount(); ++i) {
            runUntil([&] { return !chat->SendingCount(); }, 0.05);
            advance(0.25);
        }
        ASSERT_FALSE(chat->SendingCount()) << text;
    };
    send("王老师好，收到了，谢谢！", 0);
    send("没有发出去的话", 1);
    ASSERT_FALSE(chat->conversionDataSource->chatCellRepository.back()->msgStatusView->hidden);
    chat->inputField()->resignFirstResponder();
    chat->tap4ResetDefaultBottomBarStatus();
    draw("chat-rows");
    // Every text's bubble holds its whole wrapped text.
    for (auto& c : chat->conversionDataSource->chatCellRepository)
        if (auto t = std::dynamic_pointer_cast<TKTextMessageCell>(c)) {
            auto& label = *t->msgContentLabel;
            Size text = measureText(label.plainText(), label.font, {label.frame().width(), 1e9});
            EXPECT_GE(label.frame().height(), text.height) << label.plainText();
            EXPECT_LE(label.frame().maxY(), c->bubbleBg->bounds().height()) << label.plainText();
            EXPECT_LE(c->bubbleBg->convertRect(c->bubbleBg->bounds(), c.get()).maxY(), c->frame().height())
                << "the row holds the bubble: " << label.plainText();
        }
    chat->chatListTableView->scrollToRow({0, 0}, ScrollPosition::Top, false);
    draw("chat-top");
    ui.tap(chat->msgInputBar->additionalBtn);
    draw("chat-plus-panel");
    ui.tap(chat->msgInputBar->emojiBtn);
    draw("chat-emoji-keys");
    chat->tap4ResetDefaultBottomBarStatus();
    ui.settle();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_FALSE(cells.empty());
    std::shared_ptr<TKMessageCell> own;
    for (auto& c : cells)
        if (std::dynamic_pointer_cast<TKTextMessageCell>(c) && c->messageItem->messageDirection == 1) own = c;
    ASSERT_TRUE(own);
    chat->chatListTableView->scrollToRow(
        {0, static_cast<int>(std::find(cells.begin(), cells.end(), own) - cells.begin())}, ScrollPosition::Middle,
        false);
    ui.settle();
    ASSERT_TRUE(ui.longPress(own->bubbleBg));
    EXPECT_EQ(MenuController::shared().visibleTitles(), (std::vector<std::string>{"复制", "删除"}));
    draw("chat-menu");
}
