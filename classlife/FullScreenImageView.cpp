/*
 * A black scroll view holding one full-size image view; a tap removes the view from its superview.
 */
#include "classlife/FullScreenImageView.h"

#include "platform/ui/Gesture.h"

using namespace platform;

FullScreenImageView::FullScreenImageView(Rect frame) : ScrollView(frame) {
    backgroundColor = Color::black();
    imageView = std::make_shared<ImageView>(Rect(0, 0, frame.width(), frame.height()));
    addSubview(imageView);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction(
        [this](GestureRecognizer&) {
            // Kept alive until the tap is over: the superview may hold the only reference.
            auto keep = shared_from_this();
            removeFromSuperview();
        },
        this);
    addGestureRecognizer(tap);
}

void FullScreenImageView::setImage(std::shared_ptr<Image> image) {
    imageView->image = std::move(image);
    // The fit mode is set with each image, so every picture is scaled to show whole within the
    // view.
    imageView->contentMode = ContentMode::ScaleAspectFit;
}
