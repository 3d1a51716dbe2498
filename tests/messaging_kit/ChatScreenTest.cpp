// The chat screen against the navigation, TMTP and storage peers (alice
// signed in, bob the other side): its input bar, plus panel and bottom-bar
// states, the message rows and their sizes, paging the store by 10 with a
// pull, the time labels, sending and resending, the refusal notice, voice
// playback, the long-press menu and the draft.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "KitFixture.h"
#include "messaging/kit/TKChatSettingViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKImageMessageCell.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKLocationPickerViewController.h"
#include "messaging/kit/TKLocationViewController.h"
#include "messaging/kit/TKPreviewViewController.h"
#include "messaging/kit/TKTextMessageCell.h"
#include "messaging/kit/TKVoiceCaptureControl.h"
#include "messaging/kit/TKVoiceMessageCell.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "platform/DeviceInfo.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/Text.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/AudioRecorder.h"
#include "platform/services/Location.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/MenuController.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "support/PeerProcess.h"
#include "support/messaging/SlowLink.h"

using namespace platform;

namespace {

// A private text from `from`, as the service delivers it.
com::tokalo::sdk::DownStreamMessage chatDownstreamText(const std::string& from, const std::string& text) {
    static std::int64_t sent = 1700000000000;
    com::tokalo::sdk::DownStreamMessage m;
    m.set_fromuserid(from);
    m.set_type(com::tokalo::sdk::ChannelType(1));
    m.set_objectname("TK:TxtMsg");
    m.set_content("{\"content\":\"" + text + "\"}");
    m.set_sendtime(++sent);
    m.set_flags(0x31);
    return m;
}

// What the input bar asks of its chat screen, recorded.
struct BarParent : TKChatSessionInputBarParent {
    std::string content;
    std::vector<std::string> sent;
    void setMsgContent(const std::string& text) override { content = text; }
    void sendTextMessage() override { sent.push_back(content); }
};

class InputBarTest : public testsupport::ScreenTest {
protected:
    std::shared_ptr<BarParent> parent = std::make_shared<BarParent>();
    std::shared_ptr<TKChatSessionInputBarView> bar;
    void SetUp() override {
        ScreenTest::SetUp();
        bar = TKChatSessionInputBarView::initWithFrame(Rect(0, 456, 320, 48), parent);
        bar->currentPosY = 456;
    }
    TKTextView& field() { return *bar->msgColumnTextView; }
};

TEST_F(InputBarTest, TheFieldGrowsUpwardsBetweenItsLimitsAndReturnSendsOrEmpties) {
    EXPECT_EQ(bar->frame(), Rect(0, 456, 320, 48));
    EXPECT_EQ(field().accessibilityLabel, "chat_input_textView");
    // One line, then enough lines for more than 70 points: the bar grows from
    // its foot, 86 points at most.
    field().typeText("a");
    EXPECT_EQ(field().frame().height(), 32);
    EXPECT_EQ(bar->frame().maxY(), 504);
    for (int i = 0; i < 6; ++i) field().typeText("\xe6\x96\x87\n");  // 文, and lines the delegate sees as typed text
    field().text = "1\n2\n3\n4\n5\n6";
    field().typeText("7");
    EXPECT_EQ(field().frame().height(), TKChatSessionInputBarView::kMaxFieldHeight);
    EXPECT_EQ(bar->frame(), Rect(0, 456 - 38, 320, 86));
    EXPECT_EQ(bar->frame().maxY(), 504);

    // Return on blanks empties the field and sends nothing; on a letter and
    // blanks it sends the text as typed, and the bar is one line again.
    // Blanks are the Unicode space separators (U+3000 is what Chinese input
    // types) and the tab.
    for (const char* blank : {" \t ", "\u3000\u3000", "\u00a0\u2003\u202f\u205f\u3000\t", "\u1680\u200a"}) {
        field().text = blank;
        EXPECT_FALSE(field().pressReturn());
        EXPECT_EQ(field().text, "") << blank;
    }
    EXPECT_TRUE(parent->sent.empty());
    field().text = "a  ";
    field().pressReturn();
    ASSERT_EQ(parent->sent, std::vector<std::string>{"a  "});
    EXPECT_EQ(bar->frame(), Rect(0, 456, 320, 48));
    EXPECT_EQ(field().frame().height(), 32);
}

TEST_F(InputBarTest, TypedTextIsKeptWithin5000UnitsAndALongPasteIsCut) {
    field().text = std::string(4999, 'x');
    EXPECT_TRUE(field().typeText("y"));
    EXPECT_EQ(utf16Length(field().text), 5000u);
    EXPECT_FALSE(field().typeText("z"));
    EXPECT_EQ(utf16Length(field().text), 5000u);

    field().text.clear();
    std::string paste;
    for (int i = 0; i < 6000; ++i) paste += "\xe5\xad\xa6";  // 学
    EXPECT_FALSE(field().typeText(paste));
    EXPECT_EQ(utf16Length(field().text), 5000u) << "the paste is cut, not dropped";
    EXPECT_EQ(field().text, utf16Prefix(paste, 5000));
    // A cut never leaves half an emoji.
    field().text = std::string(4999, 'x');
    EXPECT_FALSE(field().typeText("\xf0\x9f\x98\x8a"));
    EXPECT_EQ(field().text, std::string(4999, 'x'));
}

TEST_F(InputBarTest, TheVoiceButtonSwitchesBetweenTypingAndHoldToTalk) {
    bar->showOrHidePressTalk(true);
    EXPECT_TRUE(field().hidden);
    EXPECT_FALSE(bar->pressTalkButton->hidden);
    EXPECT_EQ(bar->audioBtn->currentImage()->name(), "chat_setmode_key_btn_normal.png");
    EXPECT_EQ(bar->pressTalkButton->currentTitle(), "按住通话");
    bar->showOrHidePressTalk(false);
    EXPECT_FALSE(field().hidden);
    EXPECT_EQ(bar->audioBtn->currentImage()->name(), "chat_setmode_voice_btn_normal.png");
}

TEST(VoiceBubbleTest, TheBubbleGrowsTwoPointsASecondWithinTheRecordersLimits) {
    const std::pair<std::int64_t, double> cases[] = {{1, 62},       {30, 120}, {60, 180},
                                                     {100000, 180}, {-5, 60},  {INT64_MIN, 60}};
    for (auto [seconds, width] : cases) EXPECT_EQ(TKVoiceMessageCell::bubbleWidth(seconds), width) << seconds;
}

// ---- the plus panel

TEST(PlusPanelTest, TheSlotsShowByConversationAndSwitchesWithoutAGap) {
    struct Case {
        bool call, location;
        std::vector<std::string> shown;
        double callX;
    };
    const Case cases[] = {
        {true, true, {"相册", "拍照", "位置", "语音通话"}, 255},
        {true, false, {"相册", "拍照", "语音通话"}, 175},
        {false, true, {"相册", "拍照", "位置"}, 255},
        {false, false, {"相册", "拍照"}, 255},
    };
    for (const auto& c : cases) {
        auto panel = TKMultiActionView::initWithFrame(Rect(0, 0, 320, 100));
        panel->setPhonecallBtnHidden(!c.call);
        panel->setLocationBtnHidden(!c.location);
        panel->setLocationBtnHidden(false);  // never shown again
        std::vector<std::string> shown;
        for (auto& b : panel->buttons)
            if (!b->hidden) shown.push_back(b->accessibilityLabel);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(panel->actionButtonNum, 4);
        EXPECT_EQ(panel->phoneCallBtn->frame().x(), c.callX);
        auto callCaption = std::dynamic_pointer_cast<Label>(panel->viewWithTag(TKMultiActionView::kCallCaptionTag));
        ASSERT_TRUE(callCaption);
        EXPECT_EQ(callCaption->hidden, !c.call);
        EXPECT_EQ(callCaption->frame(), Rect(c.callX, 73, 50, 13));
        EXPECT_EQ(panel->viewWithTag(TKMultiActionView::kLocationCaptionTag)->hidden, !c.location);
    }
    EXPECT_EQ(TKMultiActionView::slotFrame(2), Rect(175, 15, 50, 50));
}

// ---- the screen

class ChatScreenTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        TKVoiceMessageCell::resetPlaybackForTesting();
        TKIM::connectWithToken(
            "tok-a", [this](const std::string& user) { connected_ = user; }, [](std::int64_t) {});
        ASSERT_TRUE(runUntil([&] { return !connected_.empty(); }));
    }
    void TearDown() override {
        TKChatViewController::hooks() = TKChatViewController::defaultHooks();
        TKVoiceMessageCell::resetPlaybackForTesting();
        KitTest::TearDown();
    }
    std::shared_ptr<TKChatViewController> open(std::uint64_t type = 1, const std::string& target = "bob") {
        auto chat = std::make_shared<TKChatViewController>();
        chat->conversationType = type;
        chat->currentTarget = target;
        chat->currentTargetName = "Bob";
        nav_ = show(chat);
        return chat;
    }
    std::shared_ptr<TKMessage> fromBob(std::shared_ptr<TKMessageContent> content, std::uint64_t type = 1,
                                       const std::string& target = "bob") {
        return client().insertMessage(type, target, "bob", std::move(content));
    }
    static std::shared_ptr<TKMessageContent> text(const std::string& t) { return TKTextMessage::messageWithContent(t); }
    bool tickMain(const std::function<bool()>& cond, double maxSeconds = 15, double step = 0.25) {
        for (double t = 0; t <= maxSeconds; t += step) {
            if (runUntil(cond, 0.05)) return true;
            advance(step);
        }
        return runUntil(cond, 2);
    }
    // The texts of the rows, top to bottom.
    static std::vector<std::string> rowTexts(TKChatViewController& chat) {
        std::vector<std::string> out;
        for (auto& m : chat.messages())
            if (auto* t = dynamic_cast<TKTextMessage*>(m->content.get())) out.push_back(t->content.value_or(""));
        return out;
    }
    // The row shown at the top of the list.
    static int topRow(TKChatViewController& chat) {
        auto& table = *chat.chatListTableView;
        double top = table.contentOffset().y + table.adjustedContentInset().top;
        for (int r = 0; r < table.numberOfRows(0); ++r)
            if (table.rectForRow({0, r}).maxY() > top + 0.5) return r;
        return -1;
    }
    std::string recordTone(double seconds) {
        AudioInput::useTone(440, 0.3);
        auto recorder = AudioRecorder::withURL(AppHome::tmp() + "/test-tone.caf", {}, nullptr);
        EXPECT_TRUE(recorder && recorder->record());
        advance(seconds);
        recorder->stop();
        std::ifstream in(recorder->url(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string connected_;
    std::shared_ptr<NavigationController> nav_;
};

TEST_F(ChatScreenTest, APlainPrivateChatHasItsBarsAndTheBottomBarFollowsTheFiveStates) {
    auto chat = open();
    EXPECT_TRUE(nav_->topViewController()->navigationItem().rightBarButtonItem) << "settings button";
    double h = chat->view()->bounds().height();
    auto& bar = *chat->msgInputBar;
    auto expectState = [&](std::int64_t state, double barTop, double plusTop, double emojiTop) {
        EXPECT_EQ(chat->currentBottomBarStatus(), state);
        EXPECT_EQ(bar.frame().y(), barTop) << "state " << state;
        EXPECT_EQ(chat->multiActionView->frame().y(), plusTop) << "state " << state;
        EXPECT_EQ(chat->emojiView->frame().y(), emojiTop) << "state " << state;
        EXPECT_EQ(chat->chatListTableView->frame().height(), barTop) << "state " << state;
        EXPECT_EQ(bar.emojiBtn->isSelected(), state == 3);
    };
    expectState(0, h - 48, h, h);

    ui.tap(bar.emojiBtn);
    expectState(3, h - 220 - 48, h, h - 220);
    ui.tap(bar.emojiBtn);
    expectState(0, h - 48, h, h);

    // The plus panel brings the text field back from hold-to-talk.
    ui.tap(bar.audioBtn);
    EXPECT_EQ(chat->currentBottomBarStatus(), 4);
    EXPECT_TRUE(bar.isPressTalkShown());
    ui.tap(bar.additionalBtn);
    expectState(2, h - 100 - 48, h - 100, h);
    EXPECT_FALSE(bar.isPressTalkShown());

    // A tap on the list brings the bar down; at rest it changes nothing.
    chat->tap4ResetDefaultBottomBarStatus();
    expectState(0, h - 48, h, h);
    chat->tap4ResetDefaultBottomBarStatus();
    expectState(0, h - 48, h, h);

    // The keyboard: the bar sits on it, and goes down with it.
    ui.tap(chat->inputField());
    ui.settle();
    EXPECT_EQ(chat->currentBottomBarStatus(), 1);
    EXPECT_LT(bar.frame().maxY(), h - 100);
    EXPECT_EQ(chat->chatListTableView->frame().height(), bar.frame().y());
    chat->inputField()->resignFirstResponder();
    ui.settle();
    expectState(0, h - 48, h, h);

    // A grown bar keeps its height at the next layout.
    chat->inputField()->text = "1\n2\n3\n4\n5\n6";
    chat->inputField()->typeText("7");
    chat->layoutBottomBarWithStatus(0);
    EXPECT_EQ(bar.frame(), Rect(0, h - 86, 320, 86));
}

TEST_F(ChatScreenTest, ThePanelsSlotsAndTheSettingsButtonFollowTheOpenersSwitches) {
    struct Case {
        std::uint64_t type;
        bool voip, poi, settings;
        std::vector<std::string> shown;
        bool settingsButton, inputBar;
    };
    const Case cases[] = {
        {1, true, true, true, {"相册", "拍照", "位置", "语音通话"}, true, true},
        {3, true, true, true, {"相册", "拍照", "位置"}, true, true},
        {1, true, false, false, {"相册", "拍照", "语音通话"}, false, true},
        {6, true, true, true, {"相册", "拍照"}, false, false},
    };
    for (const auto& c : cases) {
        auto chat = std::make_shared<TKChatViewController>();
        chat->conversationType = c.type;
        chat->currentTarget = "bob";
        chat->enableVoIP = c.voip;
        chat->enablePOI = c.poi;
        chat->enableSettings = c.settings;
        nav_ = show(chat);
        std::vector<std::string> shown;
        for (auto& b : chat->multiActionView->buttons)
            if (!b->hidden) shown.push_back(b->accessibilityLabel);
        if (c.type != 6) {
            EXPECT_EQ(shown, c.shown) << "type " << c.type;
        }
        EXPECT_EQ(chat->navigationItem().rightBarButtonItem != nullptr, c.settingsButton) << "type " << c.type;
        EXPECT_EQ(!chat->msgInputBar->hidden, c.inputBar) << "type " << c.type;
    }
}

TEST_F(ChatScreenTest, TheRightBarButtonOpensTheSettingsTheOpenerGave) {
    std::string asked;
    TKChatViewController::hooks().settingsScreen = [&](const std::string& target, std::uint64_t type) {
        asked = target + "/" + std::to_string(type);
        return std::make_shared<TKBasicViewController>();
    };
    open(2, "d1");
    ASSERT_TRUE(ui.tapRightBarButton(*nav_));
    ui.settle();
    EXPECT_EQ(asked, "d1/2");
    EXPECT_EQ(nav_->viewControllers().size(), 2u);
}

// Without a hook of the opener's, the settings button opens the kit's own
// settings screen; clearing the history there empties the chat it came from.
TEST_F(ChatScreenTest, TheKitsSettingsOpenFromTheChatAndClearingEmptiesIt) {
    fromBob(text("m1"));
    fromBob(text("m2"));
    auto chat = open(1, "bob");
    ASSERT_EQ(rowTexts(*chat).size(), 2u);
    ASSERT_TRUE(ui.tapRightBarButton(*nav_));
    ui.settle();
    auto settings = std::dynamic_pointer_cast<TKChatSettingViewController>(nav_->topViewController());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->targetId, "bob");
    EXPECT_EQ(settings->conversationType, 1u);
    ui.tapRow(*settings->tableView, {0, 2});
    ASSERT_NE(ui.alert(), nullptr);
    ui.pressAlertButton("确定");
    ui.settle();
    EXPECT_TRUE(rowTexts(*chat).empty());
    EXPECT_EQ(chat->chatListTableView->numberOfRows(0), 0);
}

TEST(TimeLabelRuleTest, ARowShowsItsTimeFrom61SecondsAfterThePreviousMessage) {
    struct Case {
        std::uint64_t firstDirection;
        std::int64_t firstSent, firstReceived;
        std::uint64_t secondDirection;
        std::int64_t secondSent, secondReceived;
        bool hidden;
    };
    // Own messages count their sent time, received ones their received time.
    const Case cases[] = {
        {2, 0, 1'000'000, 2, 0, 1'060'999, true},
        {2, 0, 1'000'000, 2, 0, 1'061'000, false},
        {2, 0, 1'061'000, 2, 0, 1'000'000, false},
        {1, 1'000'000, 5'000'000, 2, 9'000'000, 1'030'000, true},
        {1, 1'000'000, 1'000'000, 2, 1'000'000, 1'090'000, false},
    };
    for (const auto& c : cases) {
        TKConversionDataSource source;
        std::vector<std::shared_ptr<TKMessage>> ms;
        for (int i = 0; i < 2; ++i) {
            auto m = TKMessage::initWithType(1, "bob", i ? c.secondDirection : c.firstDirection, i + 1,
                                             TKTextMessage::messageWithContent("x"));
            m->sentTime = i ? c.secondSent : c.firstSent;
            m->receivedTime = i ? c.secondReceived : c.firstReceived;
            source.addMessage(m);
        }
        ASSERT_EQ(source.chatCellRepository.size(), 2u);
        EXPECT_FALSE(source.isHideCellTimeLabel(0));
        EXPECT_EQ(source.isHideCellTimeLabel(1), c.hidden) << c.secondReceived;
        // The row loses the 35-point band when its label hides; never below 66.
        TableView table;
        double tall = source.chatCellRepository[1]->frame().height();
        double height = source.heightForRow(table, {0, 1});
        EXPECT_EQ(height, std::max(66.0, c.hidden ? tall - 35 : tall));
        EXPECT_EQ(source.chatCellRepository[1]->msgtimeLabel->hidden, c.hidden);
        EXPECT_EQ(source.chatCellRepository[1]->messageContentView->frame().y(), c.hidden ? 0 : 35);
    }
}

TEST_F(ChatScreenTest, HistoryPagesByTenWhenTheListIsPulledDown) {
    for (int i = 0; i < 25; ++i) {
        fromBob(text("m" + std::to_string(i)));
        advance(1);
    }
    auto chat = open();
    EXPECT_EQ(rowTexts(*chat).size(), 10u);
    EXPECT_EQ(rowTexts(*chat).front(), "m15");
    EXPECT_EQ(rowTexts(*chat).back(), "m24");
    auto& table = *chat->chatListTableView;
    EXPECT_EQ(table.indexPathsForVisibleRows().back().row, 9) << "the newest row shows";

    auto expectPage = [&](std::size_t rows, const std::string& oldest, int keptTop) {
        ui.pullToRefresh(table);
        EXPECT_TRUE(chat->conversionDataSource->isLoading() || rowTexts(*chat).size() == rows);
        advance(0.6);
        ui.run();
        EXPECT_EQ(rowTexts(*chat).size(), rows);
        EXPECT_EQ(rowTexts(*chat).front(), oldest);
        if (keptTop >= 0) {
            EXPECT_EQ(topRow(*chat), keptTop) << "the message that was on top stays in view";
        }
    };
    expectPage(20, "m5", 10);
    expectPage(25, "m0", 5);
    expectPage(25, "m0", -1);
}

// A page whose messages are partly not shown (group notices have no row):
// the list scrolls by the rows it gained, so the message that was on top
// stays on top; and behind a whole page of hidden messages the older history
// is still reached (pages go on from the oldest message read, shown or not).
TEST_F(ChatScreenTest, APageWithHiddenMessagesKeepsTheTopMessageInView) {
    auto notice = [] {
        return std::shared_ptr<TKMessageContent>(
            TKGroupNotificationMessage::notificationWithOperation("Add", "bob", "{}", "notice", std::nullopt));
    };
    for (int i = 0; i < 5; ++i) {
        fromBob(text("oldest" + std::to_string(i)), 3, "class1");
        advance(1);
    }
    for (int i = 0; i < 10; ++i) {
        fromBob(notice(), 3, "class1");
        advance(1);
    }
    auto group = open(3, "class1");
    EXPECT_TRUE(rowTexts(*group).empty()) << "the newest page holds only notices";
    ui.pullToRefresh(*group->chatListTableView);
    advance(0.6);
    ui.run();
    EXPECT_EQ(rowTexts(*group), (std::vector<std::string>{"oldest0", "oldest1", "oldest2", "oldest3", "oldest4"}));
    nav_.reset();
    ui.settle();

    for (int i = 0; i < 10; ++i) {
        fromBob(i % 3 == 0 ? notice() : text("old" + std::to_string(i)));
        advance(1);
    }
    for (int i = 0; i < 10; ++i) {
        fromBob(text("new" + std::to_string(i)));
        advance(1);
    }
    auto chat = open();
    ASSERT_EQ(rowTexts(*chat).size(), 10u);
    ui.pullToRefresh(*chat->chatListTableView);
    advance(0.6);
    ui.run();
    ASSERT_EQ(rowTexts(*chat).size(), 16u);
    EXPECT_EQ(topRow(*chat), 6) << "new0 stays on top";
    EXPECT_EQ(rowTexts(*chat)[6], "new0");
}

// A peer's thumbnail the size of a camera picture shows as a thumbnail.
TEST_F(ChatScreenTest, AnOversizedThumbnailShowsWithinTheThumbnailSize) {
    auto m = std::make_shared<TKImageMessage>();
    m->thumbnailImage = imtest::picture(3000, 2000);
    m->imageUrl = "http://h/camera.jpg";
    fromBob(m);
    auto chat = open();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_EQ(cells.size(), 1u) << ui.dump();
    auto image = std::dynamic_pointer_cast<TKImageMessageCell>(cells[0]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pictureView->frame(), Rect(65, 10, 120, 80)) << "fitted into 240 x 240, shown at half";
    ASSERT_TRUE(image->pictureView->image);
    EXPECT_LE(image->pictureView->image->pixelBytes(), 240u * 160 * 3);
}

TEST_F(ChatScreenTest, RowsAreSizedByTheirContent) {
    auto thumbnailOf = [](int w, int h) {
        auto m = TKImageMessage::messageWithImage(imtest::picture(w, h));
        return m;
    };
    fromBob(text("x"));
    fromBob(thumbnailOf(480, 360));
    fromBob(TKLocationMessage::messageWithLocationImage(nullptr, {31.2, -121.5}, std::string("人民广场")));
    fromBob(TKVoiceMessage::messageWithAudio(recordTone(3), 3));
    fromBob(text("x"), 3, "g1");
    auto chat = open();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_EQ(cells.size(), 4u) << ui.dump();

    auto textCell = std::dynamic_pointer_cast<TKTextMessageCell>(cells[0]);
    ASSERT_TRUE(textCell);
    EXPECT_EQ(textCell->bubbleBg->frame().size, Size(50, 35)) << "the smallest bubble";
    EXPECT_EQ(textCell->bubbleBg->frame().x(), 65);

    auto image = std::dynamic_pointer_cast<TKImageMessageCell>(cells[1]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pictureView->frame(), Rect(65, 10, 120, 90)) << "240 x 180 shown at half";
    EXPECT_EQ(image->contentPlaceholder(), "[图片 120×90]");

    auto location = std::dynamic_pointer_cast<TKLocationMessageCell>(cells[2]);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->pictureView->frame().size, Size(180, 103.5));
    EXPECT_EQ(location->locationNameLabel->text, "人民广场");
    EXPECT_EQ(location->pictureView->image->name(), "tk_richcontentmsg_placeholder.png");

    auto voice = std::dynamic_pointer_cast<TKVoiceMessageCell>(cells[3]);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->bubbleBg->frame().width(), 66);
    EXPECT_EQ(voice->voiceDuraionLabel->text, "3''");
    EXPECT_EQ(voice->contentPlaceholder(), "[语音 未听]");

    // A group: the sender's name above the bubble, 23 points lower.
    auto group = open(3, "g1");
    auto groupText = std::dynamic_pointer_cast<TKTextMessageCell>(group->conversionDataSource->chatCellRepository[0]);
    ASSERT_TRUE(groupText);
    EXPECT_EQ(groupText->bubbleBg->frame().y(), 33);
    EXPECT_EQ(groupText->messageContentView->frame().height(), 58 + 20);
}

