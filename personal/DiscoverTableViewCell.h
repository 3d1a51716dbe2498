// The icon-and-title row of the Discover tab, also the Personal tab's
// setting rows: a 30-point icon at (11, 11) and the title at x 50 in the
// system font 16, grey #4c4c4c, for rows 52 points high.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class DiscoverTableViewCell : public platform::TableViewCell {
public:
    DiscoverTableViewCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> label;
};
