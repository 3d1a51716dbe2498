/*
 * Builds the two labels once. The title sits in a fixed 80-point slot, and the value is pinned 220
 * points from the screen's right edge and 210 wide. layoutSubviews re-applies the row height to
 * the value, because the height taken from the frame here can differ from the row's later height.
 */
#include "account/StuInformationTableViewCell.h"

#include "account/detail/AccountSupport.h"
#include "platform/Screen.h"

using namespace platform;

StuInformationTableViewCell::StuInformationTableViewCell(CellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    double S = Screen::bounds().width();
    title = std::make_shared<Label>(Rect(10, 4, 80, 36));
    title->textColor = account::hex("#999999");
    title->font = Font::system(16);
    title->backgroundColor = Color::clear();
    addSubview(title);
    detail = std::make_shared<Label>(Rect(S - 220, 0, 210, frame().height()));
    detail->textAlignment = TextAlignment::Right;
    detail->textColor = account::hex("#4C4C4C");
    detail->font = Font::system(16);
    detail->backgroundColor = Color::clear();
    addSubview(detail);
}

void StuInformationTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    Rect f = detail->frame();
    // Only y and height change; x and width stay as set in the constructor.
    detail->setFrame(Rect(f.x(), 0, f.width(), frame().height()));
}
