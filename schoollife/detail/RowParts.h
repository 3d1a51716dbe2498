// The parts of the school-life rows, each added to its row: the rounded
// picture at the left of an activity or entry and the labels beside it, and
// the time badge above a school mien or school square card.
// Main thread only.
#pragma once

#include <memory>

#include "common/CustomMethod.h"
#include "platform/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace schoollifedetail {

// A side × side picture at (10, 10) with rounded corners, filled to its edges.
inline std::shared_ptr<platform::ImageView> addRowPicture(platform::View& row, double side) {
    using namespace platform;
    auto picture = std::make_shared<ImageView>(Rect(10, 10, side, side));
    picture->cornerRadius = 5;
    picture->clipsToBounds = true;
    picture->contentMode = ContentMode::ScaleAspectFill;
    row.addSubview(picture);
    return picture;
}

// A label with a clear background in `font` and `colour`.
inline std::shared_ptr<platform::Label> addRowLabel(platform::View& row, platform::Rect frame, platform::Font font,
                                                    platform::Color colour) {
    auto label = std::make_shared<platform::Label>(frame);
    label->backgroundColor = platform::Color::clear();
    label->font = font;
    label->textColor = colour;
    row.addSubview(label);
    return label;
}

// The 120-point grey badge with rounded corners for the time, centred on
// the screen's width at `y`.
inline std::shared_ptr<platform::Label> addTimeBadge(platform::View& row, double y) {
    using namespace platform;
    auto badge = std::make_shared<Label>(Rect((Screen::bounds().width() - 120) / 2, y, 120, 30));
    badge->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("dcdcdd");
    badge->textColor = Color::whiteColor();
    badge->textAlignment = TextAlignment::Center;
    badge->font = Font::system(14);
    badge->cornerRadius = 6;
    badge->clipsToBounds = true;
    row.addSubview(badge);
    return badge;
}

}  // namespace schoollifedetail
