// The chat's bottom bar on its own, over a bare root view and message list
// in a window, without a chat screen: the five bottom-bar states and the
// switches that reach them, the list shortened to the bar, the keyboard,
// and the emoji keyboard typing into the field and sending through the
// parent.
#include <gtest/gtest.h>

#include "messaging/kit/TKChatInputBarController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// What the bar hands to its chat, recorded.
struct TypedTextRecorder : TKChatSessionInputBarParent {
    std::string content;
    std::vector<std::string> sent;
    void setMsgContent(const std::string& text) override { content = text; }
    void sendTextMessage() override { sent.push_back(content); }
};

// What the hold-to-talk button's touches reached, in order.
struct TalkRecorder : TKChatHoldToTalk {
    std::vector<std::string> touches;
    void voiceRecordButtonTouchDown() override { touches.push_back("down"); }
    void voiceRecordBtnStop() override { touches.push_back("stop"); }
    void voiceRecordButtonTouchCancel() override { touches.push_back("cancel"); }
    void voiceRecordButtonTouchUpOutside() override { touches.push_back("up outside"); }
    void voiceRecordButtonTouchDragExit() override { touches.push_back("drag exit"); }
    void voiceRecordButtonTouchDragEnter() override { touches.push_back("drag enter"); }
};

class ChatInputBarControllerTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window_ = makeWindow();
        root_ = std::make_shared<View>(Rect(0, 64, 320, 504));
        window_->addSubview(root_);
        list_ = std::make_shared<TableView>(root_->bounds());
        root_->addSubview(list_);
        bar_ = std::make_shared<TKChatInputBarController>(root_, list_, [this] { return rows_; });
        bar_->install(parent_, talk_);
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(
            kKeyboardWillShowNotification, [this](const Notification& n) { bar_->onKeyboard_show(n); }, this);
        center.addObserver(
            kKeyboardWillHideNotification, [this](const Notification& n) { bar_->onKeyboard_hide(n); }, this);
        bar_->layoutBottomBarWithStatus(0);
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        ScreenTest::TearDown();
    }
    void expectState(std::int64_t state, double barTop, double plusTop, double emojiTop) {
        EXPECT_EQ(bar_->currentBottomBarStatus(), state);
        EXPECT_EQ(bar_->msgInputBar->frame().y(), barTop) << "state " << state;
        EXPECT_EQ(bar_->multiActionView->frame().y(), plusTop) << "state " << state;
        EXPECT_EQ(bar_->emojiView->frame().y(), emojiTop) << "state " << state;
        EXPECT_EQ(list_->frame().height(), barTop) << "state " << state;
        EXPECT_EQ(bar_->msgInputBar->emojiBtn->isSelected(), state == 3) << "state " << state;
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<View> root_;
    std::shared_ptr<TableView> list_;
    int rows_ = 0;
    std::shared_ptr<TypedTextRecorder> parent_ = std::make_shared<TypedTextRecorder>();
    std::shared_ptr<TalkRecorder> talk_ = std::make_shared<TalkRecorder>();
    std::shared_ptr<TKChatInputBarController> bar_;
};

TEST_F(ChatInputBarControllerTest, TheSwitchesPlaceTheBarAndPanelsInTheFiveStates) {
    const double h = 504;
    auto& bar = *bar_->msgInputBar;
    EXPECT_EQ(bar_->availableHeight(), h);
    ASSERT_EQ(root_->subviews().size(), 4u) << "the list, the bar and the two panels";
    expectState(0, h - 48, h, h);

    ui.tap(bar.emojiBtn);
    expectState(3, h - 220 - 48, h, h - 220);
    ui.tap(bar.emojiBtn);
    expectState(0, h - 48, h, h);

    ui.tap(bar.additionalBtn);
    expectState(2, h - 100 - 48, h - 100, h);
    // From the plus panel straight to the emoji keyboard.
    ui.tap(bar.emojiBtn);
    expectState(3, h - 220 - 48, h, h - 220);
    ui.tap(bar.additionalBtn);
    expectState(2, h - 100 - 48, h - 100, h);
    ui.tap(bar.additionalBtn);
    expectState(0, h - 48, h, h);

    // Voice and typing switched, and back; a panel brings the field back.
    ui.tap(bar.audioBtn);
    EXPECT_EQ(bar_->currentBottomBarStatus(), 4);
    EXPECT_TRUE(bar.isPressTalkShown());
    ui.tap(bar.audioBtn);
    EXPECT_FALSE(bar.isPressTalkShown());
    ui.tap(bar.audioBtn);
    ui.tap(bar.emojiBtn);
    expectState(3, h - 220 - 48, h, h - 220);
    EXPECT_FALSE(bar.isPressTalkShown());

    // Back to rest; at rest it changes nothing.
    bar_->tap4ResetDefaultBottomBarStatus();
    expectState(0, h - 48, h, h);
    bar_->tap4ResetDefaultBottomBarStatus();
    expectState(0, h - 48, h, h);
}

