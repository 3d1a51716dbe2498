// A questionnaire option button with its own text and a corner mark: the
// label (90 x 44, bold 15-point, centred) sits at the top centre of the
// button and holds a small mark ("mk_markView.png", 10 x 10 at (75, 5)),
// hidden until the owner shows it. Nothing in the app creates one.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class OptionBtn : public platform::Button {
public:
    explicit OptionBtn(platform::Rect frame);

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> markImageView;

    void layoutSubviews() override;
};
