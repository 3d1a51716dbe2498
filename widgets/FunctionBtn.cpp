/*
 * Builds the button's fixed subviews once: a 30-point icon at (10, 10) and a 180-point grey
 * caption starting at x 60.
 */
#include "widgets/FunctionBtn.h"

#include "widgets/detail/PlainLabel.h"

using namespace platform;

FunctionBtn::FunctionBtn(Rect frame) : Button(frame, ButtonType::Custom) {
    iconImageView = make<ImageView>(Rect(10, 10, 30, 30));
    addSubview(iconImageView);
    contentLabel = homedetail::plainLabel(Rect(60, 10, 180, 30), 14, Color::rgb(0x6E, 0x6E, 0x6E), TextAlignment::Left);
    addSubview(contentLabel);
}
