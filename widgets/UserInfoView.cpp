/*
 * Lays out the child header: a background image over the whole bounds, a 55-point photo with
 * rounded, clipped corners at the left, and two clear 15-point labels stacked to its right, which
 * the owning screen fills.
 */
#include "widgets/UserInfoView.h"

#include "common/CustomMethod.h"
#include "widgets/detail/PlainLabel.h"

using namespace platform;

UserInfoView::UserInfoView(Rect frame) : View(frame) {
    infoBackgroundView = make<ImageView>(bounds());
    // When the image is not found, the background view stays without an image.
    if (auto bg = Image::named("Tesmira.png")) infoBackgroundView->image = bg->stretchable(5, 5);
    addSubview(infoBackgroundView);

    infoView = make<ImageView>(Rect(15, 12, 55, 55));
    infoView->cornerRadius = 5;
    infoView->clipsToBounds = true;
    addSubview(infoView);

    auto grey = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    nameLabel = homedetail::plainLabel(Rect(90, 11, 222, 30), 15, grey, TextAlignment::Left);
    addSubview(nameLabel);
    schoolLabel = homedetail::plainLabel(Rect(90, 41, 222, 30), 15, grey, TextAlignment::Left);
    addSubview(schoolLabel);
}