TEST_F(ChatScreenTest, TextsAndEmojiAreSentAndTheirRowsFollowTheSend) {
    auto chat = open();
    ui.typeInto(*chat->inputField(), "王老师好");
    chat->inputField()->pressReturn();
    EXPECT_EQ(chat->inputField()->text, "");
    ASSERT_EQ(rowTexts(*chat), std::vector<std::string>{"王老师好"});
    auto row = chat->conversionDataSource->chatCellRepository.back();
    EXPECT_TRUE(row->msgProgressView->isAnimating()) << "sending";
    EXPECT_TRUE(chat->SendingCount());
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));
    EXPECT_FALSE(row->msgProgressView->isAnimating());
    EXPECT_TRUE(row->msgStatusView->hidden);

    // Emoji keys, the delete key on an emoji, the keyboard's send button.
    ui.tap(chat->msgInputBar->emojiBtn);
    ASSERT_EQ(chat->currentBottomBarStatus(), 3);
    ui.tap(chat->emojiView->emojiKeys[0]);
    ui.tap(chat->emojiView->emojiKeys[1]);
    ui.tap(chat->emojiView->deleteKeys[0]);
    EXPECT_EQ(chat->inputField()->text, "\xf0\x9f\x98\x8a");
    ui.tap(chat->emojiView->sendButton);
    EXPECT_EQ(rowTexts(*chat).back(), "\xf0\x9f\x98\x8a");
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));

    // Three spaces are not sent; a tab is.
    chat->inputField()->text = "   ";
    ui.tap(chat->emojiView->sendButton);
    EXPECT_EQ(chat->inputField()->text, "   ");
    EXPECT_EQ(rowTexts(*chat).size(), 2u);
}

