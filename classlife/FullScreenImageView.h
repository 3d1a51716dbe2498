// A picture over the whole screen: a black scroll view holding one image
// view that fills it, the picture fitted to it (aspect fit). A tap anywhere
// on it closes it (it leaves its superview). The weekly plan lays one over
// the window when its plan's or recipe's picture is tapped.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

class FullScreenImageView : public platform::ScrollView {
public:
    explicit FullScreenImageView(platform::Rect frame);

    std::shared_ptr<platform::Image> image() const { return imageView->image; }
    // Shows `image`, fitted to the view.
    void setImage(std::shared_ptr<platform::Image> image);

    std::shared_ptr<platform::ImageView> imageView;
};
