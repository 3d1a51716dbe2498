// The chat rows of a picture (`TKImageMessageCell`: the thumbnail, halved
// when wider than 121 points) and of a location (`TKLocationMessageCell`: a
// 180 x 103.5 map picture with the place's name over its foot), and the
// square that shows an own picture's upload (`TKImageMsgProgressView`).
// A tap on a picture asks the chat screen for the preview (through the base
// cell's notification); a tap on a location's picture tells the delegate.
// Main thread only.
#pragma once

#include <memory>

#include "messaging/kit/TKMessageCell.h"

class TKImageMsgProgressView : public platform::View {
public:
    explicit TKImageMsgProgressView(platform::Rect frame);
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ActivityIndicator> indicatorView;
    void setFrame(platform::Rect frame) override;
    // "42%".
    void setProgress(long percent);
    void startActive() { indicatorView->startAnimating(); }
    void stopActive() { indicatorView->stopAnimating(); }
};

// What both picture rows share: the picture, the upload square and the send states.
class TKPictureMessageCell : public TKMessageCell {
public:
    explicit TKPictureMessageCell(bool isOwner, platform::CellStyle style = platform::CellStyle::Default,
                                  std::string reuseIdentifier = tkchat::kCellReuseIdentifier);
    std::shared_ptr<platform::ImageView> pictureView;
    std::shared_ptr<TKImageMsgProgressView> progressView;

protected:
    void cellReceiveNotification(const platform::Notification& n) override;
    // Places the picture of `size` (and the bubble under it) by the side,
    // the nickname in group-like chats when `nickname`, and sizes the row.
    void placePicture(platform::Size size, bool nickname);
};

class TKImageMessageCell : public TKPictureMessageCell {
public:
    using TKPictureMessageCell::TKPictureMessageCell;
    void configWithMessage(const std::shared_ptr<TKMessage>& message) override;
    // "[图片 120×90]": the picture's size as shown.
    std::string contentPlaceholder() const override;
};

class TKLocationMessageCell : public TKPictureMessageCell {
public:
    static constexpr double kWidth = 180, kHeight = 103.5;
    using TKPictureMessageCell::TKPictureMessageCell;
    std::shared_ptr<platform::Label> locationNameLabel;
    void configWithMessage(const std::shared_ptr<TKMessage>& message) override;
    std::string contentPlaceholder() const override { return "[位置]"; }

protected:
    void onTapGestureEvent(platform::GestureRecognizer& gesture) override;
};
