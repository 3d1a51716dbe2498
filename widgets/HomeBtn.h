// A button of the Home feature grid: the feature icon, its caption and the
// red mark, laid out in an 80 by 80 box centred in the button. Its subviews
// are built once for the frame it is made with. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/Button.h"

class HomeBtn : public platform::Button {
public:
    explicit HomeBtn(platform::Rect frame);

    std::shared_ptr<platform::ImageView> imgView;      // the feature icon, set by the user
    std::shared_ptr<platform::Label> nameLabel;        // the caption
    std::shared_ptr<platform::ImageView> markImgView;  // the red mark, visible when created
};
