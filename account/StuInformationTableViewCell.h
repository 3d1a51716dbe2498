// The two-label row of the child screens: a grey title at the left and a
// right-aligned value as high as the row. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"

class StuInformationTableViewCell : public platform::TableViewCell {
public:
    StuInformationTableViewCell(platform::CellStyle style, const std::string& reuseIdentifier);

    std::shared_ptr<platform::Label> title;
    std::shared_ptr<platform::Label> detail;

    // The value follows the row's height.
    void layoutSubviews() override;
};
