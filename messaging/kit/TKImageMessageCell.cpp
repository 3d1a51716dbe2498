/*
 * Lays out message cells that show a picture: a progress overlay, a shared picture cell, and image
 * and location cells that fill the picture from their message content. Each subclass's
 * configWithMessage picks the picture and its size and hands them to placePicture. placePicture
 * sets the picture and bubble frames and the row's content height. For the owner's messages,
 * sending notifications cover the picture with the progress overlay instead of the status view
 * while the upload runs, then pass the final state to followSendStatus.
 */
#include "messaging/kit/TKImageMessageCell.h"

#include <algorithm>

#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"

using namespace platform;

TKImageMsgProgressView::TKImageMsgProgressView(Rect frame) : View(frame) {
    backgroundColor = Color::black();
    alpha = 0.7;
    label = std::make_shared<Label>(Rect(0, 0, 60, 20));
    label->textColor = Color::whiteColor();
    label->textAlignment = TextAlignment::Center;
    label->font = Font::system(12);
    indicatorView = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::White);
    indicatorView->setFrame(Rect(0, 0, 20, 20));
    addSubview(label);
    addSubview(indicatorView);
    setFrame(frame);
}

void TKImageMsgProgressView::setFrame(Rect frame) {
    View::setFrame(frame);
    // The guard skips positioning until the label and spinner exist; the constructor calls
    // setFrame again once they are added.
    if (!label) return;
    // Label and spinner sit 26 points apart around the centre, e.g. a 106 x 100 frame puts the
    // spinner's centre at y 37 and the label's at y 63.
    double cx = frame.width() / 2, cy = frame.height() / 2;
    label->setCenter(Point{cx, cy + 13});
    indicatorView->setCenter(Point{cx, cy - 13});
}

void TKImageMsgProgressView::setProgress(long percent) {
    label->text = std::to_string(percent) + "%";
}

TKPictureMessageCell::TKPictureMessageCell(bool isOwner, CellStyle style, std::string reuseIdentifier)
    : TKMessageCell(isOwner, style, std::move(reuseIdentifier)) {
    pictureView = std::make_shared<ImageView>(Rect());
    pictureView->userInteractionEnabled = false;
    progressView = std::make_shared<TKImageMsgProgressView>(Rect(0, 0, 106, 100));
}

void TKPictureMessageCell::placePicture(Size size, bool nickname) {
    messageContentView->addSubview(pictureView);
    double px = portraitImageView->frame().x();
    Rect frame;
    // The row is at least 45 points high, except that with a nickname it becomes the picture's
    // height plus 23.
    double height = std::max(45.0, size.height);
    if (isowner) {
        // The owner's picture ends 10 points left of the portrait, and the status view sits 30
        // points left of it, centred on the picture; e.g. a picture 80 points high puts the status
        // view at y 37.5.
        frame = Rect(px - 10 - size.width, 10, size.width, size.height);
        placeStatusView(Rect(frame.x() - 30, (size.height - 25) / 2 + 10, 25, 25));
    } else {
        double y = 10;
        if (nickname) {
            nicknameLabel->setFrame(Rect(px + 55, 10, 180, 20));
            nicknameLabel->textAlignment = TextAlignment::Left;
            messageContentView->addSubview(nicknameLabel);
            y = 33;
            height = size.height + 23;
        }
        frame = Rect(px + 55, y, size.width, size.height);
    }
    pictureView->setFrame(frame);
    bubbleBg->setFrame(frame);
    // The picture lies over the bubble, which keeps taking the taps.
    messageContentView->bringSubviewToFront(pictureView.get());
    viewRoundedWithBorder(*pictureView);
    viewRoundedWithBorder(*progressView);
    setContentHeight(height);
}

