// The parts of the school-life picture rows (activities, entries), each
// added to its row: the rounded picture at the left and the labels beside it.
// Main thread only.
#pragma once

#include <memory>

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

}  // namespace schoollifedetail
