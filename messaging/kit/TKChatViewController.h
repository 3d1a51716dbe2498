// The chat screen: one conversation (a teacher, a parent, a discussion, a
// class group, a chat room, a customer service) as a list of message rows
// above the input bar. It fills the list through its data source
// (TKConversionDataSource: pages of 10, pull down for older ones), sends
// texts and emoji, pictures from the album or the camera, voice recorded
// with hold-to-talk and locations from the picker, shows every send's
// progress in its row and offers a failed one again, lists what arrives
// while it is open, and offers copy and delete on a long press. The input
// bar sits on the keyboard, the emoji keyboard or the plus panel in the five
// bottom-bar states (0 at rest, 1 keyboard, 2 plus panel, 3 emoji, 4 voice
// and typing switched). Leaving keeps the typed text as the conversation's
// draft; opening puts it back. What it sends goes through its sender
// (TKChatMessageSender), the bottom bar is its controller's
// (TKChatInputBarController); the chat keeps their calls by delegating.
//
// Screens the chat opens but does not own come through settable factories
// (`TKChatViewController::hooks()`): the outgoing call screen (set by the
// application; unset, it opens nothing; a fresh call message from the other
// party opens the incoming one through TKIM::invokeVoIPCall), and the kit's own chat settings,
// image preview, location viewer and picker and voice capture (set by
// default; a test may replace them).
//
// Main thread only. Send results and received messages arrive on the
// library's threads and are moved to the main loop; a screen with a send in
// flight stays in the data centre's list of chat screens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "messaging/kit/TKBasicViewController.h"
#include "messaging/kit/TKChatInputBarController.h"
#include "messaging/kit/TKChatMessageSender.h"
#include "messaging/kit/TKChatSessionInputBarView.h"
#include "messaging/kit/TKConversionDataSource.h"
#include "messaging/kit/TKEmojiView.h"
#include "messaging/kit/TKLocationPickerViewController.h"
#include "messaging/kit/TKMessageCell.h"
#include "messaging/kit/TKMultiActionView.h"
#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKLocationMessage.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class TKChatViewController;

// What the chat opens that other parts of the kit, or the application, make.
struct TKChatHooks {
    using Screen = std::shared_ptr<platform::ViewController>;
    // The chat settings of a conversation (pushed by the right bar button).
    std::function<Screen(const std::string& targetId, std::uint64_t conversationType)> settingsScreen;
    // The full picture of an image message (presented in its own stack).
    std::function<Screen(const std::shared_ptr<TKMessage>& message)> previewScreen;
    // The map of a location message (pushed).
    std::function<Screen(double latitude, double longitude, const std::optional<std::string>& name)> locationScreen;
    // The location picker (pushed); it hands its choice to the chat's
    // sendLBSMessage and pops itself.
    std::function<Screen(const std::shared_ptr<TKChatViewController>& chat)> locationPicker;
    // Hold-to-talk: start recording for `chat` (false: no recording, e.g. no
    // microphone permission); stop gives the recording and its whole seconds
    // (nothing when the capture has already sent it by itself); cancel drops
    // it; the release-to-cancel hint follows the finger.
    std::function<bool(const std::shared_ptr<TKChatViewController>& chat)> startVoiceCapture;
    std::function<std::optional<std::pair<std::optional<std::string>, std::int32_t>>()> stopVoiceCapture;
    std::function<void()> cancelVoiceCapture;
    std::function<void(bool shown)> showVoiceCancelHint;
    // The plus panel's call button (private chats with enableVoIP).
    std::function<Screen(const std::shared_ptr<TKChatViewController>& chat)> callScreen;
};

