/*
 * Builds the row's three subviews once, at fixed positions inside the content view. The background
 * is 310 wide from x 5, the icon sits at (15, 10) and the caption starts at x 60.
 */
#include "widgets/HomeCell.h"

#include "widgets/detail/PlainLabel.h"

using namespace platform;

HomeCell::HomeCell(CellStyle style, std::string reuseIdentifier) : TableViewCell(style, std::move(reuseIdentifier)) {
    BgImgView = make<ImageView>(Rect(5, 0, 310, 50));
    contentView()->addSubview(BgImgView);

    iconImageView = make<ImageView>(Rect(15, 10, 30, 30));
    contentView()->addSubview(iconImageView);

    contentLabel = homedetail::plainLabel(Rect(60, 10, 180, 30), 14, Color::rgb(110, 110, 110), TextAlignment::Left);
    contentView()->addSubview(contentLabel);
}
