/*
 * Lays out chat bubbles for text messages and rich-content cards on top of TKMessageCell. Each
 * configWithMessage runs the base setup first, builds or fills its content, and frames the bubble
 * beside the portrait: to its left for the owner, to its right otherwise, lowered under the
 * nickname when one shows. It then reports the row height. Taps go through tkchatTapOnLabel, which
 * reports text hit inside a label to the cell's action delegate.
 */
#include "messaging/kit/TKTextMessageCell.h"

#include <algorithm>
#include <limits>

#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "platform/DataDetector.h"
#include "platform/TextMetrics.h"
#include "platform/ui/ImageCache.h"

using namespace platform;

void tkchatTapOnLabel(TKMessageCell& cell, TKAttributedLabel& label, GestureRecognizer& gesture) {
    // The tap point is converted from the gesture's own view into the label's coordinates. Without
    // a view, the point is used as is.
    Point p = gesture.view() ? gesture.view()->convertPoint(gesture.locationInView, &label) : gesture.locationInView;
    // Only a finished tap that lands inside the label counts.
    if (!label.bounds().contains(p) || gesture.state != GestureState::Ended) return;
    auto info = label.textInfoAtPoint(p);
    auto delegate = cell.actionDelegate.lock();
    // The tap is reported as kClickedText only when there is text info at that point and a
    // delegate still exists.
    if (info && delegate) delegate->messageCell(cell, gesture, MessageCellDelegate::kClickedText, label, info);
}

TKTextMessageCell::TKTextMessageCell(bool isOwner, CellStyle style, std::string reuseIdentifier)
    : TKMessageCell(isOwner, style, std::move(reuseIdentifier)) {
    msgContentLabel = std::make_shared<TKAttributedLabel>(Rect());
    msgContentLabel->font = Font::system(16);
    msgContentLabel->numberOfLines = 0;
    msgContentLabel->lineBreakMode = LineBreakMode::WordWrap;
    msgContentLabel->textAlignment = TextAlignment::Left;
    msgContentLabel->textColor = Color::black();
    msgContentLabel->backgroundColor = Color::clear();
    msgContentLabel->userInteractionEnabled = true;
    TKTextAttributes blue;
    blue.foreground = Color::rgb(0, 0, 255);
    msgContentLabel->setAttributeDictionary(blue);
    // Links and phone numbers are drawn blue, both normally and while highlighted.
    msgContentLabel->setHighlightedAttributeDictionary(
        {{kTextCheckingTypeLink, blue}, {kTextCheckingTypePhoneNumber, blue}});
}

void TKTextMessageCell::configWithMessage(const std::shared_ptr<TKMessage>& message) {
    TKMessageCell::configWithMessage(message);
    if (!message) return;
    auto* text = dynamic_cast<TKTextMessage*>(message->content.get());
    // Content that is not text, or text with no value, shows as an empty bubble.
    std::string content = text ? text->content.value_or("") : std::string();
    msgContentLabel->setText(content);
    // The width is capped at kMaxTextWidth and the height is left unbounded, so long text wraps
    // into more lines.
    Size size = measureText(msgContentLabel->plainText(), msgContentLabel->font,
                            Size(kMaxTextWidth, std::numeric_limits<float>::max()), LineBreakMode::WordWrap);
    double lw = size.width + 5, lh = size.height + 5;
    // For example, text measuring 100 x 20 gives a 105 x 25 label and a 140 x 35 bubble. Text 10
    // wide gives a bubble width of max(50, 50) = 50.
    double bw = std::max(50.0, lw + 35), bh = std::max(35.0, lh + 10);
    double px = portraitImageView->frame().x();
    bubbleBg->addSubview(msgContentLabel);
    double height = bh;
    if (isowner) {
        msgContentLabel->textColor = Color::whiteColor();
        // The owner's bubble ends 10 points left of the portrait, so its x moves left as it
        // widens.
        bubbleBg->setFrame(Rect(px - 10 - bw, 10, bw, bh));
        msgContentLabel->setFrame(Rect(14, 4.5, lw, lh));
        // The status view sits 30 points left of the bubble and is centred on it: with bh 35, y =
        // 5 + 10 = 15.
        placeStatusView(Rect(px - 10 - bw - 30, (bh - 25) / 2 + 10, 25, 25));
    } else {
        double y = 10;
        // A nickname line pushes the bubble down to y 33 and adds 23 to the row. The nickname is
        // at least 150 wide.
        if (showsNickname()) {
            nicknameLabel->setFrame(Rect(px + 55, 10, std::max(bw, 150.0), 20));
            messageContentView->addSubview(nicknameLabel);
            y = 33;
            height = bh + 23;
        }
        bubbleBg->setFrame(Rect(px + 55, y, bw, bh));
        msgContentLabel->setFrame(Rect(19, 5, lw, lh));
    }
    // A single-line bubble still gets a row of at least 45.
    setContentHeight(std::max(45.0, height));
}

