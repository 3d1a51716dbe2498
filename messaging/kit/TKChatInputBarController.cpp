// The chat's bottom bar: its views, the five states, the keyboard and the
// emoji keys.
#include "messaging/kit/TKChatInputBarController.h"

#include <algorithm>
#include <utility>

#include "platform/ui/Window.h"

using namespace platform;

// Only stores its inputs; the views are built in install(). listedRows_ supplies the table's row
// count for the scroll after each layout.
TKChatInputBarController::TKChatInputBarController(std::shared_ptr<View> root, std::shared_ptr<TableView> list,
                                                   std::function<int()> listedRows)
    : root_(std::move(root)), list_(std::move(list)), listedRows_(std::move(listedRows)) {}

// Must run before any layout, since layoutBottomBarWithStatus returns early until all three views
// exist. It also needs the controller to be owned by a shared_ptr, because it calls
// shared_from_this.
void TKChatInputBarController::install(const std::shared_ptr<TKChatSessionInputBarParent>& parent,
                                       const std::shared_ptr<TKChatHoldToTalk>& talk) {
    parent_ = parent;
    Rect bounds = root_->bounds();
    double w = bounds.width();
    // Places the bar at the bottom of the root, leaving kNavigationBarHeight below it.
    msgInputBar = TKChatSessionInputBarView::initWithFrame(
        Rect(0, bounds.height() - kNavigationBarHeight - TKChatSessionInputBarView::kBarHeight, w,
             TKChatSessionInputBarView::kBarHeight),
        parent);
    root_->addSubview(msgInputBar);
    auto me = shared_from_this();
    msgInputBar->audioBtn->addTarget(me, &TKChatInputBarController::on_SwitchAudio, TouchUpInside);
    msgInputBar->emojiBtn->addTarget(me, &TKChatInputBarController::on_SwitchEmoji, TouchUpInside);
    msgInputBar->additionalBtn->addTarget(me, &TKChatInputBarController::on_SwitchMultiAction, TouchUpInside);
    // Without a talk handler, the press-talk button gets no actions.
    if (talk) {
        auto& button = *msgInputBar->pressTalkButton;
        button.addTarget(talk, &TKChatHoldToTalk::voiceRecordButtonTouchDown, TouchDown);
        button.addTarget(talk, &TKChatHoldToTalk::voiceRecordButtonTouchCancel, TouchCancel);
        button.addTarget(talk, &TKChatHoldToTalk::voiceRecordBtnStop, TouchUpInside);
        button.addTarget(talk, &TKChatHoldToTalk::voiceRecordButtonTouchDragExit, TouchDragExit);
        button.addTarget(talk, &TKChatHoldToTalk::voiceRecordButtonTouchDragEnter, TouchDragEnter);
        button.addTarget(talk, &TKChatHoldToTalk::voiceRecordButtonTouchUpOutside, TouchUpOutside);
    }

    // The action panel and the emoji view start at y 0; the first layout moves them to their
    // places.
    multiActionView = TKMultiActionView::initWithFrame(Rect(0, 0, w, TKMultiActionView::kHeight));
    root_->addSubview(multiActionView);

    emojiView = TKEmojiView::initWithFrame(Rect(0, 0, w, kEmojiHeight));
    emojiView->delegate = std::static_pointer_cast<TKEmojiViewDelegate>(me);
    root_->addSubview(emojiView);

    // The bar starts in text mode with the press-talk button hidden.
    msgInputBar->showOrHidePressTalk(false);
}

// ---- bottom bar

double TKChatInputBarController::availableHeight() {
    return root_->bounds().height();
}

// Status 0 puts the bar at the bottom with both panels hidden. Status 1 is the keyboard: the
// panels are hidden and the bar stays where onKeyboard_show placed it. Status 2 shows the action
// panel, 3 the emoji view, and 4 toggles press-talk. Any other value keeps the current frames.
void TKChatInputBarController::layoutBottomBarWithStatus(std::int64_t status) {
    if (!msgInputBar || !multiActionView || !emojiView) return;
    auto field = msgInputBar->msgColumnTextView;
    // Leaving the keyboard state takes the keyboard down.
    if (status != 1 && field->isFirstResponder()) field->resignFirstResponder();
    Rect p = multiActionView->frame(), e = emojiView->frame(), b = msgInputBar->frame(), t = list_->frame();
    double h = availableHeight();
    double pTop = p.y(), eTop = e.y(), bTop = b.y();
    switch (status) {
        case 0:
            pTop = h, eTop = h, bTop = h - b.height();
            break;
        case 1:
            pTop = h, eTop = h;
            break;
        case 2:
            // For example, with h 500, a 216-high panel and a 50-high bar, the panel top is 284
            // and the bar top is 234.
            pTop = h - p.height(), eTop = h, bTop = h - p.height() - b.height();
            if (msgInputBar->isPressTalkShown()) msgInputBar->showOrHidePressTalk(false);
            break;
        case 3:
            pTop = h, eTop = h - e.height(), bTop = h - e.height() - b.height();
            if (msgInputBar->isPressTalkShown()) msgInputBar->showOrHidePressTalk(false);
            break;
        case 4:
            pTop = h, eTop = h, bTop = h - b.height();
            msgInputBar->showOrHidePressTalk(!msgInputBar->isPressTalkShown());
            break;
        default:
            break;
    }
    multiActionView->setFrame(Rect(p.x(), pTop, p.width(), p.height()));
    emojiView->setFrame(Rect(e.x(), eTop, e.width(), e.height()));
    msgInputBar->setFrame(Rect(b.x(), bTop, b.width(), b.height()));
    // currentPosY is where a minimum-height bar would start if aligned to the bottom of the
    // current bar.
    msgInputBar->currentPosY = bTop + b.height() - TKChatSessionInputBarView::kBarHeight;
    // The table ends at the bar's top, clamped at zero height.
    list_->setFrame(Rect(t.x(), t.y(), t.width(), std::max(0.0, bTop - t.y())));
    currentBottomBarStatus_ = status;
    msgInputBar->emojiBtn->setSelected(status == 3);
    int rows = listedRows_ ? listedRows_() : 0;
    // Scrolls to the last row only when the table lists at least two rows.
    if (rows >= 2) list_->scrollToRow(IndexPath{0, rows - 1}, ScrollPosition::Bottom, true);
}

