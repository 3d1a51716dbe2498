/*
 * Builds a discover list row once: a 30-point icon at the left and a 16-point grey label beside
 * it, spanning the row's 52-point height.
 */
#include "personal/DiscoverTableViewCell.h"

#include "common/CustomMethod.h"

using namespace platform;

DiscoverTableViewCell::DiscoverTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    imgView = std::make_shared<ImageView>(Rect(11, 11, 30, 30));
    addSubview(imgView);
    label = std::make_shared<Label>(Rect(50, 0, 288, 52));
    label->backgroundColor = Color::clear();
    label->font = Font::system(16);
    label->textColor = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    addSubview(label);
}
