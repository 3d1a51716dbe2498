// A row of the child drop-down lists (Home tab, class contacts): the child's
// photo with rounded corners and the name in white. Its selection behaviour
// is the base cell's. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"

class StuInfoCell : public platform::TableViewCell {
public:
    StuInfoCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::ImageView> HeadportraitImageView;
    std::shared_ptr<platform::Label> nameLabel;
};
