/*
 * Builds the cell's two labels once, from the cell's width at construction: the title fixed at the
 * left, and the value ending 10 points before the right edge.
 */
#include "widgets/ChangeParentInfoTableViewCell.h"

#include "common/CustomMethod.h"

using namespace platform;

ChangeParentInfoTableViewCell::ChangeParentInfoTableViewCell(CellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    double C = frame().width();
    titleLabel = std::make_shared<Label>(Rect(10, 0, 80, 44));
    titleLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("#999999");
    titleLabel->font = Font::system(16);
    titleLabel->backgroundColor = Color::clear();
    addSubview(titleLabel);
    // For a 320-wide cell the value spans x 100 … 310. A later change of the cell's width does not
    // move it.
    detailLabel = std::make_shared<Label>(Rect(C - 220, 0, 210, 44));
    detailLabel->textAlignment = TextAlignment::Right;
    detailLabel->font = Font::system(16);
    detailLabel->backgroundColor = Color::clear();
    addSubview(detailLabel);
}
