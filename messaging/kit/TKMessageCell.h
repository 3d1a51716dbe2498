// The rows of the chat table. `TKMessageCell` is the base of every message
// row: head icon, bubble, nickname, time label, resend button and spinner,
// laid out by the side the message belongs to; it resolves the sender's name
// and head icon and turns taps and long presses into notifications for the
// chat screen. `TKMessageTipLabel` is the grey tip (time labels, notices);
// `TKInformationNotificationMessageCell` and `TKNotificationMessageCell` show
// an information notice and a discussion notice as a centred tip.
//
// A row is built for one message by the chat's data source (never reused
// for another); the data source lets the cells of rows long out of view go
// and builds a new one when the row shows again. Main thread only; the
// sender lookup may answer on any thread and is moved to the main loop,
// holding the cell weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "messaging/lib/TKMessage.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"

class TKChatViewController;
class TKMessageCell;
class TKAttributedLabelClickedTextInfo;

// Names and keys of the chat's notifications. The cell-status notification
// is posted with the message's id (std::int64_t) as its object and in its
// user information.
namespace tkchat {
inline constexpr const char* kCellStatusNotification = "KNotificationConversationCellReceiveNotification";
inline constexpr const char* kMessageIdKey = "MessageID";
inline constexpr const char* kNotificationTypeKey = "NotificationType";
inline constexpr const char* kProgressKey = "Progress";
inline constexpr const char* kSendBegin = "CONVERSATION_CELL_STATUS_SEND_BEGIN";
inline constexpr const char* kSendProgress = "CONVERSATION_CELL_STATUS_SEND_PROGRESS";
inline constexpr const char* kSendFinish = "CONVERSATION_CELL_STATUS_SEND_FINISH";
inline constexpr const char* kSendFail = "CONVERSATION_CELL_STATUS_SEND_FAIL";
inline constexpr const char* kPortraitTapped = "KNotificationChatOnClickUserPortrait";
inline constexpr const char* kPreviewPicture = "KNotificaitonDidPreviewPiecture";
inline constexpr const char* kLongPressed = "KNotificationConversationMessageContentLongPressed";
inline constexpr const char* kStopPlaying = "KNotificationConcersationCellReceiveStopPalyNotification";
inline constexpr const char* kResendMessage = "KNotificaitonReSendMessage";
inline constexpr const char* kNormalStatus = "KNotificationConversationControllerNomalStatus";
inline constexpr const char* kClearConversation = "KNotificationClearConversationMessage";
inline constexpr const char* kKitSendMessage = "TKIMKitSendMessageNotification";
inline constexpr const char* kCellReuseIdentifier = "com.tokalo.imkit.conversation.cell";
// Sent states of a message (TKMessage::sentStatus).
inline constexpr std::uint64_t kSending = 10;
inline constexpr std::uint64_t kFailed = 20;
inline constexpr std::uint64_t kSent = 30;
// The width the rows are laid out for.
double screenWidth();
}  // namespace tkchat

// The chat screen, told of taps the cells do not handle themselves.
class MessageCellDelegate {
public:
    // Click kinds of messageCell(): a link or number in a text, a location's picture.
    static constexpr std::int64_t kClickedText = 2;
    static constexpr std::int64_t kClickedLocation = 3;
    virtual ~MessageCellDelegate() = default;
    virtual void didTapMessageCell(const std::shared_ptr<TKMessage>& message) = 0;
    virtual void messageCell(TKMessageCell& cell, platform::GestureRecognizer& gesture, std::int64_t clickedType,
                             platform::View& inView, std::shared_ptr<TKAttributedLabelClickedTextInfo> extraInfo) = 0;
};

// The small grey label with curved corners.
class TKMessageTipLabel : public platform::Label {
public:
    using Label::Label;
    struct Insets {
        double top = 0, left = 0, bottom = 0, right = 0;
    };
    Insets marginInsets;
    // White 12.5-point text on grey 187, corner radius 5, 5-point margins.
    static std::shared_ptr<TKMessageTipLabel> greyTipLabel();
    // The text's size plus the margins.
    platform::Size intrinsicContentSize() const;
};

