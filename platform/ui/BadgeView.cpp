/*
 * Sets up a Label as a badge. On each count change it sets the text and visibility, then resizes
 * and repositions the badge from the text width and the superview's bounds.
 */
#include "platform/ui/BadgeView.h"

#include "platform/TextMetrics.h"

namespace platform {

BadgeView::BadgeView() {
    font = Font::boldSystem(13);
    textColor = Color::whiteColor();
    backgroundColor = Color::red();
    textAlignment = TextAlignment::Center;
    cornerRadius = 12;
    clipsToBounds = true;
    hidden = true;
}

std::shared_ptr<BadgeView> BadgeView::attachedTo(const std::shared_ptr<View>& parent) {
    auto badge = std::make_shared<BadgeView>();
    if (parent) parent->addSubview(badge);
    return badge;
}

std::string BadgeView::textForCount(std::int64_t count) {
    if (count <= 0) return {};
    if (count >= 100) return "···";
    return std::to_string(count);
}

void BadgeView::setCount(std::int64_t count) {
    count_ = count;
    text = textForCount(count);
    hidden = text.empty();
    double width = textWidth(text, font) + 16;
    double right = superview() ? superview()->bounds().width() : 0;
    // The badge is centred on the parent's right edge: if the text "7" measures 8 points, width is
    // 24 and x is right − 12; with no superview, right is 0.
    setFrame(Rect(right - width / 2, -12, width, 24));
}

}  // namespace platform
