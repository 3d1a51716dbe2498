// A badge: a count in white bold text on a red rounded field. 1 to 99 show
// the number, 100 and more "···", 0 or less hide the badge. The badge sizes
// itself to its text (text width + 16 by 24 points) and centres itself on
// the top-right corner of the view it is attached to, 12 points above it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"

namespace platform {

class BadgeView : public Label {
public:
    BadgeView();
    // The badge attached to `parent` (added as its subview).
    static std::shared_ptr<BadgeView> attachedTo(const std::shared_ptr<View>& parent);
    // The text for a count ("" when hidden).
    static std::string textForCount(std::int64_t count);

    void setCount(std::int64_t count);
    std::int64_t count() const { return count_; }

private:
    std::int64_t count_ = 0;
};

}  // namespace platform