class TKMessageCell : public platform::TableViewCell {
public:
    static constexpr double kTimeBand = 35;  // the time label's band above the content
    static constexpr double kPortraitSize = 45;

    // A full message row.
    TKMessageCell(bool isOwner, platform::CellStyle style = platform::CellStyle::Default,
                  std::string reuseIdentifier = tkchat::kCellReuseIdentifier);
    ~TKMessageCell() override;

    bool isowner = false;
    bool isShowTimeLabel = false;
    std::weak_ptr<MessageCellDelegate> actionDelegate;
    std::shared_ptr<TKMessage> messageItem;
    std::shared_ptr<platform::ImageView> portraitImageView;
    std::shared_ptr<platform::ImageView> bubbleBg;
    std::shared_ptr<TKMessageTipLabel> msgtimeLabel;
    std::shared_ptr<platform::Button> msgStatusView;
    std::shared_ptr<platform::ActivityIndicator> msgProgressView;
    std::weak_ptr<TKChatViewController> chatViewController;
    std::int64_t portraitStyle = 0;
    std::shared_ptr<TKUserInfo> userInfo;
    std::shared_ptr<platform::Label> nicknameLabel;
    std::shared_ptr<platform::View> messageContentView;

    // Fills and lays out the row; subclasses call it first.
    virtual void configWithMessage(const std::shared_ptr<TKMessage>& message);
    void setPortraitStyle(std::int64_t style);
    // Corner radius 4, 1-point border of grey 203.
    static void viewRoundedWithBorder(platform::View& view);

    // What a finger does on the row.
    virtual void handleTapMessage(platform::GestureRecognizer& gesture);
    void longPressed(platform::GestureRecognizer& gesture);
    void didClickUserPortait();
    // The resend button: hands the failed message to the chat screen.
    void msgStatus();

    // Whether the row's own message is sending (its upload view is up).
    bool isBusy() const { return busy_; }
    // For readers: who wrote it ("我" for this user), and what a picture,
    // voice or place row shows ("[图片]"…).
    std::string visibleText() const override;
    virtual std::string contentPlaceholder() const { return {}; }

protected:
    // A bare row (information and discussion notices): no head icon, bubble,
    // time label, gestures or status notification.
    struct Bare {};
    TKMessageCell(Bare, platform::CellStyle style, std::string reuseIdentifier);

    virtual void onTapGestureEvent(platform::GestureRecognizer&) {}
    virtual void cellReceiveNotification(const platform::Notification&) {}
    // The send states of the own rows that show the button and spinner beside
    // the bubble (text and voice rows).
    void followSendStatus(const platform::Notification& notification);
    // Status button and spinner at `frame`, the button shown for a message not
    // confirmed as sent.
    void placeStatusView(platform::Rect frame);
    // Whether the notification is about this row's message.
    bool isAboutThisMessage(const platform::Notification& notification) const;
    // Group-like conversations show the sender's name above others' rows.
    bool showsNickname() const;
    // The content view and the cell's frame for content `height` tall.
    void setContentHeight(double height);

    bool busy_ = false;

private:
    void applyUser(const std::shared_ptr<TKUserInfo>& user);
    // Observes the cell-status notification of `message` (posted with its
    // id as the object) for a row of this user's; a received row observes none.
    void followSendsOf(const std::shared_ptr<TKMessage>& message);
    bool full_ = true;
};

class TKInformationNotificationMessageCell : public TKMessageCell {
public:
    explicit TKInformationNotificationMessageCell(bool isOwner = false,
                                                  platform::CellStyle style = platform::CellStyle::Default,
                                                  std::string reuseIdentifier = tkchat::kCellReuseIdentifier);
    std::shared_ptr<TKMessageTipLabel> messageLabel;
    void configWithMessage(const std::shared_ptr<TKMessage>& message) override;
    void layoutSubviews() override;

protected:
    // The tip's text for a content, or nothing.
    virtual std::optional<std::string> tipText(const TKMessage& message) const;
};

// A discussion notice (invited, left, renamed…) as a centred grey tip.
class TKNotificationMessageCell : public TKInformationNotificationMessageCell {
public:
    using TKInformationNotificationMessageCell::TKInformationNotificationMessageCell;

protected:
    std::optional<std::string> tipText(const TKMessage& message) const override;
};
