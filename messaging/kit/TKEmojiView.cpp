/*
 * Builds the chat input bar's emoji keyboard in three steps that initWithFrame runs in order: the
 * grid metrics are worked out from the frame width, then the paged scroll area, rules, page dots
 * and send button are laid out (they need the page count), then one key per table entry plus a
 * delete key closing each page is added to the scroll area (it must exist by then). Emoji and
 * delete keys share one handler that passes the key's title to the delegate. The dots and the
 * scroll position follow each other both ways: turning the dots scrolls, and a scroll that comes
 * to rest sets the dots. The file also holds the dot control, drawn with the kit's images, and the
 * input text view's edit-menu rule.
 */
#include "messaging/kit/TKEmojiView.h"

#include <cmath>

#include "messaging/kit/TKKitUtility.h"
#include "platform/Text.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/MenuController.h"

using namespace platform;

namespace {

// Encodes one code point as UTF-8, choosing 1 to 4 bytes by its range; for example 0x20AC takes
// the three-byte branch and gives E2 82 AC.
std::string utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// kSpan is the pitch of the key grid in both directions; kScrollHeight is the height of the paged
// key area, and the lower rule sits at that height.
constexpr double kSpan = 44;
constexpr double kScrollHeight = 178;

}  // namespace

// Built once, on the first call; the order of the entries is the order of the keys across the
// pages.
const std::array<char32_t, TKEmojiView::kEmojiCount>& TKEmojiView::emojiTable() {
    static const std::array<char32_t, kEmojiCount> table = {
        0x1F60A, 0x1F628, 0x1F60D, 0x1F633, 0x1F60E, 0x1F62D, 0x1F60C, 0x1F635, 0x1F634, 0x1F622, 0x1F605, 0x1F621,
        0x1F61C, 0x1F600, 0x1F632, 0x1F61F, 0x1F624, 0x1F61E, 0x1F62B, 0x1F623, 0x1F608, 0x1F609, 0x1F62F, 0x1F615,
        0x1F630, 0x1F60B, 0x1F61D, 0x1F613, 0x1F603, 0x1F602, 0x1F618, 0x1F612, 0x1F60F, 0x1F636, 0x1F631, 0x1F616,
        0x1F629, 0x1F614, 0x1F611, 0x1F61A, 0x1F62A, 0x1F607, 0x1F64A, 0x1F44A, 0x1F44E, 0x261D,  0x270C,  0x1F62C,
        0x1F637, 0x1F648, 0x1F44C, 0x1F44F, 0x270A,  0x1F4AA, 0x1F606, 0x263A,  0x1F649, 0x1F44D, 0x1F64F, 0x270B,
        0x2600,  0x2615,  0x26C4,  0x1F4DA, 0x1F381, 0x1F389, 0x1F366, 0x2601,  0x2744,  0x26A1,  0x1F4B0, 0x1F382,
        0x1F393, 0x1F356, 0x2614,  0x26C5,  0x270F,  0x1F4A9, 0x1F384, 0x1F377, 0x1F3A4, 0x1F3C0, 0x1F004, 0x1F4A3,
        0x1F4E2, 0x1F30F, 0x1F36B, 0x1F3B2, 0x1F3C2, 0x1F4A1, 0x1F4A4, 0x1F6AB, 0x1F33B, 0x1F37B, 0x1F3B5, 0x1F3E1,
        0x1F4A2, 0x1F4DE, 0x1F6BF, 0x1F35A, 0x1F46A, 0x1F47C, 0x1F48A, 0x1F52B, 0x1F339, 0x1F436, 0x1F484, 0x1F46B,
        0x1F47D, 0x1F48B, 0x1F319, 0x1F349, 0x1F437, 0x1F494, 0x1F47B, 0x1F47F, 0x1F48D, 0x1F332, 0x1F434, 0x1F451,
        0x1F525, 0x2B50,  0x26BD,  0x1F556, 0x23F0,  0x1F601, 0x1F680, 0x23F3};
    return table;
}

std::string TKEmojiView::textAfterKey(const std::string& text, const std::optional<std::string>& emoji) {
    // Delete cuts the text at the start of its last grapheme, so exactly one whole character goes.
    if (!emoji) return text.substr(0, lastGraphemeStart(text));
    // An empty emoji, or one that would take the text past kInputLimit UTF-16 units, leaves the
    // text as it is; the limit itself is allowed: 4998 units plus a 2-unit emoji gives 5000 and is
    // appended, 4999 plus 2 is refused.
    if (emoji->empty() || utf16Length(text) + utf16Length(*emoji) > kInputLimit) return text;
    return text + *emoji;
}

std::shared_ptr<TKEmojiView> TKEmojiView::initWithFrame(Rect frame) {
    // The loaders call shared_from_this, so the view must already be owned by a shared_ptr when
    // they run.
    auto view = std::shared_ptr<TKEmojiView>(new TKEmojiView(frame));
    view->generateDefaultLayoutParameters();
    view->loadLableView();
    view->loadEmojiView();
    return view;
}

