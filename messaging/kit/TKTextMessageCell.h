// The chat rows of a text (`TKTextMessageCell`: a bubble sized to the text
// within 160 points, links and numbers coloured and tappable) and of a rich
// content (`TKRichContentMessageCell`: a 203.5 x 130 card with title,
// picture and digest). Main thread only.
#pragma once

#include <memory>

#include "messaging/kit/TKAttributedLabel.h"
#include "messaging/kit/TKMessageCell.h"
#include "platform/ui/ImageView.h"

class TKTextMessageCell : public TKMessageCell {
public:
    static constexpr double kMaxTextWidth = 160;
    explicit TKTextMessageCell(bool isOwner, platform::CellStyle style = platform::CellStyle::Default,
                               std::string reuseIdentifier = tkchat::kCellReuseIdentifier);
    std::shared_ptr<TKAttributedLabel> msgContentLabel;
    void configWithMessage(const std::shared_ptr<TKMessage>& message) override;

protected:
    void onTapGestureEvent(platform::GestureRecognizer& gesture) override;
    void cellReceiveNotification(const platform::Notification& n) override { followSendStatus(n); }
};

class TKRichContentMessageCell : public TKMessageCell {
public:
    static constexpr double kCardWidth = 203.5, kCardHeight = 130;
    using TKMessageCell::TKMessageCell;
    std::shared_ptr<platform::View> card;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::ImageView> pictureView;
    std::shared_ptr<TKAttributedLabel> digestLabel;
    void configWithMessage(const std::shared_ptr<TKMessage>& message) override;
    void handleTapMessage(platform::GestureRecognizer& gesture) override;

protected:
    void onTapGestureEvent(platform::GestureRecognizer& gesture) override;
};

// A tap on a detected link or number of `label` tells the cell's delegate.
void tkchatTapOnLabel(TKMessageCell& cell, TKAttributedLabel& label, platform::GestureRecognizer& gesture);
