// The two-label row of the parent's profile: a grey title at the left and
// a right-aligned value, both 44 points high. Used by the parent edit screen
// and the person profile screen. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"

class ChangeParentInfoTableViewCell : public platform::TableViewCell {
public:
    ChangeParentInfoTableViewCell(platform::CellStyle style, const std::string& reuseIdentifier);

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> detailLabel;
};
