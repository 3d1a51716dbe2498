/*
 * Builds the chat table's message rows and the grey tip label they use for times and notices. The
 * full TKMessageCell constructor makes the portrait, bubble, nickname, time and resend views, and
 * routes taps and long presses to handlers that post notifications. configWithMessage fills a row
 * from a TKMessage, looks up the sender asynchronously and, for this user's rows, listens for
 * send-status notifications. Those notifications update the row's views and the shared message's
 * sentStatus. Information and discussion notice cells use the Bare constructor and show only a
 * centred tip text.
 */
#include "messaging/kit/TKMessageCell.h"

#include <algorithm>

#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/TextMetrics.h"
#include "platform/ui/ImageCache.h"

using namespace platform;

double tkchat::screenWidth() {
    // The application frame's width, used for every row width here.
    return Screen::applicationFrame().width();
}

// ---- tip label

std::shared_ptr<TKMessageTipLabel> TKMessageTipLabel::greyTipLabel() {
    // Rounded grey label with white, centred, char-wrapped text of any line count, and a 5-point
    // margin on each side.
    auto label = std::make_shared<TKMessageTipLabel>();
    label->marginInsets = {5, 5, 5, 5};
    label->textColor = Color::whiteColor();
    label->numberOfLines = 0;
    label->lineBreakMode = LineBreakMode::CharWrap;
    label->textAlignment = TextAlignment::Center;
    label->font = Font::system(12.5);
    label->cornerRadius = 5;
    label->clipsToBounds = true;
    label->backgroundColor = Color::rgb(187, 187, 187);
    return label;
}

Size TKMessageTipLabel::intrinsicContentSize() const {
    // Text size plus the margins, e.g. text of 40x15 gives 50x25.
    Size text = measureText(this->text, font);
    return {text.width + marginInsets.left + marginInsets.right, text.height + marginInsets.top + marginInsets.bottom};
}

// ---- message cell

TKMessageCell::TKMessageCell(Bare, CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)), full_(false) {}

TKMessageCell::TKMessageCell(bool isOwner, CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)), isowner(isOwner) {
    // Rows made by this constructor build every subview. Those made through Bare build none, and
    // configWithMessage stops early for them.
    messageContentView = std::make_shared<View>(bounds());
    messageContentView->backgroundColor = Color::clear();
    contentView()->addSubview(messageContentView);

    portraitImageView = std::make_shared<ImageView>(TKKitUtility::imageNamed("default_portrait"));
    portraitImageView->contentMode = ContentMode::ScaleAspectFill;
    // What a tap does, for readers (the terminal lists the portrait and the
    // bubbles that act on a tap as items of their own).
    portraitImageView->accessibilityLabel = "头像";
    bubbleBg = std::make_shared<ImageView>(Rect(0, 0, 59, 35));
    bubbleBg->contentMode = ContentMode::ScaleToFill;
    nicknameLabel = std::make_shared<Label>(Rect());
    nicknameLabel->font = Font::system(12.5);
    nicknameLabel->textColor = Color::gray();
    msgtimeLabel = TKMessageTipLabel::greyTipLabel();
    msgStatusView = std::make_shared<Button>(Rect());
    msgStatusView->accessibilityLabel = "重发";
    // The spinner takes the same frame as the resend button (see placeStatusView), and
    // followSendStatus shows one or the other.
    msgProgressView = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);

    messageContentView->addSubview(portraitImageView);
    messageContentView->addSubview(bubbleBg);
    contentView()->addSubview(msgtimeLabel);
    isShowTimeLabel = true;

    // The cell is not yet held by a shared_ptr: the actions look it up through
    // the views, which live exactly as long as the cell.
    auto* self = this;
    msgStatusView->addAction([self](Control&) { self->msgStatus(); }, TouchUpInside);

    auto portraitTap = std::make_shared<TapGestureRecognizer>();
    portraitTap->addAction([self](GestureRecognizer&) { self->didClickUserPortait(); }, this);
    portraitImageView->addGestureRecognizer(portraitTap);
    portraitImageView->userInteractionEnabled = true;
    auto bubbleTap = std::make_shared<TapGestureRecognizer>();
    bubbleTap->addAction([self](GestureRecognizer& g) { self->handleTapMessage(g); }, this);
    bubbleBg->addGestureRecognizer(bubbleTap);
    auto press = std::make_shared<LongPressGestureRecognizer>();
    press->addAction([self](GestureRecognizer& g) { self->longPressed(g); }, this);
    bubbleBg->addGestureRecognizer(press);
    bubbleBg->userInteractionEnabled = true;
}

