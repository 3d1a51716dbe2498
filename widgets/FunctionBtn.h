// An icon-and-caption button of the contact cells (call, message, copy).
// Subviews are built once, at fixed frames. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/Button.h"

class FunctionBtn : public platform::Button {
public:
    explicit FunctionBtn(platform::Rect frame);

    std::shared_ptr<platform::ImageView> iconImageView;  // set by the user
    std::shared_ptr<platform::Label> contentLabel;
};