void TKPictureMessageCell::cellReceiveNotification(const Notification& n) {
    // Only the owner's own messages show upload progress; notifications for other messages are
    // ignored.
    if (!isowner || !isAboutThisMessage(n)) return;
    auto* type = n.info<std::string>(tkchat::kNotificationTypeKey);
    if (!type) return;
    if (*type == tkchat::kSendBegin) {
        // The upload square over the picture instead of the spinner.
        msgStatusView->hidden = true;
        msgStatusView->enabled = false;
        busy_ = true;
        // Sizing the overlay to the picture's bounds re-centres its label and spinner through
        // setFrame.
        progressView->setFrame(pictureView->bounds());
        progressView->startActive();
        pictureView->addSubview(progressView);
    } else if (*type == tkchat::kSendProgress) {
        if (auto* p = n.info<std::int32_t>(tkchat::kProgressKey)) progressView->setProgress(*p);
    } else if (*type == tkchat::kSendFinish || *type == tkchat::kSendFail) {
        // The overlay is removed and busy_ cleared before followSendStatus gets the final state,
        // for both finish and failure.
        progressView->stopActive();
        progressView->removeFromSuperview();
        busy_ = false;
        followSendStatus(n);
    }
}

void TKImageMessageCell::configWithMessage(const std::shared_ptr<TKMessage>& message) {
    TKMessageCell::configWithMessage(message);
    bubbleBg->accessibilityLabel = "查看图片";
    if (!message) return;
    auto* image = dynamic_cast<TKImageMessage*>(message->content.get());
    auto thumbnail = image ? image->thumbnailImage : nullptr;
    // Without a thumbnail a 45 x 45 placeholder size is used.
    Size size = thumbnail ? thumbnail->size() : Size(45, 45);
    // Within the thumbnail's 240 x 240 points whatever came in.
    if (size.width > 240 || size.height > 240) {
        double factor = std::min(240 / size.width, 240 / size.height);
        size = Size(size.width * factor, size.height * factor);
    }
    // The size is then halved when wider than 121; e.g. 480 x 360 scales to 240 x 180, then halves
    // to 120 x 90, while 100 x 200 stays as it is.
    if (size.width > 121) size = Size(size.width / 2, size.height / 2);
    pictureView->image = thumbnail ? std::const_pointer_cast<Image>(thumbnail)
                                   : TKKitUtility::imageNamed("tk_richcontentmsg_placeholder");
    placePicture(size, showsNickname());
}

std::string TKImageMessageCell::contentPlaceholder() const {
    // Reports the picture view's current frame, i.e. the size from the last placePicture, e.g. 120
    // x 90.
    Size size = pictureView->frame().size;
    return "[图片 " + std::to_string(static_cast<int>(size.width)) + "×" +
           std::to_string(static_cast<int>(size.height)) + "]";
}

void TKLocationMessageCell::configWithMessage(const std::shared_ptr<TKMessage>& message) {
    TKMessageCell::configWithMessage(message);
    bubbleBg->accessibilityLabel = "查看位置";
    if (!message) return;
    auto* location = dynamic_cast<TKLocationMessage*>(message->content.get());
    pictureView->contentMode = ContentMode::ScaleAspectFill;
    if (location && location->thumbnailImage)
        pictureView->image = std::const_pointer_cast<Image>(location->thumbnailImage);
    else
        pictureView->image = TKKitUtility::imageNamed("tk_richcontentmsg_placeholder");
    // A chat room's location shows no nickname.
    bool nickname = !isowner && (message->conversationType == 2 || message->conversationType == 3);
    placePicture(Size(kWidth, kHeight), nickname);
    // The name strip covers the bottom 20 points of the picture, across its full width.
    locationNameLabel = std::make_shared<Label>(Rect(0, kHeight - 20, kWidth, 20));
    locationNameLabel->backgroundColor = Color::rgb(0, 0, 0, 0.6);
    locationNameLabel->textColor = Color::whiteColor();
    locationNameLabel->textAlignment = TextAlignment::Center;
    locationNameLabel->font = Font::system(12);
    locationNameLabel->text = location ? location->locationName.value_or("") : "";
    pictureView->addSubview(locationNameLabel);
}

void TKLocationMessageCell::onTapGestureEvent(GestureRecognizer& gesture) {
    // The tap point is converted into the picture view's coordinates; when the gesture has no
    // view, the raw location is used unchanged.
    Point p = gesture.view() ? gesture.view()->convertPoint(gesture.locationInView, pictureView.get())
                             : gesture.locationInView;
    // Only a tap that has ended inside the picture reaches the delegate, as kClickedLocation.
    if (!pictureView->bounds().contains(p) || gesture.state != GestureState::Ended) return;
    if (auto delegate = actionDelegate.lock())
        delegate->messageCell(*this, gesture, MessageCellDelegate::kClickedLocation, *pictureView, nullptr);
}
