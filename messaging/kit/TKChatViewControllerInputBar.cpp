// The chat screen: the input bar, the emoji keyboard and the plus panel in
// the five bottom-bar states, and the keyboard.
#include "messaging/kit/TKChatViewController.h"

#include <algorithm>

#include "platform/ui/Window.h"

using namespace platform;

// ---- bottom bar

double TKChatViewController::availableHeight() {
    return view()->bounds().height();
}

void TKChatViewController::layoutBottomBarWithStatus(std::int64_t status) {
    if (!msgInputBar || !multiActionView || !emojiView) return;
    auto field = msgInputBar->msgColumnTextView;
    if (status != 1 && field->isFirstResponder()) field->resignFirstResponder();
    Rect p = multiActionView->frame(), e = emojiView->frame(), b = msgInputBar->frame(), t = chatListTableView->frame();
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
    msgInputBar->currentPosY = bTop + b.height() - TKChatSessionInputBarView::kBarHeight;
    chatListTableView->setFrame(Rect(t.x(), t.y(), t.width(), std::max(0.0, bTop - t.y())));
    currentBottomBarStatus = status;
    msgInputBar->emojiBtn->setSelected(status == 3);
    int rows = static_cast<int>(conversionDataSource->chatCellRepository.size());
    if (rows >= 2) chatListTableView->scrollToRow(IndexPath{0, rows - 1}, ScrollPosition::Bottom, true);
}

void TKChatViewController::animationLayoutBottomBarWithStatus(std::int64_t status) {
    View::animate(0.2, [&] { layoutBottomBarWithStatus(status); });
}

void TKChatViewController::tap4ResetDefaultBottomBarStatus() {
    if (currentBottomBarStatus != 0) animationLayoutBottomBarWithStatus(0);
}

void TKChatViewController::drag4ResetDefaultBottomBarStatus() {
    tap4ResetDefaultBottomBarStatus();
}

void TKChatViewController::on_SwitchAudio() {
    animationLayoutBottomBarWithStatus(4);
}

void TKChatViewController::on_SwitchEmoji() {
    animationLayoutBottomBarWithStatus(emojiView->frame().y() >= availableHeight() ? 3 : 0);
}

void TKChatViewController::on_SwitchMultiAction() {
    animationLayoutBottomBarWithStatus(multiActionView->frame().y() >= availableHeight() ? 2 : 0);
}

void TKChatViewController::onKeyboard_show(const Notification& n) {
    if (!msgInputBar || !view()->window()) return;
    auto* end = n.info<Rect>("frameEnd");
    if (!end) return;
    // The keyboard's frame is in the window: its top in this view.
    double top = end->y() - view()->convertPoint(Point{0, 0}, nullptr).y;
    Rect b = msgInputBar->frame();
    double barTop = std::min(top, availableHeight()) - b.height();
    View::animate(0.25, [&] { msgInputBar->setFrame(Rect(b.x(), barTop, b.width(), b.height())); });
    layoutBottomBarWithStatus(1);
    msgInputBar->currentPosY = barTop + b.height() - TKChatSessionInputBarView::kBarHeight;
    Rect t = chatListTableView->frame();
    chatListTableView->setFrame(Rect(t.x(), t.y(), t.width(), std::max(0.0, barTop - t.y())));
}

void TKChatViewController::onKeyboard_hide(const Notification&) {
    if (auto field = inputField(); field && field->isFirstResponder()) field->resignFirstResponder();
    if (currentBottomBarStatus == 1) layoutBottomBarWithStatus(0);
}

void TKChatViewController::resizeInputForText() {
    if (!msgInputBar) return;
    msgInputBar->resizeForFieldHeight(msgInputBar->fieldHeightForContent());
    auto field = msgInputBar->msgColumnTextView;
    double overflow = field->contentHeight() - field->frame().height();
    field->setContentOffset(Point{0, std::max(0.0, overflow)}, false);
}

void TKChatViewController::didTouchEmojiView(TKEmojiView&, const std::optional<std::string>& emoji) {
    auto field = inputField();
    if (!field) return;
    field->text = TKEmojiView::textAfterKey(field->text, emoji);
    resizeInputForText();
}

void TKChatViewController::didSendButtonEvent(TKEmojiView&, Button&) {
    if (!inputField()) return;
    msgContent = inputField()->text;
    sendTextMessage();
    msgInputBar->resizeForFieldHeight(TKChatSessionInputBarView::kMinFieldHeight);
}