void TKTextMessageCell::onTapGestureEvent(GestureRecognizer& gesture) {
    tkchatTapOnLabel(*this, *msgContentLabel, gesture);
}

void TKRichContentMessageCell::configWithMessage(const std::shared_ptr<TKMessage>& message) {
    TKMessageCell::configWithMessage(message);
    if (!message) return;
    auto* rich = dynamic_cast<TKRichContentMessage*>(message->content.get());
    // The card, labels and tap recognizer are created anew on every configuration.
    card = std::make_shared<View>(Rect(0, 0, kCardWidth, kCardHeight));
    card->backgroundColor = Color::whiteColor();
    titleLabel = std::make_shared<Label>(Rect(12, 8, 172.5, 26));
    titleLabel->font = Font::boldSystem(15);
    titleLabel->numberOfLines = 2;
    titleLabel->text = rich ? rich->title.value_or("") : "";
    card->addSubview(titleLabel);
    auto holder = std::make_shared<View>(Rect(0, 0, kCardWidth, kCardHeight));
    pictureView = std::make_shared<ImageView>(Rect(12, 40, 74.5, 74.5));
    pictureView->image = TKKitUtility::imageNamed("tk_richcontentmsg_placeholder");
    // The placeholder stays when the URL is absent or empty; otherwise the cache loads the URL
    // over it.
    if (rich && rich->imageURL && !rich->imageURL->empty())
        ImageCache::shared().setImage(pictureView, *rich->imageURL, "tk_richcontentmsg_placeholder");
    digestLabel = std::make_shared<TKAttributedLabel>(Rect(86.5, 40, 98, 74.5));
    digestLabel->font = Font::system(12);
    digestLabel->numberOfLines = 0;
    digestLabel->setText(rich ? rich->digest.value_or("") : "");
    holder->addSubview(pictureView);
    holder->addSubview(digestLabel);
    card->addSubview(holder);
    viewRoundedWithBorder(*card);
    auto* self = this;
    auto tap = std::make_shared<TapGestureRecognizer>();
    // Each tap on the card goes to handleTapMessage.
    tap->addAction([self](GestureRecognizer& g) { self->handleTapMessage(g); }, this);
    card->addGestureRecognizer(tap);
    bubbleBg->addSubview(card);
    bubbleBg->userInteractionEnabled = true;

    double px = portraitImageView->frame().x();
    // The card has a fixed height with no minimum, plus 23 when the nickname shows.
    double height = kCardHeight;
    if (isowner) {
        bubbleBg->setFrame(Rect(px - 10 - kCardWidth, 10, kCardWidth, kCardHeight));
        placeStatusView(Rect(px - 10 - kCardWidth - 30, (kCardHeight - 25) / 2 + 10, 25, 25));
    } else {
        double y = 10;
        if (showsNickname()) {
            nicknameLabel->setFrame(Rect(px + 55, 10, kCardWidth, 20));
            messageContentView->addSubview(nicknameLabel);
            y = 33;
            height += 23;
        }
        bubbleBg->setFrame(Rect(px + 55, y, kCardWidth, kCardHeight));
    }
    setContentHeight(height);
}

void TKRichContentMessageCell::handleTapMessage(GestureRecognizer& gesture) {
    // Every tap first reports the whole message to the delegate. It is then also tried as a tap on
    // the digest's text, so a tap on a link there produces both reports.
    if (auto delegate = actionDelegate.lock()) delegate->didTapMessageCell(messageItem);
    onTapGestureEvent(gesture);
}

void TKRichContentMessageCell::onTapGestureEvent(GestureRecognizer& gesture) {
    if (digestLabel) tkchatTapOnLabel(*this, *digestLabel, gesture);
}