// Two sends in flight: the first result leaves the second one counted, so
// the screen stays in the data centre's list until the last result.
TEST_F(ChatScreenTest, TheSendingCountCountsOverlappingSends) {
    auto chat = open();
    TKKitDataCenter::shareData()->addConversationController(chat);
    tmtp_.ackPublish = false;
    for (const char* t : {"one", "two"}) {
        chat->inputField()->text = t;
        chat->inputField()->pressReturn();
    }
    EXPECT_EQ(chat->sendingCountValue(), 2);
    chat->responseSendMessageStatus(0, chat->messages()[0]->messageId);
    ui.run();
    EXPECT_TRUE(chat->SendingCount()) << "one send is still in flight";
    TKKitDataCenter::shareData()->removeInactiveController();
    EXPECT_EQ(TKKitDataCenter::shareData()->getConversationController("bob", 1), chat);
    chat->responseSendMessageStatus(0, chat->messages()[1]->messageId);
    ui.run();
    EXPECT_FALSE(chat->SendingCount());
}

// The receiver refuses (405): the message counts as delivered and the notice
// is added below it, in this conversation, whatever its type.
TEST_F(ChatScreenTest, TheRefusalNoticeGoesIntoTheConversationItself) {
    auto chat = open(3, "g1");
    tmtp_.ackStatus = 405;
    chat->inputField()->text = "hello";
    chat->inputField()->pressReturn();
    ASSERT_TRUE(tickMain([&] { return chat->messages().size() == 2; })) << ui.dump();
    auto notice = chat->messages().back();
    ASSERT_TRUE(dynamic_cast<TKInformationNotificationMessage*>(notice->content.get()));
    EXPECT_EQ(notice->conversationType, 3u);
    EXPECT_EQ(notice->targetId, "g1");
    EXPECT_TRUE(ui.sees(TKChatViewController::kRefusedNotice)) << ui.dump();
    EXPECT_TRUE(chat->conversionDataSource->chatCellRepository.front()->msgStatusView->hidden) << "delivered";
    auto stored = client().getLatestMessages(3, "g1", 5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u) << "the notice is stored with the group";
    auto privateOnes = client().getLatestMessages(1, "g1", 5);
    EXPECT_TRUE(!privateOnes || privateOnes->empty());
}

