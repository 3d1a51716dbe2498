// The chat's bottom bar: the input bar, the emoji keyboard and the plus
// panel placed in the five bottom-bar states (0 at rest, 1 keyboard, 2 plus
// panel, 3 emoji, 4 voice and typing switched), following the keyboard, and
// the emoji keys typed into the field. The message list above it is shortened
// to end at the bar's top, and follows to its last row as the bar moves.
//
// The chat screen owns it; it makes the three views over the chat's root
// view when it is installed. The text typed and sent (return, or the emoji
// keyboard's send button) goes to `parent`, the chat, which sends it; the
// hold-to-talk button's touches go to the chat's recording
// (TKChatHoldToTalk). The plus panel's buttons are the chat's to wire.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "messaging/kit/TKChatSessionInputBarView.h"
#include "messaging/kit/TKEmojiView.h"
#include "messaging/kit/TKMultiActionView.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TableView.h"

// What the hold-to-talk button's touches do (the chat records and sends).
class TKChatHoldToTalk {
public:
    virtual ~TKChatHoldToTalk() = default;
    virtual void voiceRecordButtonTouchDown() = 0;
    // The finger lifted inside: the recording ends a moment later.
    virtual void voiceRecordBtnStop() = 0;
    virtual void voiceRecordButtonTouchCancel() = 0;
    virtual void voiceRecordButtonTouchUpOutside() = 0;
    virtual void voiceRecordButtonTouchDragExit() = 0;
    virtual void voiceRecordButtonTouchDragEnter() = 0;
};

class TKChatInputBarController : public TKEmojiViewDelegate,
                                 public std::enable_shared_from_this<TKChatInputBarController> {
public:
    static constexpr double kNavigationBarHeight = 64;
    static constexpr double kEmojiHeight = 220;

    // `root` holds the bar and its panels, `list` is the message list above
    // them and `listedRows` its number of rows.
    TKChatInputBarController(std::shared_ptr<platform::View> root, std::shared_ptr<platform::TableView> list,
                             std::function<int()> listedRows);

    // Makes the input bar (for `parent`), the plus panel and the emoji
    // keyboard over the root view, and wires the bar's switches and its
    // hold-to-talk button (to `talk`, when given).
    void install(const std::shared_ptr<TKChatSessionInputBarParent>& parent,
                 const std::shared_ptr<TKChatHoldToTalk>& talk = nullptr);

    std::shared_ptr<TKChatSessionInputBarView> msgInputBar;
    std::shared_ptr<TKMultiActionView> multiActionView;
    std::shared_ptr<TKEmojiView> emojiView;

    std::int64_t currentBottomBarStatus() const { return currentBottomBarStatus_; }
    std::shared_ptr<TKTextView> inputField() const { return msgInputBar ? msgInputBar->msgColumnTextView : nullptr; }

    // The height the bar and panels are placed in (the root view's).
    double availableHeight();
    void layoutBottomBarWithStatus(std::int64_t status);
    void animationLayoutBottomBarWithStatus(std::int64_t status);
    // Back to rest (a tap or a drag on the list).
    void tap4ResetDefaultBottomBarStatus();
    void on_SwitchAudio();
    void on_SwitchEmoji();
    void on_SwitchMultiAction();
    void onKeyboard_show(const platform::Notification& n);
    void onKeyboard_hide(const platform::Notification& n);
    // The bar sized to the field's text, the field scrolled to its end.
    void resizeInputForText();

    void didTouchEmojiView(TKEmojiView& view, const std::optional<std::string>& emoji) override;
    void didSendButtonEvent(TKEmojiView& view, platform::Button& sendBtn) override;

private:
    std::shared_ptr<platform::View> root_;
    std::shared_ptr<platform::TableView> list_;
    std::function<int()> listedRows_;
    std::weak_ptr<TKChatSessionInputBarParent> parent_;
    std::int64_t currentBottomBarStatus_ = 0;
};
