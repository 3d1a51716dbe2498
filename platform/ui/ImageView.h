// An image view: shows a named or decoded image (platform/Image.h) in its
// frame according to its content mode. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
public:
    using View::View;
    // A view the size of `image`, at the origin.
    explicit ImageView(std::shared_ptr<Image> image);

    std::shared_ptr<Image> image;
    std::shared_ptr<Image> highlightedImage;
    // The address the image cache was last asked to show here ("" for none).
    std::string imageURL;
    bool highlighted = false;
    // Frame-by-frame animation (voice playing, spinners): the frames, the
    // time for one pass and whether it runs.
    std::vector<std::shared_ptr<Image>> animationImages;
    double animationDuration = 0;
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

    // The image shown now (highlighted image while highlighted).
    std::shared_ptr<Image> currentImage() const;
    Size sizeThatFits(Size size) const override;
    std::string describe() const override;

private:
    bool animating_ = false;
};

}  // namespace platform