// A failed message is found by its id: resending the second failed text
// sends it, and the first stays where it is.
TEST_F(ChatScreenTest, ResendingAFailedMessageTakesThatMessageNotTheFirstRow) {
    auto chat = open();
    tmtp_.ackStatus = 1;
    for (const char* t : {"first", "second"}) {
        chat->inputField()->text = t;
        chat->inputField()->pressReturn();
    }
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_EQ(cells.size(), 2u);
    ASSERT_FALSE(cells[1]->msgStatusView->hidden) << "failed";
    std::int64_t firstId = chat->messages()[0]->messageId;
    tmtp_.ackStatus = 0;
    ui.tap(cells[1]->msgStatusView);
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));
    EXPECT_EQ(rowTexts(*chat), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(chat->messages()[0]->messageId, firstId);
    EXPECT_FALSE(cells[0]->msgStatusView->hidden) << "the first one still offers its resend";
    EXPECT_TRUE(cells[1]->msgStatusView->hidden);

    // A message that is no longer listed changes nothing.
    auto gone = TKMessage::initWithType(1, "bob", 1, 999999, text("gone"));
    chat->resendMessage(gone);
    EXPECT_EQ(rowTexts(*chat).size(), 2u);

    // The list's own entry, which the resend removes, is resent too.
    chat->resendMessage(chat->messages()[0]);
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));
    EXPECT_EQ(rowTexts(*chat), (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(cells[1]->msgStatusView->hidden);
}

// A backlog answered on a slow link (the session's second pull, about 20 KB
// at 1 KB a second) while the parent sends two texts: their
// acknowledgements come behind the answer on the one stream. While its
// bytes arrive, the rows keep sending and end sent, without 重发. When the
// answer stops for longer than the wait, the rows offer 重发 (as on a silent
// link); the acknowledgements that come after all take it away again and
// leave the texts sent in the store. The teacher gets each text once.
TEST_F(ChatScreenTest, TextsSentWhileABacklogTricklesInEndSentWithoutResend) {
    ASSERT_TRUE(tickMain([&] {
        return framesOnTopic("pullMsg") >= 1 && TokaloClient::Instance() && !TokaloClient::Instance()->SyncInProgress();
    }));
    auto chat = open();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    auto resendShown = [&] {
        return std::count_if(cells.begin(), cells.end(), [](auto& c) { return !c->msgStatusView->hidden; });
    };
    // One second later, `bytes` more of the answer (none: a second of
    // silence), read by the client.
    auto step = [&](std::size_t bytes) {
        advance(1);
        const double t = now();
        const std::size_t left = tmtp_.trickle(bytes);
        if (bytes > 0) {
            EXPECT_TRUE(testsupport::eventually([&] { return testsupport::messagingClientReadAt(t); }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the channel's checks run
        ui.run();
        return left;
    };
    for (bool stalls : {false, true}) {
        SCOPED_TRACE(stalls ? "the answer stops for 12 s" : "the answer keeps arriving");
        tmtp_.holdPullAnswers(true);
        ASSERT_TRUE(tmtp_.sendNotice("alice", 1, tmtp_.floodMailbox("alice", 40, 500)));
        ASSERT_TRUE(tickMain([&] { return tmtp_.heldPullAnswers() == 1; }, 2, 0.05));
        ASSERT_TRUE(tmtp_.trickleHeldPullAnswer());
        tmtp_.holdPullAnswers(false);
        for (int i = 0; i < 3; ++i) step(1000);
        const std::size_t firstRow = cells.size();
        for (const char* t : {"王老师好", "明天见"}) {
            chat->inputField()->text = t;
            chat->inputField()->pressReturn();
        }
        ASSERT_EQ(cells.size(), firstRow + 2);
        ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.mailbox("bob").size() == firstRow + 2; }));
        if (!stalls) {
            std::ptrdiff_t shownWhileArriving = 0;
            while (step(1000) > 0) shownWhileArriving = std::max(shownWhileArriving, resendShown());
            EXPECT_EQ(shownWhileArriving, 0) << "no 重发 while the answer arrives";
        } else {
            step(1000);
            for (int i = 0; i < 10; ++i) step(0);
            EXPECT_EQ(resendShown(), 0) << "10 s after the last byte";
            ASSERT_TRUE(tickMain([&] { return resendShown() == 2 && !chat->SendingCount(); }, 3));
            auto stored = client().getLatestMessages(1, "bob", 2);
            ASSERT_TRUE(stored && stored->size() == 2u);
            for (auto& m : *stored) EXPECT_EQ(m->sentStatus, TKSentStatusFailed);
            tmtp_.trickle(SIZE_MAX);
        }
        ASSERT_TRUE(tickMain([&] { return resendShown() == 0 && !chat->SendingCount(); }, 5)) << ui.dump();
        for (std::size_t r = firstRow; r < cells.size(); ++r)
            EXPECT_EQ(chat->messages()[r]->sentStatus, TKSentStatusSent);
        auto stored = client().getLatestMessages(1, "bob", 10);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->size(), firstRow + 2);
        for (auto& m : *stored) EXPECT_EQ(m->sentStatus, TKSentStatusSent);
        EXPECT_EQ(tmtp_.mailbox("bob").size(), firstRow + 2) << "each text reached the teacher once";
        EXPECT_EQ(tmtp_.connections(), 1);
    }
}