// Worked for a width of 320: 320 / 44 gives 7 columns with 12 points left, which is more than 11
// and so keeps all 7; the margin is 6, a page holds 7 * 3 - 1 = 20 keys (the last slot is the
// delete key's), and 128 keys need 6 full pages plus one of 8, so 7 pages.
void TKEmojiView::generateDefaultLayoutParameters() {
    emojiSpanVertial = kSpan;
    emojiSpanHorizontal = kSpan;
    emojiRow = 3;
    emojiMariginHorizontalMin = 6;
    emojiTotal = kEmojiCount;
    int width = static_cast<int>(frame().width());
    emojiColumn = width / static_cast<int>(emojiSpanVertial);
    int rest = width % static_cast<int>(emojiSpanVertial);
    // Too little room left over costs a column, so the margins are at least 6 points: a width of
    // 360 gives 8 columns with 8 left, so 7 columns with 52 left and margins of 26.
    if (rest <= 11) {
        --emojiColumn;
        rest += static_cast<int>(emojiSpanVertial);
    }
    // A panel too narrow for a key still gets one, so pages stay countable.
    emojiColumn = std::max(emojiColumn, 1);
    // With one column a page still holds 2 keys; the floor of 1 keeps the page count below from
    // dividing by zero.
    emojiMaxCountPerPage = std::max(emojiColumn * emojiRow - 1, 1);
    emojiMariginHorizontalMin = rest / 2;
    emojiTotalPage = emojiTotal / emojiMaxCountPerPage + (emojiTotal % emojiMaxCountPerPage ? 1 : 0);
}

void TKEmojiView::loadLableView() {
    const double w = frame().width(), h = frame().height();
    backgroundColor = Color::rgb(235, 235, 235);
    auto self = std::static_pointer_cast<TKEmojiView>(shared_from_this());

    // The content is one frame width per page, so paging stops exactly on each page.
    emojiBgView = std::make_shared<ScrollView>(Rect(0, 0, w, kScrollHeight));
    emojiBgView->backgroundColor = Color::rgb(250, 250, 250);
    emojiBgView->pagingEnabled = true;
    emojiBgView->contentSize = {emojiTotalPage * w, kScrollHeight};
    emojiBgView->showsHorizontalScrollIndicator = false;
    emojiBgView->showsVerticalScrollIndicator = false;
    emojiBgView->delegate = std::static_pointer_cast<ScrollViewDelegate>(self);
    addSubview(emojiBgView);

    auto top = std::make_shared<View>(Rect(0, 0, w, 1));
    top->backgroundColor = Color::rgb(220, 220, 220);
    addSubview(top);

    pageCtrl = std::make_shared<TKEmojiPageControl>(Rect(0, 158, w, 5));
    pageCtrl->setNumberOfPages(emojiTotalPage);
    // Starts the dots at the first page, overriding the page the control's constructor picked.
    pageCtrl->setCurrentPage(0);
    pageCtrl->addTarget(self, &TKEmojiView::pageTurn, ValueChanged);
    addSubview(pageCtrl);

    auto bottom = std::make_shared<View>(Rect(0, kScrollHeight, w, 1));
    bottom->backgroundColor = Color::rgb(191, 191, 191);
    addSubview(bottom);

    // Pinned to the view's bottom-right corner, 80 by 42 points.
    sendButton = std::make_shared<Button>(Rect(w - 80, h - 42, 80, 42));
    sendButton->setBackgroundImage(TKKitUtility::imageNamed("emoji_btn_send_bg"));
    sendButton->setTitle("发送");
    sendButton->addTarget(self, &TKEmojiView::sendBtnHandle, TouchUpInside);
    addSubview(sendButton);
}

void TKEmojiView::loadEmojiView() {
    if (emojiTotal < 1) return;
    auto self = std::static_pointer_cast<TKEmojiView>(shared_from_this());
    const double w = frame().width();
    const int p = emojiMaxCountPerPage, c = emojiColumn;
    const double m = emojiMariginHorizontalMin;
    const auto& table = emojiTable();
    // Stops at the table's size, so a larger emojiTotal cannot read past it.
    for (int i = 0; i < emojiTotal && i < kEmojiCount; ++i) {
        // For width 320 (20 keys a page, 7 columns, margin 6), key 25 is page 1, slot 5, column 5,
        // row 0, so it sits at x = 6 + 220 + 4 + 320 = 550, y = 16.
        int page = i / p, slot = i % p, column = slot % c, row = slot / c;
        auto key = std::make_shared<Button>(Rect(m + column * kSpan + 4 + page * w, row * kSpan + 16, 35, 35));
        key->titleLabel()->font = Font::system(32);
        key->backgroundColor = Color::clear();
        key->setTitle(utf8Of(table[i]));
        key->addTarget(self, &TKEmojiView::emojiBtnHandle, TouchUpInside);
        emojiBgView->addSubview(key);
        emojiKeys.push_back(key);
        // After a full page, or after the very last key, the delete key goes at the right edge of
        // that page, on the row of the key just placed: row 2 on a full page, and on the last page
        // of the 320 example (8 keys) row 1.
        if ((i + 1) % p == 0 || i == emojiTotal - 1) {
            auto del = std::make_shared<Button>(Rect(w - m - kSpan + page * w, key->frame().y() + 5, 35, 23));
            del->titleLabel()->font = Font::system(32);
            del->backgroundColor = Color::clear();
            del->setBackgroundImage(TKKitUtility::imageNamed("emoji_btn_delete"));
            del->accessibilityLabel = "删除";  // the key deletes the last character typed
            del->addTarget(self, &TKEmojiView::emojiBtnHandle, TouchUpInside);
            emojiBgView->addSubview(del);
            deleteKeys.push_back(del);
        }
    }
}

