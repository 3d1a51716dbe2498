/*
 * Lays out a 30-point photo at (10, 10) with 5-point rounded corners, and a 180-point white name
 * label 10 points to its right, both in the content view.
 */
#include "widgets/StuInfoCell.h"

#include "widgets/detail/PlainLabel.h"

using namespace platform;

StuInfoCell::StuInfoCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    HeadportraitImageView = make<ImageView>(Rect(10, 10, 30, 30));
    HeadportraitImageView->cornerRadius = 5;
    HeadportraitImageView->clipsToBounds = true;
    contentView()->addSubview(HeadportraitImageView);

    nameLabel = homedetail::plainLabel(Rect(50, 10, 180, 30), 14, Color::whiteColor(), TextAlignment::Left);
    contentView()->addSubview(nameLabel);
}