// ---- The application killed right after a late acknowledgement --------------

const char* kKilledHomeVar = "ZORVO_KILLED_APP_HOME";
const char* kKilledSettingVar = "ZORVO_KILLED_APP_SETTING";

// The parent's application in a second process (the test below kills it):
// signs in as alice in the test's home, sends a text whose acknowledgement
// the service holds, runs its clock past the wait (900) and tells the test;
// then waits for the acknowledgement that comes after all and tells the
// test the statuses its send delegate heard.
TEST(LateAcknowledgementKillPeer, DISABLED_ParentsApplication) {
    auto& test = testsupport::PeerLink::fromEnvironment();
    ASSERT_TRUE(test) << "runs only as the killed process of ChatScreenRestartTest";
    auto clock = platform::useManualClock();
    AppHome::setHome(testsupport::PeerLink::env(kKilledHomeVar));
    imtest::startClient(AppHome::documents(), testsupport::PeerLink::env(kKilledSettingVar));
    auto rec = std::make_shared<imtest::Recorder>();
    TKIMClient::connect(std::string("tok-a"), rec);
    ASSERT_TRUE(testsupport::eventually([&] { return !rec->read(&imtest::Recorder::connects).empty(); }, 30));
    TKIMClient::sharedTKIMClient().sendMessage(1, "bob", TKTextMessage::messageWithContent("王老师好"), rec, {});
    auto statuses = [&] {
        std::string out;
        for (auto& s : rec->read(&imtest::Recorder::sends)) out += " " + std::to_string(s.status);
        return out;
    };
    for (int i = 0; i < 300 && statuses().empty(); ++i) {
        clock->advance(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    test->send("failed" + statuses());
    ASSERT_TRUE(testsupport::eventually([&] { return rec->read(&imtest::Recorder::sends).size() == 2; }, 30));
    test->send("late" + statuses());
    test->receive(120);  // killed before any line comes
}

// The chat screens at the application's next start, against the same
// service (connected by the test itself).
class ChatScreenRestartTest : public ChatScreenTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        TKVoiceMessageCell::resetPlaybackForTesting();
    }
};

// A text whose acknowledgement comes after its wait (the row offered 重发,
// the late acknowledgement took it away), the application killed right
// after, before its store did anything else: at the next start the chat
// shows the text sent, without 重发, as the running application had it.
TEST_F(ChatScreenRestartTest, ATextAcknowledgedLateStaysSentWhenTheApplicationIsKilledRightAfter) {
    tmtp_.ackPublish = false;
    testsupport::PeerProcess app;
    ASSERT_TRUE(app.start("LateAcknowledgementKillPeer.DISABLED_ParentsApplication",
                          {{kKilledHomeVar, home_}, {kKilledSettingVar, navi_.settingFile()}}));
    ASSERT_EQ(app.receive(60), std::optional<std::string>("failed 900"));
    std::vector<testsupport::TmtpPeer::Frame> texts;
    for (auto& f : tmtp_.framesOfType(3))
        if (f.topic == "ppMsgP") texts.push_back(f);
    ASSERT_EQ(texts.size(), 1u);
    tmtp_.sendPuback(texts[0].messageId, 0);
    ASSERT_EQ(app.receive(60), std::optional<std::string>("late 900 0"));
    ASSERT_TRUE(app.signal(SIGKILL));
    app.wait(30);
    // Killed before the store's next operation: the file itself still has
    // the text sending, its results only in the send-result log.
    ASSERT_EQ(rows("send_status"), std::vector<std::string>{"10"});

    tmtp_.ackPublish = true;
    ASSERT_EQ(connectKit("tok-a"), "alice");
    auto chat = open();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_EQ(rowTexts(*chat), std::vector<std::string>{"王老师好"});
    EXPECT_TRUE(cells[0]->msgStatusView->hidden) << "no 重发\n" << ui.dump();
    EXPECT_EQ(chat->messages()[0]->sentStatus, TKSentStatusSent);
    EXPECT_EQ(rows("send_status"), std::vector<std::string>{"30"});
}

// A failed picture whose file has gone cannot be sent again: it stays, in
// the list and in the store.
TEST_F(ChatScreenTest, AFailedPictureWhoseFileIsGoneIsKept) {
    std::string path = AppHome::tmp() + "/picked.jpg";
    {
        auto jpeg = imtest::picture(200, 100)->jpegData(0.8);
        std::ofstream(path, std::ios::binary) << jpeg;
    }
    auto stored = client().insertMessage(1, "bob", connected_, TKImageMessage::messageWithImageURI(path));
    ASSERT_TRUE(stored);
    std::filesystem::remove(path);
    auto chat = open();
    ASSERT_EQ(chat->messages().size(), 1u);
    chat->resendMessage(chat->messages()[0]);
    EXPECT_EQ(chat->messages().size(), 1u);
    EXPECT_EQ(chat->messages()[0]->messageId, stored->messageId);
    auto still = client().getLatestMessages(1, "bob", 5);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), 1u);
    EXPECT_FALSE(chat->SendingCount());
}

// A received recording plays at one tap and marks itself listened; after a
// stop (leaving, another recording starting) one tap plays it again. A
// recording that cannot be played stays unheard.
TEST_F(ChatScreenTest, AVoiceMessagePlaysAtOneTapAndIsListenedOnlyWhenItPlayed) {
    auto broken = fromBob(TKVoiceMessage::messageWithAudio(std::nullopt, 2));
    advance(1);
    auto voice = fromBob(TKVoiceMessage::messageWithAudio(recordTone(2), 2));
    auto chat = open();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_EQ(cells.size(), 2u);
    auto brokenCell = std::dynamic_pointer_cast<TKVoiceMessageCell>(cells[0]);
    auto cell = std::dynamic_pointer_cast<TKVoiceMessageCell>(cells[1]);
    ASSERT_TRUE(cell && brokenCell);

    ui.tap(brokenCell->bubbleBg);
    EXPECT_FALSE(TKVoiceMessageCell::isPlaying());
    EXPECT_EQ(brokenCell->contentPlaceholder(), "[语音 未听]") << "nothing played";
    auto unread = [&](std::int64_t id) {
        auto page = client().getLatestMessages(1, "bob", 5);
        for (auto& m : page.value_or(std::vector<std::shared_ptr<TKMessage>>{}))
            if (m->messageId == id) return m->receivedStatus != 2;
        return true;
    };
    EXPECT_TRUE(unread(broken->messageId));

    ui.tap(cell->bubbleBg);
    EXPECT_TRUE(TKVoiceMessageCell::isPlaying());
    EXPECT_EQ(cell->contentPlaceholder(), "[语音 播放中]");
    EXPECT_FALSE(unread(voice->messageId));
    advance(1);
    EXPECT_NE(cell->playVoiceView->image->name(), "from_voice_play.png") << "the animation runs";

    // Stopped from outside: one tap plays again.
    NotificationCenter::defaultCenter().post(tkchat::kStopPlaying);
    EXPECT_FALSE(TKVoiceMessageCell::isPlaying());
    ui.tap(cell->bubbleBg);
    EXPECT_TRUE(TKVoiceMessageCell::isPlaying()) << "one tap after a stop plays";
    // A second tap stops it; the end of the recording ends it too.
    ui.tap(cell->bubbleBg);
    EXPECT_FALSE(TKVoiceMessageCell::isPlaying());
    ui.tap(cell->bubbleBg);
    advance(3);
    ui.run();
    EXPECT_FALSE(TKVoiceMessageCell::isPlaying());
    EXPECT_EQ(cell->contentPlaceholder(), "[语音]");
    EXPECT_EQ(cell->playVoiceView->image->name(), "from_voice_play3.png");
}

