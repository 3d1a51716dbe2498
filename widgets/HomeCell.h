// A plain list row: a background image view across the row, a 30-point icon
// at the left and one line of grey text (system font 14). The owner sets the
// images and the text. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"

class HomeCell : public platform::TableViewCell {
public:
    HomeCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::ImageView> BgImgView;
    std::shared_ptr<platform::ImageView> iconImageView;
    std::shared_ptr<platform::Label> contentLabel;
};