void TKChatInputBarController::animationLayoutBottomBarWithStatus(std::int64_t status) {
    View::animate(0.2, [&] { layoutBottomBarWithStatus(status); });
}

void TKChatInputBarController::tap4ResetDefaultBottomBarStatus() {
    if (currentBottomBarStatus_ != 0) animationLayoutBottomBarWithStatus(0);
}

void TKChatInputBarController::on_SwitchAudio() {
    animationLayoutBottomBarWithStatus(4);
}

void TKChatInputBarController::on_SwitchEmoji() {
    // A panel counts as hidden when its top is at or below the view's height, so a second tap
    // returns to status 0.
    animationLayoutBottomBarWithStatus(emojiView->frame().y() >= availableHeight() ? 3 : 0);
}

void TKChatInputBarController::on_SwitchMultiAction() {
    animationLayoutBottomBarWithStatus(multiActionView->frame().y() >= availableHeight() ? 2 : 0);
}

void TKChatInputBarController::onKeyboard_show(const Notification& n) {
    if (!msgInputBar || !root_->window()) return;
    auto* end = n.info<Rect>("frameEnd");
    if (!end) return;
    // The keyboard's frame is in the window: its top in this view.
    double top = end->y() - root_->convertPoint(Point{0, 0}, nullptr).y;
    Rect b = msgInputBar->frame();
    // The keyboard top is clamped to the view's height, and the bar sits directly on it.
    double barTop = std::min(top, availableHeight()) - b.height();
    View::animate(0.25, [&] { msgInputBar->setFrame(Rect(b.x(), barTop, b.width(), b.height())); });
    // Status 1 hides the panels and keeps the bar's new top. The next lines set currentPosY and
    // the table height again from barTop.
    layoutBottomBarWithStatus(1);
    msgInputBar->currentPosY = barTop + b.height() - TKChatSessionInputBarView::kBarHeight;
    Rect t = list_->frame();
    list_->setFrame(Rect(t.x(), t.y(), t.width(), std::max(0.0, barTop - t.y())));
}

void TKChatInputBarController::onKeyboard_hide(const Notification&) {
    if (auto field = inputField(); field && field->isFirstResponder()) field->resignFirstResponder();
    // Returns to status 0 only from the keyboard state, so a panel opened as the keyboard went
    // down stays open.
    if (currentBottomBarStatus_ == 1) layoutBottomBarWithStatus(0);
}

void TKChatInputBarController::resizeInputForText() {
    if (!msgInputBar) return;
    msgInputBar->resizeForFieldHeight(msgInputBar->fieldHeightForContent());
    auto field = msgInputBar->msgColumnTextView;
    // Scrolls the field to its last line when the content overflows: 90 of content in a 70-high
    // field gives an offset of 20.
    double overflow = field->contentHeight() - field->frame().height();
    field->setContentOffset(Point{0, std::max(0.0, overflow)}, false);
}

void TKChatInputBarController::didTouchEmojiView(TKEmojiView&, const std::optional<std::string>& emoji) {
    auto field = inputField();
    if (!field) return;
    // The new text comes from textAfterKey, which receives the current text and the key; the key
    // may be empty.
    field->text = TKEmojiView::textAfterKey(field->text, emoji);
    resizeInputForText();
}

void TKChatInputBarController::didSendButtonEvent(TKEmojiView&, Button&) {
    if (!inputField()) return;
    if (auto parent = parent_.lock()) {
        // The parent gets the text before it is asked to send. If the parent has gone, nothing is
        // sent, but the field still shrinks.
        parent->setMsgContent(inputField()->text);
        parent->sendTextMessage();
    }
    // Shrinks the field back to its minimum height; the text itself is not cleared here.
    msgInputBar->resizeForFieldHeight(TKChatSessionInputBarView::kMinFieldHeight);
}
