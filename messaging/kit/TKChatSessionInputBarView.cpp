/*
 * Builds the chat input bar's buttons and text field, swaps the field for the hold-to-talk button,
 * and keeps the field and the bar sized to the text. Every edit of the field reaches
 * textViewShouldChangeText. On Return it sends through the weak parent; an edit that would pass
 * kTextLimit is cut; any other edit resizes through fieldHeightForContent and
 * resizeForFieldHeight. The bar has to be made by initWithFrame, since the other methods
 * dereference the subviews that initializedSubViews creates.
 */
#include "messaging/kit/TKChatSessionInputBarView.h"

#include "messaging/kit/TKKitUtility.h"
#include "platform/Text.h"

using namespace platform;

std::shared_ptr<TKChatSessionInputBarView> TKChatSessionInputBarView::initWithFrame(
    Rect frame, std::weak_ptr<TKChatSessionInputBarParent> parent) {
    // The bar is owned by a shared_ptr before initializedSubViews runs, because that method calls
    // shared_from_this to make the bar the text view's delegate.
    std::shared_ptr<TKChatSessionInputBarView> bar(new TKChatSessionInputBarView(frame));
    bar->backgroundColor = Color::white(246 / 255.0);
    bar->userInteractionEnabled = true;
    bar->parent = std::move(parent);
    bar->initializedSubViews();
    return bar;
}

void TKChatSessionInputBarView::initializedSubViews() {
    // Layout follows the bar's width w: the field and the hold-to-talk button span x 41 to w - 70,
    // just left of the emoji (w - 64) and plus (w - 30) buttons; for w = 320 the field runs 41 to
    // 250, emoji 256 to 284, plus 290 to 318.
    double w = frame().width();
    audioBtn = std::make_shared<Button>(Rect(5, 9, 30, 30));
    audioBtn->setImage(TKKitUtility::imageNamed("chat_setmode_voice_btn_normal"));
    audioBtn->accessibilityLabel = "语音";
    emojiBtn = std::make_shared<Button>(Rect(w - 64, 10, 28, 28));
    emojiBtn->setImage(TKKitUtility::imageNamed("chatting_biaoqing_btn_normal"));
    emojiBtn->setImage(TKKitUtility::imageNamed("chatting_biaoqing_btn_selected"), StateSelected);
    emojiBtn->accessibilityLabel = "表情";
    additionalBtn = std::make_shared<Button>(Rect(w - 30, 10, 28, 28));
    additionalBtn->setImage(TKKitUtility::imageNamed("chat_setmode_add_btn_normal"));
    additionalBtn->accessibilityLabel = "更多";
    pressTalkButton = std::make_shared<Button>(Rect(41, 8, w - 111, 32));
    pressTalkButton->setBackgroundImage(TKKitUtility::imageNamed("press_for_audio"));
    pressTalkButton->setBackgroundImage(TKKitUtility::imageNamed("press_for_audio_down"), StateHighlighted);
    pressTalkButton->setTitle("按住通话");
    pressTalkButton->setTitle("松开结束", StateHighlighted);
    pressTalkButton->setTitleColor(Color::black());
    msgColumnTextView = std::make_shared<TKTextView>(Rect(41, 8, w - 111, kMinFieldHeight));
    msgColumnTextView->textColor = Color::black();
    msgColumnTextView->font = Font::system(16);
    msgColumnTextView->returnKeyType = ReturnKeyType::Send;
    msgColumnTextView->enablesReturnKeyAutomatically = true;
    msgColumnTextView->cornerRadius = 4;
    msgColumnTextView->clipsToBounds = true;
    msgColumnTextView->borderWidth = 0.8;
    msgColumnTextView->borderColor = Color::white(164 / 255.0);
    msgColumnTextView->accessibilityLabel = kTextViewLabel;
    for (auto& view : std::initializer_list<std::shared_ptr<View>>{audioBtn, emojiBtn, additionalBtn, pressTalkButton,
                                                                   msgColumnTextView}) {
        addSubview(view);
    }
    // The cast reaches the TextViewDelegate base from the View-typed pointer that shared_from_this
    // returns.
    msgColumnTextView->delegate = std::dynamic_pointer_cast<TextViewDelegate>(shared_from_this());
}

void TKChatSessionInputBarView::showOrHidePressTalk(bool show) {
    msgColumnTextView->hidden = show;
    pressTalkButton->hidden = !show;
    audioBtn->setImage(
        TKKitUtility::imageNamed(show ? "chat_setmode_key_btn_normal" : "chat_setmode_voice_btn_normal"));
    audioBtn->accessibilityLabel = show ? "键盘" : "语音";
}

double TKChatSessionInputBarView::fieldHeightForContent() const {
    // Clamps the text view's content height to 32..70: content 20 gives 32, 50 gives 50, 90 gives
    // 70.
    double content = msgColumnTextView->contentHeight();
    if (content >= kMaxFieldHeight) return kMaxFieldHeight;
    if (content > kMinFieldHeight) return content;
    return kMinFieldHeight;
}

void TKChatSessionInputBarView::resizeForFieldHeight(double height) {
    textViewHeight = height;
    double w = frame().width();
    msgColumnTextView->setFrame(Rect(41, 8, w - 111, height));
    // The bar grows upward by the field's growth over 32: for height 70 it is 86 high at
    // currentPosY - 38, so its foot stays at currentPosY + 48.
    setFrame(Rect(frame().x(), currentPosY - (height - kMinFieldHeight), w, height - kMinFieldHeight + kBarHeight));
}

namespace {
// The Unicode space separators (general category Zs) and the tab; line
// breaks are content.
bool isSpaceOrTab(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}
}  // namespace

bool TKChatSessionInputBarView::isBlank(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the UTF-8 sequence length (0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3,
        // 11110xxx 4); any other byte, or a sequence running past the end, makes the text count as
        // not blank. Empty text is blank.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<std::size_t>(n) > text.size()) return false;
        // 0x7F >> n keeps the lead byte's payload bits; e.g. U+3000 is E3 80 80, giving 0x3, then
        // 0xC0, then 0x3000.
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        if (!isSpaceOrTab(c)) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

bool TKChatSessionInputBarView::textViewShouldChangeText(TextView& view, TextRange range,
                                                         const std::string& replacement) {
    // Return is never inserted: non-blank text goes to the parent and is sent, and the field
    // shrinks back to 32 even when the parent is gone; blank text is cleared instead.
    if (replacement == "\n") {
        std::string current = view.text;
        bool blank = isBlank(current);
        if (!blank) {
            if (auto p = parent.lock()) {
                p->setMsgContent(current);
                p->sendTextMessage();
            }
            resizeForFieldHeight(kMinFieldHeight);
        } else {
            view.text.clear();
        }
        return false;
    }
    // range counts UTF-16 units, so both ends become byte offsets as the byte length of the
    // matching utf16Prefix.
    std::size_t from = utf16Prefix(view.text, range.location).size();
    std::size_t to = utf16Prefix(view.text, range.location + range.length).size();
    std::string after = view.text.substr(0, from) + replacement + view.text.substr(to);
    // An edit past the limit is applied cut to its first kTextLimit units, and the edit as typed
    // is refused.
    if (utf16Length(after) > kTextLimit) {
        view.text = utf16Prefix(after, kTextLimit);
        return false;
    }
    resizeForFieldHeight(fieldHeightForContent());
    return true;
}
