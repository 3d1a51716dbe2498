// The child switcher of the navigation bar (Home tab, class contacts): the
// current child's name right-aligned in its first 50 points and a small
// triangle after it. Subviews are built once for the frame it is made with.
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/Button.h"

class NameButton : public platform::Button {
public:
    explicit NameButton(platform::Rect frame);

    std::shared_ptr<platform::Label> nameLabel;    // right-aligned in the first 50 points
    std::shared_ptr<platform::ImageView> imgView;  // the small triangle after the name
};