class TKChatViewController : public TKBasicViewController,
                             public TKEmojiViewDelegate,
                             public TKChatSessionInputBarParent,
                             public MessageCellDelegate,
                             public platform::ImagePickerControllerDelegate,
                             public platform::ActionSheetDelegate,
                             public TKLocationPickerViewControllerDelegate,
                             public TKReconnectStatusDelegate,
                             public TKChatMessageSenderHost,
                             public TKChatHoldToTalk {
public:
    static TKChatHooks& hooks();
    // The kit's own settings, preview, location screens and voice capture; no
    // call screen.
    static TKChatHooks defaultHooks();

    static constexpr double kNavigationBarHeight = TKChatInputBarController::kNavigationBarHeight;
    static constexpr double kEmojiHeight = TKChatInputBarController::kEmojiHeight;
    static constexpr const char* kRefusedNotice = TKChatMessageSender::kRefusedNotice;
    static constexpr const char* kTooShort = "说话时间太短";

    TKChatViewController();
    ~TKChatViewController() override;

    // ---- set by the opener before the screen shows
    std::string currentTarget;
    std::uint64_t conversationType = 1;
    std::string currentTargetName;
    bool enableSettings = true;
    bool enableVoIP = true;
    bool enableUnreadBadge = true;
    bool enablePOI = true;
    std::int64_t portraitStyle = 0;
    std::function<void(const std::shared_ptr<TKMessage>&)> messageTapHandler;

    // ---- what the screen holds
    // The bottom bar's state (0 at rest until the view loads).
    std::int64_t currentBottomBarStatus() const { return inputBar_ ? inputBar_->currentBottomBarStatus() : 0; }
    std::shared_ptr<platform::TableView> chatListTableView;
    std::shared_ptr<TKConversionDataSource> conversionDataSource;
    std::string msgContent;
    // The bottom bar's views (its controller's, made when the view loads).
    std::shared_ptr<TKChatSessionInputBarView> msgInputBar;
    std::shared_ptr<TKMultiActionView> multiActionView;
    std::shared_ptr<TKEmojiView> emojiView;
    // The bottom bar's controller (made when the view loads).
    const std::shared_ptr<TKChatInputBarController>& bottomBar() const { return inputBar_; }
    std::shared_ptr<TKConversationTableHeaderView> tableHeaderView;
    std::shared_ptr<platform::BadgeView> leftBtnBubbleTip;
    std::shared_ptr<platform::ImagePickerController> curPicker;
    std::optional<std::string> currentPhoneNumber;
    // The cell whose copy/delete menu shows.
    std::shared_ptr<TKMessageCell> menuCell;

    // Sends in flight: counted, so overlapping sends keep the screen listed
    // until the last result.
    bool SendingCount() const { return sender_ && sender_->isSending(); }
    int sendingCountValue() const { return sender_ ? sender_->sendingCount() : 0; }
    // What this chat sends (made at the first use, for this conversation).
    TKChatMessageSender& sender();

    // The messages listed, oldest first.
    const std::vector<std::shared_ptr<TKMessage>>& messages() const;
    std::shared_ptr<TKTextView> inputField() const { return msgInputBar ? msgInputBar->msgColumnTextView : nullptr; }

    // ---- hooks for subclasses
    std::shared_ptr<TKMessageContent> willSendMessage(std::shared_ptr<TKMessageContent> content) override {
        return content;
    }
    virtual void onBeginRecordEvent() {}
    virtual void onEndRecordEvent() {}

    // ---- screen
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void configureNavigationBar() override;
    void leftBarButtonItemPressed() override;
    void rightBarButtonItemPressed();
    void setChatSessionInputBarViewHidden(bool hidden);
    void handleCurrentUserDidRemoveFromDiscussion();
    // The library reconnected (code 0): a chat room is joined again. Any
    // thread; the screen is its reconnection delegate while it shows.
    void reconnectStatus(std::int32_t code) override;

    // ---- bottom bar: its controller's
    // The height the bar and panels are placed in (the view's).
    double availableHeight();
    void layoutBottomBarWithStatus(std::int64_t status);
    void animationLayoutBottomBarWithStatus(std::int64_t status);
    void tap4ResetDefaultBottomBarStatus();
    void drag4ResetDefaultBottomBarStatus();
    void on_SwitchAudio();
    void on_SwitchEmoji();
    void on_SwitchMultiAction();
    void onKeyboard_show(const platform::Notification& n);
    void onKeyboard_hide(const platform::Notification& n);

    // ---- sending
    void setMsgContent(const std::string& text) override { msgContent = text; }
    void sendTextMessage() override;
    static bool isAllBackspaceChar(const std::string& text) { return TKChatMessageSender::isAllBackspaceChar(text); }
    void sendImageMessage(const std::shared_ptr<platform::Image>& image);
    void sendVoiceMessage(const std::shared_ptr<TKMessageContent>& voice);
    void sendRichContentMessage(const std::shared_ptr<TKMessageContent>& rich);
    void sendLBSMessage(const std::shared_ptr<platform::Image>& mapImage, double latitude, double longitude,
                        const std::optional<std::string>& locationName);
    void reSendLocationMessage(const std::shared_ptr<TKMessageContent>& location);
    // A failed own message, found in the list by its id, is sent again as a
    // new message; the failed one leaves the store and the list only once
    // its replacement could be made (a picture whose file is gone stays).
    void resendMessage(const std::shared_ptr<TKMessage>& message);
    void didTouchEmojiView(TKEmojiView& view, const std::optional<std::string>& emoji) override;
    void didSendButtonEvent(TKEmojiView& view, platform::Button& sendBtn) override;
    void openSystemAlbum();
    void openSystemCamera();
    void imagePickerControllerDidFinishPicking(platform::ImagePickerController& picker,
                                               const platform::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    void openLocationPicker();
    // The picker's choice: sent, and the picker leaves.
    void locationPicker(TKLocationPickerViewController& picker, platform::Coordinate location,
                        const std::string& locationName, std::shared_ptr<platform::Image> mapScreenShot) override;
    void openVoipCall();
    // Hold-to-talk.
    void voiceRecordButtonTouchDown() override;
    void voiceRecordBtnStop() override;
    void voiceRecordButtonTouchUpInside();
    void voiceRecordButtonTouchCancel() override;
    void voiceRecordButtonTouchUpOutside() override;
    void voiceRecordButtonTouchDragExit() override;
    void voiceRecordButtonTouchDragEnter() override;
    // The capture stopped by itself at its limit.
    void autoStopRecord(const std::optional<std::string>& data, std::int32_t duration);

    // The library's send results (any thread).
    void responseSendMessageStatus(std::int64_t status, std::int64_t messageId);
    void responseProgress(std::int32_t percent, std::int64_t messageId);
    void responseError(std::int32_t code, std::int64_t messageId);

    // ---- receiving and actions
    void onReceivedMessage(const std::shared_ptr<TKMessage>& message);
    bool isAtTheBottomOfTableView() const;
    void showUnreadMessageCountOnNavigation();
    void showPopupMenu(const std::shared_ptr<TKMessageCell>& cell);
    void copyMessage();
    void deleteMessage();
    void didTapMessageCell(const std::shared_ptr<TKMessage>& message) override;
    void messageCell(TKMessageCell& cell, platform::GestureRecognizer& gesture, std::int64_t clickedType,
                     platform::View& inView, std::shared_ptr<TKAttributedLabelClickedTextInfo> extraInfo) override;
    void handleTelString(const std::string& text);
    void actionSheetDidDismiss(platform::ActionSheet& sheet, int index) override;
    void clearCurrentConversationMessage(const std::string& targetId, std::uint64_t type);

private:
    // ---- the sender's host
    void listSentMessage(const std::shared_ptr<TKMessage>& message, bool fromTextField) override;
    std::int64_t indexOfListedMessage(std::int64_t messageId) const override;
    void removeListedMessageAt(std::size_t index) override;
    void reloadListedMessages() override;
    void reloadAndScrollToBottom();
    void applyRemovedMemberTest(const TKMessage& message);
    void checkDiscussionMembership();
    void resizeInputForText();
    // Registered when the view loads (the screen is then owned, so the
    // blocks can hold it weakly); removed by the destructor.
    void observeNotifications();
    // In a window and between will-appear and will-disappear.
    bool isShown();
    // Whether `message` is one of this chat's rows.
    bool listsMessage(const std::shared_ptr<TKMessage>& message) const;
    void showPreviewPicture(const std::shared_ptr<TKMessage>& message);
    void ringIfFreshCall(const std::shared_ptr<TKMessage>& message);

    std::shared_ptr<TKChatMessageSender> sender_;
    std::shared_ptr<TKChatInputBarController> inputBar_;
    std::shared_ptr<platform::Button> settingsButton_;
    std::shared_ptr<platform::Button> backButton_;
    platform::DelayedCall pendingStop_;
    bool recording_ = false;
};