TEST_F(ChatScreenTest, ALongPressOffersCopyForTextsAndDeleteForEveryRow) {
    fromBob(text("复制我"));
    fromBob(TKImageMessage::messageWithImage(imtest::picture(100, 100)));
    fromBob(text("删除我"));
    auto chat = open();
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_EQ(cells.size(), 3u);
    auto& menu = MenuController::shared();

    ASSERT_TRUE(ui.longPress(cells[0]->bubbleBg));
    EXPECT_EQ(menu.visibleTitles(), (std::vector<std::string>{"复制", "删除"}));
    EXPECT_TRUE(chat->inputField()->blockActionMenu);
    ASSERT_TRUE(menu.simulateTap("复制"));
    EXPECT_EQ(Pasteboard::general().string(), "复制我");
    EXPECT_FALSE(chat->inputField()->blockActionMenu);

    ASSERT_TRUE(ui.longPress(cells[1]->bubbleBg));
    EXPECT_EQ(menu.visibleTitles(), std::vector<std::string>{"删除"});
    menu.simulateDismiss();

    std::int64_t id = chat->messages()[2]->messageId;
    ASSERT_TRUE(ui.longPress(cells[2]->bubbleBg));
    ASSERT_TRUE(menu.simulateTap("删除"));
    EXPECT_EQ(chat->messages().size(), 2u);
    auto stored = client().getLatestMessages(1, "bob", 5);
    ASSERT_TRUE(stored);
    for (auto& m : *stored) EXPECT_NE(m->messageId, id);
}

// A server may send a message again, live or at the head of the next pull
// (which asks from the sync time, the time of the newest message). A text
// from bob that the parent deleted with a long press stays deleted: neither
// brings its row back, in the chat or in the store, and the next text shows.
TEST_F(ChatScreenTest, ATextDeletedWithALongPressComesBackNeitherLiveNorWithTheNextPull) {
    auto chat = open();
    auto bobSends = [&](const std::string& t) {
        com::tokalo::sdk::DownStreamMessage m;
        m.set_fromuserid("bob");
        m.set_type(com::tokalo::sdk::ChannelType(1));
        m.set_objectname("TK:TxtMsg");
        m.set_content("{\"content\":\"" + t + "\"}");
        m.set_flags(0x31);
        m.set_sendtime(tmtp_.addMessage("alice", m));
        return m;
    };
    auto deleted = bobSends("删除我");
    ASSERT_TRUE(tmtp_.pushMessage("alice", deleted));
    ASSERT_TRUE(tickMain([&] { return rowTexts(*chat) == std::vector<std::string>{"删除我"}; }));
    ASSERT_TRUE(ui.longPress(chat->conversionDataSource->chatCellRepository.at(0)->bubbleBg));
    ASSERT_TRUE(MenuController::shared().simulateTap("删除"));
    ASSERT_TRUE(rowTexts(*chat).empty());

    ASSERT_TRUE(tmtp_.pushMessage("alice", deleted));
    auto next = bobSends("下一条");
    ASSERT_TRUE(tmtp_.sendNotice("alice", 1, next.sendtime()));
    ASSERT_TRUE(tickMain([&] { return !rowTexts(*chat).empty() && rowTexts(*chat).back() == "下一条"; }));
    tickMain([] { return false; }, 1);
    EXPECT_EQ(rowTexts(*chat), std::vector<std::string>{"下一条"});
    auto stored = client().getLatestMessages(1, "bob", 5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 1u);
}

// Two live chat screens: carol's left the stack but lives on (as one with a
// send in flight does in the data centre) while bob's shows. A long press, a
// delete and a picture tap in bob's chat are answered by bob's chat alone,
// and carol's, shown again, still opens its album.
TEST_F(ChatScreenTest, LiveChatScreensAnswerOnlyForTheirOwnConversationWhileTheyShow) {
    fromBob(text("删除我"));
    fromBob(TKImageMessage::messageWithImage(imtest::picture(300, 200)));
    client().insertMessage(1, "carol", "carol", text("carol的"));
    nav_ = show(std::make_shared<TKBasicViewController>());
    auto carol = std::make_shared<TKChatViewController>();
    carol->currentTarget = "carol";
    nav_->pushViewController(carol, false);
    ui.settle();
    ASSERT_TRUE(ui.tapBack(*nav_));
    ui.settle();
    auto bob = std::make_shared<TKChatViewController>();
    bob->currentTarget = "bob";
    nav_->pushViewController(bob, false);
    ui.settle();
    ASSERT_EQ(bob->messages().size(), 2u);

    auto& menu = MenuController::shared();
    std::int64_t id = bob->messages()[0]->messageId;
    ASSERT_TRUE(ui.longPress(bob->conversionDataSource->chatCellRepository[0]->bubbleBg));
    EXPECT_EQ(menu.visibleTitles(), (std::vector<std::string>{"复制", "删除"}));
    EXPECT_FALSE(carol->menuCell) << "the other chat keeps out of the menu";
    ASSERT_TRUE(menu.simulateTap("删除"));
    ui.settle();
    ASSERT_EQ(bob->messages().size(), 1u) << "the row leaves the chat it was deleted in";
    EXPECT_NE(bob->messages()[0]->messageId, id);
    EXPECT_EQ(bob->chatListTableView->numberOfRows(0), 1);
    EXPECT_EQ(carol->messages().size(), 1u);

    ASSERT_TRUE(ui.tap(bob->conversionDataSource->chatCellRepository[0]->bubbleBg));
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<NavigationController>(bob->presentedViewController()));
    EXPECT_FALSE(carol->presentedViewController()) << "a picture tapped elsewhere opens nothing here";
    bob->presentedViewController()->dismissViewController(false);
    ui.settle();

    ASSERT_TRUE(ui.tapBack(*nav_));
    ui.settle();
    nav_->pushViewController(carol, false);
    ui.settle();
    ASSERT_TRUE(ui.tap(carol->multiActionView->albumBtn));
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ImagePickerController>(carol->presentedViewController()))
        << "the chat shown again still opens its album";
}

TEST_F(ChatScreenTest, TheDraftIsKeptWhenLeavingAndPutBackWhenOpeningAgain) {
    fromBob(text("你好"));
    auto list = std::make_shared<TKBasicViewController>();
    nav_ = show(list);
    auto chat = std::make_shared<TKChatViewController>();
    chat->currentTarget = "bob";
    nav_->pushViewController(chat, false);
    ui.settle();
    chat->inputField()->text = "  写了一半\t";
    ASSERT_TRUE(ui.tapBack(*nav_));
    ui.settle();
    EXPECT_EQ(client().getTextMessageDraft(1, "bob").value_or(""), "写了一半");

    auto again = std::make_shared<TKChatViewController>();
    again->currentTarget = "bob";
    nav_->pushViewController(again, false);
    ui.settle();
    EXPECT_EQ(again->inputField()->text, "写了一半");
    EXPECT_EQ(client().getTextMessageDraft(1, "bob").value_or(""), "写了一半")
        << "kept in the store while the chat is open (the app may end)";
    again->inputField()->text += "，写完了";
    again->inputField()->pressReturn();
    ui.settle();
    EXPECT_EQ(rowTexts(*again).back(), "写了一半，写完了");
    EXPECT_EQ(client().getTextMessageDraft(1, "bob").value_or(""), "") << "sent, it is no draft";
}

TEST_F(ChatScreenTest, ReturnOnFullWidthSpacesSendsNothing) {
    auto chat = open();
    chat->inputField()->text = "\u3000\u3000 ";
    EXPECT_FALSE(chat->inputField()->pressReturn());
    ui.settle();
    EXPECT_EQ(chat->inputField()->text, "");
    EXPECT_TRUE(chat->messages().empty());
    auto stored = client().getLatestMessages(1, "bob", 5);
    EXPECT_TRUE(!stored || stored->empty()) << "nothing was sent";
}

// A chat room is joined when its screen opens and joined again each time
// the library reconnects while the screen shows (the screen is the
// reconnection delegate from will-appear to did-disappear).
TEST_F(ChatScreenTest, AnOpenChatRoomIsJoinedAgainAfterAReconnection) {
    auto joins = [&] {
        int n = 0;
        for (auto& f : tmtp_.frames())
            if (f.topic == "joinChrm" && f.target == "room-1") ++n;
        return n;
    };
    auto reconnectOverANewNetwork = [&](std::uint32_t flags) {
        NetworkReachability::setFlags(flags);
        runPending();
        advance(1.1);
        runPending();
    };
    auto room = open(4, "room-1");
    ASSERT_TRUE(tickMain([&] { return joins() == 1; }));
    advance(3);  // the transport keeps a channel younger than 2 s
    DeviceInfo::setRadioAccessTechnology(std::string(kRadioAccessTechnologyLTE));
    reconnectOverANewNetwork(ReachabilityFlag::Reachable | ReachabilityFlag::IsWWAN);
    EXPECT_TRUE(tickMain([&] { return joins() == 2; }, 5)) << joins();
    EXPECT_EQ(tmtp_.social.chatRoom("alice"), "room-1");

    // Left, the screen joins nothing more.
    nav_->pushViewController(std::make_shared<ViewController>(), false);
    ui.settle();
    advance(3);
    reconnectOverANewNetwork(ReachabilityFlag::Reachable);
    tickMain([] { return false; }, 2);
    EXPECT_EQ(joins(), 2);
    DeviceInfo::setRadioAccessTechnology(std::nullopt);
    NetworkReachability::setFlags(std::nullopt);
}

