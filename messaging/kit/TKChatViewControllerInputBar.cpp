// The chat screen: the bottom bar, handed to its controller
// (TKChatInputBarController).
#include "messaging/kit/TKChatViewController.h"

using namespace platform;

// ---- bottom bar

double TKChatViewController::availableHeight() {
    // Read afresh on each call from the root view's bounds, so the controller's next layout sees
    // any change of size.
    return view()->bounds().height();
}

void TKChatViewController::layoutBottomBarWithStatus(std::int64_t status) {
    // Each forwarder here checks inputBar_, so a call made before viewDidLoad creates the
    // controller does nothing.
    if (inputBar_) inputBar_->layoutBottomBarWithStatus(status);
}

void TKChatViewController::animationLayoutBottomBarWithStatus(std::int64_t status) {
    if (inputBar_) inputBar_->animationLayoutBottomBarWithStatus(status);
}

void TKChatViewController::tap4ResetDefaultBottomBarStatus() {
    if (inputBar_) inputBar_->tap4ResetDefaultBottomBarStatus();
}

void TKChatViewController::drag4ResetDefaultBottomBarStatus() {
    // A drag on the list resets the bottom bar exactly as a tap does.
    tap4ResetDefaultBottomBarStatus();
}

void TKChatViewController::on_SwitchAudio() {
    if (inputBar_) inputBar_->on_SwitchAudio();
}

void TKChatViewController::on_SwitchEmoji() {
    if (inputBar_) inputBar_->on_SwitchEmoji();
}

void TKChatViewController::on_SwitchMultiAction() {
    if (inputBar_) inputBar_->on_SwitchMultiAction();
}

void TKChatViewController::onKeyboard_show(const Notification& n) {
    // Keyboard notifications observed in viewDidLoad arrive here and are passed on unchanged.
    if (inputBar_) inputBar_->onKeyboard_show(n);
}

void TKChatViewController::onKeyboard_hide(const Notification& n) {
    if (inputBar_) inputBar_->onKeyboard_hide(n);
}

void TKChatViewController::resizeInputForText() {
    if (inputBar_) inputBar_->resizeInputForText();
}

// Emoji taps and the emoji send button are handled wholly by the controller.
void TKChatViewController::didTouchEmojiView(TKEmojiView& view, const std::optional<std::string>& emoji) {
    if (inputBar_) inputBar_->didTouchEmojiView(view, emoji);
}

void TKChatViewController::didSendButtonEvent(TKEmojiView& view, Button& sendBtn) {
    if (inputBar_) inputBar_->didSendButtonEvent(view, sendBtn);
}
