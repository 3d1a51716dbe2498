/*
 * Places the icon, the caption and the mark around the button's centre, using the frame given at
 * construction, and sets a highlighted background image.
 */
#include "widgets/HomeBtn.h"

#include "common/CustomMethod.h"
#include "widgets/detail/PlainLabel.h"

using namespace platform;

HomeBtn::HomeBtn(Rect frame) : Button(frame, ButtonType::Custom) {
    double w = frame.width(), h = frame.height();
    // For a 100 × 100 frame: the icon sits at (33, 15), the caption at (10, 65) and 80 wide, and
    // the mark at (82, 10).
    imgView = make<ImageView>(Rect(w / 2 - 17, h / 2 - 35, 34, 37));
    addSubview(imgView);
    nameLabel =
        homedetail::plainLabel(Rect(w / 2 - 40, h / 2 + 15, 80, 25), 14,
                               CustomMethod::sharedMethod().colorWithHexString("4c4c4c"), TextAlignment::Center);
    addSubview(nameLabel);
    markImgView = make<ImageView>(Rect(w / 2 + 32, h / 2 - 40, 8, 8));
    markImgView->image = Image::named("mk_markView.png");
    addSubview(markImgView);
    setImage(Image::named("btn_bg"), StateHighlighted);
}