TKMessageCell::~TKMessageCell() {
    // Drops every observation registered under this cell, including the status one from
    // followSendsOf, whose callback holds a raw pointer to the cell.
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool TKMessageCell::showsNickname() const {
    // Never for this user's own rows. For others, only conversation types 2, 3 and 4.
    if (isowner || !messageItem) return false;
    auto type = messageItem->conversationType;
    return type == 2 || type == 3 || type == 4;
}

bool TKMessageCell::isAboutThisMessage(const Notification& n) const {
    if (!messageItem) return false;
    // False when there is no message or the notification lacks a message id.
    auto* id = n.info<std::int64_t>(tkchat::kMessageIdKey);
    return id && *id == messageItem->messageId;
}

void TKMessageCell::configWithMessage(const std::shared_ptr<TKMessage>& message) {
    // Stored before the full_ check, so Bare-built rows keep the message too.
    messageItem = message;
    if (!full_) return;
    followSendsOf(message);
    if (!message) return;
    double w = tkchat::screenWidth();
    std::string placeholder = message->conversationType == 5 ? "portrait_kefu" : "default_portrait";
    // The placeholder is set at once, so a reused row drops the previous sender's portrait before
    // the lookup answers.
    portraitImageView->image = TKKitUtility::imageNamed(placeholder);

    // Needs the cell to be owned by a shared_ptr by now. The lookup may answer after the cell is
    // gone, and the weak pointer then skips it.
    std::weak_ptr<TKMessageCell> weak = std::static_pointer_cast<TKMessageCell>(shared_from_this());
    auto apply = [weak](std::shared_ptr<TKUserInfo> user) {
        if (!user) return;
        postToMain([weak, user] {
            if (auto cell = weak.lock()) cell->applyUser(user);
        });
    };
    std::string sender = message->senderUserId;
    // The provider is asked first. If it has no user, the client is asked, and its error is
    // ignored. Answers are applied on the main thread.
    TKKitDataCenter::getUserInfoFromProviderWithUserId(sender, [apply, sender](std::shared_ptr<TKUserInfo> user) {
        if (user) return apply(user);
        TKIMClient::sharedTKIMClient().getUserInfo(sender, apply, [](std::int32_t) {});
    });

    // The bubble's colour under its picture: green for this user, white for
    // the other side (what shows where the picture is not drawn).
    bubbleBg->cornerRadius = 6;
    if (isowner) {
        portraitImageView->setFrame(Rect(w - 10 - kPortraitSize, 10, kPortraitSize, kPortraitSize));
        bubbleBg->image = TKKitUtility::imageNamed("chat_to_bg_normal");
        bubbleBg->backgroundColor = Color::rgb(104, 190, 70);
    } else {
        portraitImageView->setFrame(Rect(10, 10, kPortraitSize, kPortraitSize));
        bubbleBg->image = TKKitUtility::imageNamed("chat_from_bg_normal");
        bubbleBg->backgroundColor = Color::whiteColor();
    }
    msgtimeLabel->text = TKKitUtility::ConvertChatMessageTime(message->sentTime / 1000);
    // Set on every configuration, so it replaces any radius an earlier setPortraitStyle gave.
    portraitImageView->cornerRadius = 10;
    portraitImageView->clipsToBounds = true;
    // Counted in characters: "HH:mm" and "昨天 HH:mm" fit 80 points, a date needs 120.
    double timeWidth = platform::utf16Length(msgtimeLabel->text) > 9 ? 120 : 80;
    // E.g. a 375-wide screen with an 80-wide time puts the label at x 147.5.
    msgtimeLabel->setFrame(Rect((w - timeWidth) / 2, 10, timeWidth, 20));
}

void TKMessageCell::followSendsOf(const std::shared_ptr<TKMessage>& message) {
    // Only this user's rows are sent, and each only hears its own message's
    // statuses: a status reaches one row, however many the chat lists, and
    // a received row costs the notification centre nothing.
    auto& center = NotificationCenter::defaultCenter();
    // The previous message's subscription is removed first, so a reused row stops hearing it. The
    // row ends up unsubscribed when it is not this user's or there is no message.
    center.removeObserver(this, tkchat::kCellStatusNotification);
    if (!isowner || !message) return;
    auto* self = this;
    center.addObserver(
        tkchat::kCellStatusNotification, ObservedObject::number(message->messageId),
        [self](const Notification& n) { self->cellReceiveNotification(n); }, this);
}

void TKMessageCell::applyUser(const std::shared_ptr<TKUserInfo>& user) {
    userInfo = user;
    nicknameLabel->text = user->name();
    // The cached image loads only for a non-empty URI; the placeholder matches the one
    // configWithMessage chose.
    if (user->portraitUri && !user->portraitUri->empty())
        ImageCache::shared().setImage(
            portraitImageView, *user->portraitUri,
            messageItem && messageItem->conversationType == 5 ? "portrait_kefu" : "default_portrait");
}

void TKMessageCell::setPortraitStyle(std::int64_t style) {
    portraitStyle = style;
    if (!portraitImageView) return;
    // Style 0 gives 4, style 1 a circle (half of kPortraitSize), and any other style leaves the
    // radius unchanged.
    if (style == 0) portraitImageView->cornerRadius = 4;
    if (style == 1) portraitImageView->cornerRadius = kPortraitSize / 2;
}

void TKMessageCell::viewRoundedWithBorder(View& view) {
    view.cornerRadius = 4;
    view.clipsToBounds = true;
    view.borderWidth = 1;
    view.borderColor = Color::rgb(203, 203, 203);
}

void TKMessageCell::placeStatusView(Rect frame) {
    msgStatusView->setFrame(frame);
    msgStatusView->setImage(TKKitUtility::imageNamed("message_send_fail_status"));
    msgProgressView->setFrame(frame);
    messageContentView->addSubview(msgStatusView);
    messageContentView->addSubview(msgProgressView);
    // Without a message the row counts as sent. The resend button shows only while sending or
    // after failure, and the spinner is stopped.
    std::uint64_t status = messageItem ? messageItem->sentStatus : tkchat::kSent;
    msgStatusView->hidden = !(status == tkchat::kSending || status == tkchat::kFailed);
    msgProgressView->stopAnimating();
}

void TKMessageCell::followSendStatus(const Notification& n) {
    // isAboutThisMessage guarantees messageItem is set for the writes below. Unknown types change
    // nothing.
    if (!isowner || !isAboutThisMessage(n)) return;
    auto* type = n.info<std::string>(tkchat::kNotificationTypeKey);
    if (!type) return;
    if (*type == tkchat::kSendBegin) {
        msgStatusView->hidden = true;
        // Disabled while sending so the message cannot be resent mid-send.
        msgStatusView->enabled = false;
        msgProgressView->hidden = false;
        msgProgressView->startAnimating();
    } else if (*type == tkchat::kSendFinish) {
        msgStatusView->hidden = true;
        msgStatusView->enabled = true;
        msgProgressView->stopAnimating();
        msgProgressView->hidden = true;
        messageItem->sentStatus = tkchat::kSent;
    } else if (*type == tkchat::kSendFail) {
        msgStatusView->hidden = false;
        msgStatusView->enabled = true;
        msgProgressView->stopAnimating();
        msgProgressView->hidden = true;
        messageItem->sentStatus = tkchat::kFailed;
    }
}

void TKMessageCell::setContentHeight(double height) {
    double w = tkchat::screenWidth();
    // The content sits below the time band and is 20 taller than the given height. E.g. height 40
    // gives content 60 and a row of 60 plus kTimeBand.
    messageContentView->setFrame(Rect(0, kTimeBand, w, height + 20));
    setFrame(Rect(0, 0, w, messageContentView->frame().height() + kTimeBand));
}

void TKMessageCell::handleTapMessage(GestureRecognizer& gesture) {
    // Ignored while busy_ or without a message. Image messages also post a preview request, and
    // every tap then reaches onTapGestureEvent.
    if (busy_ || !messageItem) return;
    if (TKMessageUtility::isExactly<TKImageMessage>(messageItem->content))
        NotificationCenter::defaultCenter().post(tkchat::kPreviewPicture, messageItem);
    onTapGestureEvent(gesture);
}

void TKMessageCell::longPressed(GestureRecognizer& gesture) {
    // Only the Began state posts, so one long press posts once however the finger moves.
    if (busy_ || gesture.state != GestureState::Began) return;
    NotificationCenter::defaultCenter().post(tkchat::kLongPressed,
                                             std::static_pointer_cast<TKMessageCell>(shared_from_this()));
}

void TKMessageCell::didClickUserPortait() {
    NotificationCenter::defaultCenter().post(tkchat::kPortraitTapped, userInfo);
}

void TKMessageCell::msgStatus() {
    // The message goes in the info under the "message" key.
    NotificationCenter::defaultCenter().post(tkchat::kResendMessage, {}, {{"message", messageItem}});
}

std::string TKMessageCell::visibleText() const {
    // Empty for Bare-built rows and rows without a message.
    if (!full_ || !messageItem) return {};
    std::string sender = "我";
    if (!isowner) {
        sender = userInfo ? userInfo->name() : messageItem->senderUserId;
        // The shown nickname wins over the looked-up name, which wins over the raw sender id.
        if (!nicknameLabel->text.empty()) sender = nicknameLabel->text;
    }
    std::string placeholder = contentPlaceholder();
    // The nickname label reads itself where it shows.
    if (nicknameLabel->superview() && !isowner) return placeholder;
    // E.g. "我: 图片" with a placeholder, or just "我:" without one.
    return sender + ":" + (placeholder.empty() ? "" : " " + placeholder);
}

// ---- information and discussion notices

TKInformationNotificationMessageCell::TKInformationNotificationMessageCell(bool, CellStyle style,
                                                                           std::string reuseIdentifier)
    : TKMessageCell(Bare{}, style, std::move(reuseIdentifier)) {
    // The Bare base built no views, so this cell makes only its own content view, and no time
    // label shows.
    messageContentView = std::make_shared<View>(Rect());
    contentView()->addSubview(messageContentView);
    isShowTimeLabel = false;
}

std::optional<std::string> TKInformationNotificationMessageCell::tipText(const TKMessage& message) const {
    // Only this exact content type yields text; anything else gives no tip.
    if (!TKMessageUtility::isExactly<TKInformationNotificationMessage>(message.content)) return std::nullopt;
    return static_cast<const TKInformationNotificationMessage&>(*message.content).message;
}

std::optional<std::string> TKNotificationMessageCell::tipText(const TKMessage& message) const {
    if (!TKMessageUtility::isExactly<TKDiscussionNotification>(message.content)) return std::nullopt;
    return TKMessageUtility::localizedDescription(message.content);
}

void TKInformationNotificationMessageCell::configWithMessage(const std::shared_ptr<TKMessage>& message) {
    // The base stops right after storing the message, since full_ is false for Bare-built cells.
    TKMessageCell::configWithMessage(message);
    if (!message) return;
    auto text = tipText(*message);
    if (!text) return;
    messageLabel = TKMessageTipLabel::greyTipLabel();
    messageLabel->text = *text;
    messageContentView->addSubview(messageLabel);
    setNeedsLayout();
}

void TKInformationNotificationMessageCell::layoutSubviews() {
    TKMessageCell::layoutSubviews();
    if (!messageLabel) return;
    // The tip is centred, at most the width less 30 on each side, 5.5 from the
    // content's top and bottom.
    Rect content = contentView()->bounds();
    // Worked example: content 375 wide gives maxWidth 315. A text 100 wide with 5-point margins
    // makes width 110. The container then starts at 102.5 and is 170 wide, which places the label
    // at 132.5, centred on 187.5.
    double maxWidth = std::max(0.0, content.width() - 60);
    const auto& m = messageLabel->marginInsets;
    Size text = measureText(messageLabel->text, messageLabel->font, Size(maxWidth - m.left - m.right, 1e9),
                            LineBreakMode::CharWrap);
    double width = std::min(maxWidth, text.width + m.left + m.right);
    // 5.5 off the top and bottom, e.g. a content height of 40 gives 29.
    double height = std::max(0.0, content.height() - 11);
    messageContentView->setFrame(Rect((content.width() - width) / 2 - 30, 5.5, width + 60, height));
    messageLabel->setFrame(Rect(30, 0, width, height));
}