TEST_F(ChatInputBarControllerTest, TheBarSitsOnTheKeyboardAndGoesDownWithIt) {
    const double h = 504;
    auto& bar = *bar_->msgInputBar;
    ui.tap(bar_->inputField());
    ui.settle();
    EXPECT_EQ(bar_->currentBottomBarStatus(), 1);
    EXPECT_LT(bar.frame().maxY(), h - 100);
    EXPECT_EQ(list_->frame().height(), bar.frame().y());
    EXPECT_EQ(bar_->multiActionView->frame().y(), h);
    EXPECT_EQ(bar_->emojiView->frame().y(), h);

    // A panel takes the keyboard away.
    ui.tap(bar.emojiBtn);
    ui.settle();
    EXPECT_FALSE(bar_->inputField()->isFirstResponder());
    expectState(3, h - 220 - 48, h, h - 220);

    ui.tap(bar_->inputField());
    ui.settle();
    EXPECT_EQ(bar_->currentBottomBarStatus(), 1);
    bar_->inputField()->resignFirstResponder();
    ui.settle();
    expectState(0, h - 48, h, h);

    // A grown bar keeps its height at the next layout.
    bar_->inputField()->text = "1\n2\n3\n4\n5\n6";
    bar_->inputField()->typeText("7");
    bar_->layoutBottomBarWithStatus(0);
    EXPECT_EQ(bar.frame(), Rect(0, h - 86, 320, 86));
}

TEST_F(ChatInputBarControllerTest, EmojiKeysTypeIntoTheFieldAndSendGoesToTheParent) {
    auto& field = *bar_->inputField();
    ui.tap(bar_->msgInputBar->emojiBtn);
    ui.tap(bar_->emojiView->emojiKeys[0]);
    ui.tap(bar_->emojiView->emojiKeys[1]);
    ui.tap(bar_->emojiView->deleteKeys[0]);
    EXPECT_EQ(field.text, "\xf0\x9f\x98\x8a");
    ui.tap(bar_->emojiView->sendButton);
    EXPECT_EQ(parent_->sent, std::vector<std::string>{"\xf0\x9f\x98\x8a"});

    // Emoji enough for several lines grow the bar; the send button brings it
    // back to one line.
    for (int i = 0; i < 60; ++i) ui.tap(bar_->emojiView->emojiKeys[static_cast<std::size_t>(i % 20)]);
    EXPECT_GT(bar_->msgInputBar->frame().height(), 48);
    ui.tap(bar_->emojiView->sendButton);
    EXPECT_EQ(parent_->sent.size(), 2u);
    EXPECT_EQ(field.frame().height(), TKChatSessionInputBarView::kMinFieldHeight);

    // A parent that is gone gets nothing, and nothing breaks.
    parent_.reset();
    ui.tap(bar_->emojiView->sendButton);
}

// The talk button shows in the voice state and hands every touch to the
// chat's recording.
TEST_F(ChatInputBarControllerTest, TheTalkButtonsTouchesReachTheRecording) {
    auto& bar = *bar_->msgInputBar;
    ui.tap(bar.audioBtn);
    auto& talk = *bar.pressTalkButton;
    ASSERT_FALSE(talk.hidden);
    for (auto event :
         {TouchDown, TouchDragExit, TouchDragEnter, TouchUpInside, TouchDown, TouchUpOutside, TouchDown, TouchCancel})
        talk.sendActions(event);
    EXPECT_EQ(talk_->touches, (std::vector<std::string>{"down", "drag exit", "drag enter", "stop", "down", "up outside",
                                                        "down", "cancel"}));
}

}  // namespace