// The delete key has no title set, so it reports the button's untitled state, which the delegate
// takes as the delete key; nothing is reported once the delegate is gone.
void TKEmojiView::emojiBtnHandle(Button& button) {
    auto d = delegate.lock();
    if (!d) return;
    d->didTouchEmojiView(*this, button.titleForState(StateNormal));
}

void TKEmojiView::sendBtnHandle(Button& button) {
    if (auto d = delegate.lock()) d->didSendButtonEvent(*this, button);
}

void TKEmojiView::pageTurn(PageControl& control) {
    auto size = emojiBgView->frame().size;
    // Scrolls, animated, to the page's rectangle: page index times the scroll area's width.
    emojiBgView->scrollRectToVisible(Rect(size.width * control.currentPage, 0, size.width, size.height), true);
}

void TKEmojiView::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    double width = scrollView.frame().width();
    // A zero or negative width is skipped so the division below cannot fail.
    if (width <= 0) return;
    // The page is the scrolled offset over the width, truncated: an offset of 640 in a 320-wide
    // area is page 2.
    pageCtrl->setCurrentPage(static_cast<int>(scrollView.bounds().x() / width));
}

TKEmojiPageControl::TKEmojiPageControl(Rect frame) : PageControl(frame) {
    // The dots are the control's own picture views (below), not the
    // platform's tinted ones.
    pageIndicatorTintColor = Color::clear();
    currentPageIndicatorTintColor = Color::clear();
    activeImage = TKKitUtility::imageNamed("emoji_pagecontrol_selected");
    inactiveImage = TKKitUtility::imageNamed("emoji_pagecontrol_normol");
    // Set before any dot exists; the keyboard resets it to the first page once the page count is
    // known.
    setCurrentPage(1);
}

// A negative count is taken as 0; every subview of the control is counted as a dot, trailing ones
// are removed and new 7-point image views appended until there is one per page.
void TKEmojiPageControl::setNumberOfPages(int pages) {
    numberOfPages = std::max(pages, 0);
    while (subviews().size() > static_cast<std::size_t>(numberOfPages)) subviews().back()->removeFromSuperview();
    while (subviews().size() < static_cast<std::size_t>(numberOfPages))
        addSubview(std::make_shared<ImageView>(Rect(0, 0, 7, 7)));
    // Centred in the control, 16 points apart, as the platform places its dots.
    double x = (frame().width() - (numberOfPages * 16.0 - 9)) / 2;
    for (auto& dot : subviews()) {
        dot->setFrame(Rect(x, (frame().height() - 7) / 2, 7, 7));
        x += 16;
    }
    updateDots();
}

void TKEmojiPageControl::setCurrentPage(int page) {
    currentPage = page;
    updateDots();
}

// The dot at currentPage gets the active image, every other the inactive one; a dot that is not an
// image view gets the picture as a pattern colour instead.
void TKEmojiPageControl::updateDots() {
    const auto& dots = subviews();
    for (std::size_t i = 0; i < dots.size(); ++i) {
        auto image = static_cast<int>(i) == currentPage ? activeImage : inactiveImage;
        if (auto view = std::dynamic_pointer_cast<ImageView>(dots[i]))
            view->image = image;
        else
            dots[i]->backgroundColor = Color::pattern(image ? image->name() : "");
    }
}

bool TKTextView::canPerformAction(const std::string& action) const {
    if (blockActionMenu) return false;
    // Clears the shared menu's custom items on every query that is not blocked.
    MenuController::shared().menuItems.clear();
    bool hasText = !text.empty();
    // Copy, cut, select and select-all need some text; paste needs an editable view and a string
    // on the pasteboard; every other action is refused.
    if (action == "copy" || action == "cut" || action == "select" || action == "selectAll") return hasText;
    if (action == "paste") return editable && Pasteboard::general().string().has_value();
    return false;
}

void TKTextView::touchesBegan() {
    blockActionMenu = false;
}
