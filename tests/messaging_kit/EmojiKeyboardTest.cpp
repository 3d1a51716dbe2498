// The emoji keyboard: its grid for the screen's width, keys reported to the
// delegate, pages and dots in step, the delete key removing one whole
// character, and the input view that offers no edit actions while the chat
// shows its own menu.
#include <gtest/gtest.h>

#include "messaging/kit/TKEmojiView.h"
#include "platform/Text.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/MenuController.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class EmojiKeyboardTest : public testsupport::ScreenTest {};

class Keys : public TKEmojiViewDelegate {
public:
    void didTouchEmojiView(TKEmojiView&, const std::optional<std::string>& emoji) override { touched.push_back(emoji); }
    void didSendButtonEvent(TKEmojiView&, Button&) override { ++sends; }
    std::vector<std::optional<std::string>> touched;
    int sends = 0;
};

TEST_F(EmojiKeyboardTest, TheGridFitsTheWidth) {
    struct Case {
        double width;
        int columns, margin, perPage, pages;
    };
    for (auto c : {Case{320, 7, 6, 20, 7}, Case{375, 8, 11, 23, 6}, Case{414, 9, 9, 26, 5}, Case{316, 6, 26, 17, 8}}) {
        auto panel = TKEmojiView::initWithFrame(Rect(0, 0, c.width, 220));
        EXPECT_EQ(panel->emojiColumn, c.columns) << c.width;
        EXPECT_EQ(panel->emojiMariginHorizontalMin, c.margin) << c.width;
        EXPECT_EQ(panel->emojiMaxCountPerPage, c.perPage) << c.width;
        EXPECT_EQ(panel->emojiTotalPage, c.pages) << c.width;
        EXPECT_EQ(panel->emojiKeys.size(), 128u);
        EXPECT_EQ(panel->deleteKeys.size(), static_cast<std::size_t>(c.pages)) << c.width;
        EXPECT_EQ(panel->emojiBgView->contentSize.width, c.pages * c.width);
        EXPECT_EQ(panel->pageCtrl->numberOfPages, c.pages);
    }

    auto panel = TKEmojiView::initWithFrame(Rect(0, 0, 320, 220));
    // Page 1: emoji 0-19, its delete key on the third row at x 270.
    EXPECT_EQ(panel->emojiKeys[0]->frame(), Rect(10, 16, 35, 35));
    EXPECT_EQ(panel->emojiKeys[19]->frame(), Rect(6 + 5 * 44 + 4, 2 * 44 + 16, 35, 35));
    EXPECT_EQ(panel->deleteKeys[0]->frame(), Rect(270, 2 * 44 + 16 + 5, 35, 23));
    // Page 7: emoji 120-127, seven on the first row and one on the second,
    // its delete key on the second row.
    EXPECT_EQ(panel->emojiKeys[126]->frame(), Rect(6 + 6 * 44 + 4 + 6 * 320, 16, 35, 35));
    EXPECT_EQ(panel->emojiKeys[127]->frame(), Rect(6 + 4 + 6 * 320, 44 + 16, 35, 35));
    EXPECT_EQ(panel->deleteKeys[6]->frame(), Rect(270 + 6 * 320, 44 + 16 + 5, 35, 23));
    EXPECT_EQ(panel->sendButton->frame(), Rect(240, 178, 80, 42));
    EXPECT_EQ(panel->sendButton->currentTitle(), "发送");
}

TEST_F(EmojiKeyboardTest, KeysAndSendReachTheDelegateAndPagesFollowTheDots) {
    auto panel = TKEmojiView::initWithFrame(Rect(0, 0, 320, 220));
    panel->emojiKeys[0]->simulateTap();  // no delegate: nothing happens
    auto keys = std::make_shared<Keys>();
    panel->delegate = keys;
    panel->emojiKeys[0]->simulateTap();
    panel->emojiKeys[45]->simulateTap();
    panel->deleteKeys[3]->simulateTap();
    panel->sendButton->simulateTap();
    EXPECT_EQ(keys->touched, (std::vector<std::optional<std::string>>{"😊", "☝", std::nullopt}));
    EXPECT_EQ(keys->sends, 1);
    for (auto& key : panel->emojiKeys) EXPECT_EQ(charCount(key->currentTitle()), 1u);

    ASSERT_TRUE(panel->pageCtrl->simulateTap(true));
    EXPECT_EQ(panel->emojiBgView->bounds().x(), 320);
    panel->emojiBgView->setContentOffset({960, 0});
    panel->scrollViewDidEndDecelerating(*panel->emojiBgView);
    EXPECT_EQ(panel->pageCtrl->currentPage, 3);
}

TEST_F(EmojiKeyboardTest, DeleteRemovesOneWholeCharacterAndEmojiStayWithinTheLimit) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"", ""},
        {"a", ""},
        {"ab", "a"},  // one letter, not two
        {"a😊", "a"},  // a surrogate pair as a whole
        {"你好", "你"},
        {"好👍🏽", "好"},         // with its skin tone
        {"x👨‍👩‍👧", "x"},  // a family joined by U+200D
        {"go🇨🇳", "go"},                // a flag: two regional indicators
        {"🇨🇳🇺🇸🇯", "🇨🇳🇺🇸"},             // an unpaired indicator alone
        {"1️⃣2", "1️⃣"},       // keycap
        {"A1️⃣", "A"},
        {"☺️", ""},         // with a variation selector
        {"cafe\u0301", "caf"},  // e with a combining accent
        {"line\r\n", "line"},
        {std::string("ok\xFF"), "ok"},  // a stray byte is one character
        {"\xE4\xBD", "\xE4"},           // a cut sequence: a byte at a time
    };
    for (auto& c : cases) EXPECT_EQ(TKEmojiView::textAfterKey(c.before, std::nullopt), c.after) << c.before;

    EXPECT_EQ(TKEmojiView::textAfterKey("好", "😊"), "好😊");
    EXPECT_EQ(TKEmojiView::textAfterKey("好", ""), "好");
    std::string full(4999, 'a');
    EXPECT_EQ(TKEmojiView::textAfterKey(full, "☝"), full + "☝");
    EXPECT_EQ(TKEmojiView::textAfterKey(full, "😊"), full);  // two units would pass 5000
}

TEST_F(EmojiKeyboardTest, TheInputOffersNoEditActionsWhileTheChatMenuShows) {
    auto input = std::make_shared<TKTextView>(Rect(0, 0, 200, 32));
    input->text = "你好";
    Pasteboard::general().setString("x");
    MenuController::shared().menuItems = {{"复制", [] {}}};
    input->blockActionMenu = true;
    for (auto action : {"copy", "paste", "select", "selectAll", "cut"}) EXPECT_FALSE(input->canPerformAction(action));
    EXPECT_EQ(MenuController::shared().menuItems.size(), 1u);
    input->touchesBegan();
    EXPECT_FALSE(input->blockActionMenu);
    EXPECT_TRUE(input->canPerformAction("paste"));
    EXPECT_TRUE(input->canPerformAction("copy"));
    EXPECT_TRUE(MenuController::shared().menuItems.empty());  // the chat's items are gone
}

}  // namespace
