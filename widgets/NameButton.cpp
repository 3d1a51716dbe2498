/*
 * Builds a white, right-aligned name label 50 points wide, filling the button's height, and a
 * 5-point "trigon" image just right of it, 14 points above the bottom.
 */
#include "widgets/NameButton.h"

#include "widgets/detail/PlainLabel.h"

using namespace platform;

NameButton::NameButton(Rect frame) : Button(frame, ButtonType::Custom) {
    double h = frame.height();
    nameLabel = homedetail::plainLabel(Rect(0, 0, 50, h), 14, Color::whiteColor(), TextAlignment::Right);
    addSubview(nameLabel);
    imgView = make<ImageView>(Rect(51, h - 14, 5, 5));
    imgView->image = Image::named("trigon");
    addSubview(imgView);
}