TEST_F(ChatScreenTest, AMessageArrivingForTheOpenChatIsListedOthersOnlyCount) {
    auto chat = open();
    tmtp_.deliverTo("alice", chatDownstreamText("bob", "来了"));
    ASSERT_TRUE(tickMain([&] { return !chat->messages().empty(); }));
    tmtp_.deliverTo("alice", chatDownstreamText("carol", "别处"));
    ASSERT_TRUE(tickMain([&] { return chat->leftBtnBubbleTip != nullptr; }));
    EXPECT_EQ(rowTexts(*chat), std::vector<std::string>{"来了"});
    EXPECT_EQ(chat->leftBtnBubbleTip->text, "1");
}

// A text received into an open chat adds its row alone: the rows in view
// keep their cells (nothing is laid out or asked again), the list follows
// to the new row while it sits at the bottom, and stays where the parent
// scrolled to otherwise. A message listed already (delivered twice) adds no
// row; one deleted and delivered again comes back.
TEST_F(ChatScreenTest, ATextReceivedIntoTheOpenChatAddsItsRowAlone) {
    auto chat = open();
    auto& table = *chat->chatListTableView;
    for (int i = 0; i < 20; ++i) tmtp_.deliverTo("alice", chatDownstreamText("bob", "第" + std::to_string(i) + "条"));
    ASSERT_TRUE(tickMain([&] { return chat->messages().size() == 20; }));
    ASSERT_TRUE(table.cellForRow({0, 19})) << "the list followed to the bottom";

    auto shown = table.visibleCells();
    const std::size_t requested = table.cellsRequested();
    tmtp_.deliverTo("alice", chatDownstreamText("bob", "新的一条"));
    ASSERT_TRUE(tickMain([&] { return chat->messages().size() == 21; }));
    EXPECT_TRUE(table.cellForRow({0, 20})) << "the new row is in view";
    EXPECT_EQ(table.cellsRequested() - requested, 1u) << "only the new row's cell was asked for";
    for (auto& cell : shown) {
        if (auto ip = table.indexPathForCell(*cell)) {
            EXPECT_EQ(table.cellForRow(*ip), cell);
        }
    }

    // Scrolled up, the list stays where it is; the row is added below.
    table.setContentOffset({0, 0});
    tmtp_.deliverTo("alice", chatDownstreamText("bob", "看不到的一条"));
    ASSERT_TRUE(tickMain([&] { return chat->messages().size() == 22; }));
    EXPECT_EQ(table.contentOffset().y, 0);
    EXPECT_EQ(table.numberOfRows(0), 22);

    // Listed once, whatever is delivered again; a deleted message returns.
    auto last = chat->messages().back();
    chat->onReceivedMessage(last);
    EXPECT_EQ(table.numberOfRows(0), 22);
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_TRUE(ui.longPress(cells.back()->bubbleBg));
    ASSERT_TRUE(MenuController::shared().simulateTap("删除"));
    EXPECT_EQ(chat->messages().size(), 21u);
    chat->onReceivedMessage(last);
    EXPECT_EQ(chat->messages().size(), 22u);
}

// Only this user's rows hear the send statuses, each its own message's: a
// long visit of received texts leaves no observer behind per row, and a
// status reaches the row of its message alone.
TEST_F(ChatScreenTest, ReceivedRowsDoNotObserveTheSendStatusesAndAStatusReachesItsRowAlone) {
    auto chat = open();
    auto& center = NotificationCenter::defaultCenter();
    const std::size_t before = center.observerCount(tkchat::kCellStatusNotification);
    for (int i = 0; i < 30; ++i) tmtp_.deliverTo("alice", chatDownstreamText("bob", "第" + std::to_string(i) + "条"));
    ASSERT_TRUE(tickMain([&] { return chat->messages().size() == 30; }));
    EXPECT_EQ(center.observerCount(tkchat::kCellStatusNotification), before) << "30 received rows observe nothing";

    for (const char* text : {"一", "二"}) {
        ui.typeInto(*chat->inputField(), text);
        chat->inputField()->pressReturn();
    }
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));
    EXPECT_EQ(center.observerCount(tkchat::kCellStatusNotification), before + 2) << "one observer per own row";
    auto& cells = chat->conversionDataSource->chatCellRepository;
    auto first = cells[cells.size() - 2], second = cells.back();
    ASSERT_TRUE(first->msgStatusView->hidden);
    ASSERT_TRUE(second->msgStatusView->hidden);
    center.post(tkchat::kCellStatusNotification, first->messageItem->messageId,
                {{tkchat::kMessageIdKey, first->messageItem->messageId},
                 {tkchat::kNotificationTypeKey, std::string(tkchat::kSendFail)}});
    EXPECT_FALSE(first->msgStatusView->hidden) << "the failed row offers the resend button";
    EXPECT_TRUE(second->msgStatusView->hidden);
}

// A long visit: 400 texts, the parent's and Bob's in turn, arrive in the
// open chat. The cells held (and the own rows observing their statuses)
// stay within a few screens, not one per message; a row scrolled back to
// shows its text again, every row at the height it had, the time bands as
// the 61 s rule gives them.
TEST_F(ChatScreenTest, ALongVisitHoldsTheCellsOfAFewScreensAndRowsShowAgainAsTheyWere) {
    auto chat = open();
    auto& center = NotificationCenter::defaultCenter();
    const std::size_t observers = center.observerCount(tkchat::kCellStatusNotification);
    constexpr int kTexts = 400;
    for (int i = 0; i < kTexts; ++i) {
        const bool own = i % 2 == 0;
        auto m = TKMessage::initWithType(1, "bob", own ? 1 : 2, 1000 + i, text("第" + std::to_string(i) + "条"));
        m->senderUserId = own ? "alice" : "bob";
        m->sentStatus = tkchat::kSent;
        // Every tenth text more than a minute after the one before: a time band.
        m->receivedTime = m->sentTime = 1'700'000'000'000 + i * 2'000 + (i / 10) * 120'000;
        chat->onReceivedMessage(m);
    }
    ui.run();
    auto& table = *chat->chatListTableView;
    auto& cells = chat->conversionDataSource->chatCellRepository;
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(kTexts));
    auto held = [&] {
        return static_cast<std::size_t>(
            std::count_if(cells.begin(), cells.end(), [](auto& c) { return c != nullptr; }));
    };
    const std::size_t bound = table.visibleCells().size() + TKConversionDataSource::kCellsKeptOutOfView;
    EXPECT_LE(held(), bound);
    EXPECT_LE(center.observerCount(tkchat::kCellStatusNotification) - observers, bound);

    std::vector<Rect> rows;
    for (int r = 0; r < kTexts; ++r) rows.push_back(table.rectForRow({0, r}));
    table.setContentOffset({0, -table.adjustedContentInset().top});
    ui.run();
    auto first = table.cellForRow({0, 0});
    ASSERT_TRUE(first);
    EXPECT_TRUE(ui.sees("第0条"));
    EXPECT_EQ(first, cells[0]);
    table.reloadData();
    for (int r = 0; r < kTexts; ++r) ASSERT_EQ(table.rectForRow({0, r}), rows[static_cast<std::size_t>(r)]) << r;
    // Row 0 shows the time band, row 1 (2 s later) does not.
    for (auto [row, band] : {std::pair{0, true}, {1, false}}) {
        auto cell = std::dynamic_pointer_cast<TKMessageCell>(table.cellForRow({0, row}));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->isShowTimeLabel, band) << row;
        EXPECT_EQ(cell->msgtimeLabel->hidden, !band) << row;
    }
    EXPECT_LE(held(), bound);
}

// Texts received into the open chat are listed without a read mark each
// (the marks visit the whole conversation in the store); the chat is marked
// read when it appears and when it leaves. What the parent sees stays the
// same: the back button counts only the other conversations, and after
// leaving nothing of this chat is unread.
TEST_F(ChatScreenTest, ReceivingIntoTheOpenChatMarksItReadOnlyWhenItAppearsAndLeaves) {
    tmtp_.deliverTo("alice", chatDownstreamText("bob", "早"));
    ASSERT_TRUE(tickMain([&] { return client().getUnreadCount(1, "bob") == 1; }));
    nav_ = show(std::make_shared<TKBasicViewController>());
    auto chat = std::make_shared<TKChatViewController>();
    chat->currentTarget = "bob";
    nav_->pushViewController(chat, false);
    ui.settle();
    EXPECT_EQ(client().getUnreadCount(1, "bob"), 0) << "read when it appears";

    for (const char* t : {"一", "二", "三"}) tmtp_.deliverTo("alice", chatDownstreamText("bob", t));
    ASSERT_TRUE(tickMain([&] { return chat->messages().size() == 4; }));
    EXPECT_EQ(client().getUnreadCount(1, "bob"), 3) << "no read mark per received message";
    tmtp_.deliverTo("alice", chatDownstreamText("carol", "别处"));
    ASSERT_TRUE(tickMain([&] { return chat->leftBtnBubbleTip != nullptr; }));
    EXPECT_EQ(chat->leftBtnBubbleTip->text, "1") << "the back button counts the other conversations";

    ASSERT_TRUE(ui.tapBack(*nav_));
    ui.settle();
    EXPECT_EQ(client().getUnreadCount(1, "bob"), 0) << "read when it leaves";
    EXPECT_EQ(client().getTotalUnreadCount(), 1);
}

// Hold-to-talk: the finger goes down, the microphone hears a tone, the finger
// lifts after two seconds: a voice row of 2''. A press shorter than a second
// says "说话时间太短" and sends nothing.
TEST_F(ChatScreenTest, HoldingTheTalkButtonRecordsAndSendsAVoiceMessage) {
    auto chat = open();
    ui.tap(chat->msgInputBar->audioBtn);
    auto& talk = *chat->msgInputBar->pressTalkButton;
    ASSERT_FALSE(talk.hidden);
    talk.sendActions(TouchDown);
    auto control = TKVoiceCaptureControl::shareInstance();
    ASSERT_TRUE(control->superview()) << "the overlay shows";
    EXPECT_EQ(control->answer("tone"), "");
    advance(1.8);  // the release takes effect 0.3 s later
    talk.sendActions(TouchUpInside);
    advance(0.5);
    ui.run();
    EXPECT_FALSE(control->superview());
    ASSERT_EQ(chat->messages().size(), 1u) << ui.dump();
    auto voice = std::dynamic_pointer_cast<TKVoiceMessageCell>(chat->conversionDataSource->chatCellRepository[0]);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->voiceDuraionLabel->text, "2''");
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));
    EXPECT_TRUE(voice->msgStatusView->hidden) << "delivered";

    talk.sendActions(TouchDown);
    advance(0.05);
    talk.sendActions(TouchUpInside);
    advance(0.5);
    ui.run();
    EXPECT_EQ(chat->messages().size(), 1u);
    EXPECT_EQ(chat->toastView()->toastText().value_or(""), TKChatViewController::kTooShort);
}

// The plus panel's location slot opens the picker; its choice is sent as a
// location row, and a tap on that row's picture opens the viewer.
TEST_F(ChatScreenTest, ALocationIsPickedSentAndOpenedFromItsRow) {
    LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    auto chat = open();
    ui.tap(chat->msgInputBar->additionalBtn);
    ui.tap(chat->multiActionView->locationBtn);
    ui.settle();
    auto picker = std::dynamic_pointer_cast<TKLocationPickerViewController>(nav_->topViewController());
    ASSERT_TRUE(picker) << ui.dump();
    const Coordinate westOfGreenwich{51.47, -0.45};
    LocationManager::simulateLocation(westOfGreenwich);
    ui.advance(1);
    ASSERT_EQ(Geocoder::pendingRequests().size(), 1u);
    Geocoder::answerNext({Placemark{"希思罗机场", Location{westOfGreenwich}, {}, {}}});
    ui.run();
    ASSERT_TRUE(ui.tapRightBarButton(*nav_));
    ui.settle();
    EXPECT_EQ(nav_->topViewController(), chat);
    ASSERT_EQ(chat->messages().size(), 1u);
    auto* sent = dynamic_cast<TKLocationMessage*>(chat->messages()[0]->content.get());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->locationName.value_or(""), "希思罗机场");
    EXPECT_DOUBLE_EQ(sent->location.longitude, -0.45) << "a western place is kept";
    auto row = std::dynamic_pointer_cast<TKLocationMessageCell>(chat->conversionDataSource->chatCellRepository[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pictureView->frame().size, Size(180, 103.5));
    ASSERT_TRUE(tickMain([&] { return !chat->SendingCount(); }));

    auto& tap = *row->bubbleBg->gestureRecognizers().front();
    tap.locationInView = Point{90, 50};
    tap.fire(GestureState::Ended);
    ui.settle();
    auto viewer = std::dynamic_pointer_cast<TKLocationViewController>(nav_->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->locationName.value_or(""), "希思罗机场");
}

// A tap on a picture row opens its preview in a stack of its own.
TEST_F(ChatScreenTest, APictureRowOpensItsPreview) {
    fromBob(TKImageMessage::messageWithImage(imtest::picture(300, 200)));
    auto chat = open();
    auto row = chat->conversionDataSource->chatCellRepository.at(0);
    ASSERT_TRUE(ui.tap(row->bubbleBg));
    ui.settle();
    auto presented = std::dynamic_pointer_cast<NavigationController>(chat->presentedViewController());
    ASSERT_TRUE(presented) << ui.dump();
    auto preview = std::dynamic_pointer_cast<TKPreviewViewController>(presented->viewControllers().front());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->tkMessage, chat->messages()[0]);
}

}  // namespace

// A call message from the chat's other party opens the incoming-call screen
// (through the facade's one factory, in a stack of its own presented from
// the chat's stack) while it is fresh: sent less than a minute ago in whole
// seconds, the sent time's fraction dropped. A recording under way is
// cancelled first; call messages are not listed; during a call nothing opens.
TEST_F(ChatScreenTest, AFreshCallFromTheOtherPartyOpensTheIncomingScreenInTheOpenChat) {
    std::vector<std::string> opened;  // "session|other party"
    TKIM::incomingCallScreen() = [&](std::shared_ptr<TKVoipCallMessage> call, const std::string& from) {
        opened.push_back(call->sessionId.value_or("") + "|" + from);
        return std::make_shared<ViewController>();
    };
    auto chat = open();
    auto& talk = *chat->msgInputBar->pressTalkButton;
    ui.tap(chat->msgInputBar->audioBtn);
    talk.sendActions(TouchDown);
    auto control = TKVoiceCaptureControl::shareInstance();
    ASSERT_TRUE(control->superview()) << "recording";

    advance(std::ceil(platform::clock().now()) - platform::clock().now());  // a whole second
    // A call sent `msAgo` before the current whole second, as the messaging thread hands it over.
    auto callFrom = [&](const std::string& from, const std::string& session, std::int64_t msAgo) {
        auto now = static_cast<std::int64_t>(platform::clock().now());
        auto call = TKVoipCallMessage::messageWithProperties(Json{{"sessionId", session}, {"fromId", from}});
        auto m = TKMessage::initWithType(1, from, 1, 99, call);
        m->sentTime = now * 1000 - msAgo;
        std::thread([m] {
            NotificationCenter::defaultCenter().post(TKDidReceiveMessageNotification, m, {{"left", std::int64_t{0}}});
        }).join();
        runPending();  // handled at this whole second
        ui.settle();   // then one second on
    };
    callFrom("bob", "60 s", 60000);
    callFrom("bob", "59.001 s, in the 60th second before", 59001);
    callFrom("bob", "59 s", 59000);
    EXPECT_EQ(opened, std::vector<std::string>{"59 s|bob"});
    EXPECT_FALSE(control->superview()) << "the recording was cancelled";
    EXPECT_TRUE(chat->messages().empty()) << "call messages are not listed";
    auto presented = std::dynamic_pointer_cast<NavigationController>(nav_->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->viewControllers().size(), 1u);
    nav_->dismissViewController(false);
    ui.settle();

    callFrom("carol", "other chat", 0);  // the conversation list's business, not this chat's
    TKKitUtility::setVoipRunning(true);
    callFrom("bob", "during a call", 0);
    TKKitUtility::setVoipRunning(false);
    EXPECT_EQ(opened, std::vector<std::string>{"59 s|bob"});
    EXPECT_FALSE(nav_->presentedViewController());
    TKIM::incomingCallScreen() = nullptr;
}
