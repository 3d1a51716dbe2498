// The bar-button maker: a bar item whose custom view is a custom button with
// a named image (and a highlighted image), bound to a target and action.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

struct UIBarButtonItemSA {
    // `highLightedImageName` empty: no highlighted image. The action runs on touch-up inside.
    template <class T, class C>
    static std::shared_ptr<platform::BarButtonItem> barButtonItemWithImageName(const std::string& imageName,
                                                                               const std::string& highLightedImageName,
                                                                               const std::shared_ptr<T>& target,
                                                                               void (C::*action)()) {
        return initWithImageName(imageName, highLightedImageName, target, action, platform::TouchUpInside);
    }

    template <class T, class C>
    static std::shared_ptr<platform::BarButtonItem> initWithImageName(const std::string& imageName,
                                                                      const std::string& highLightedImageName,
                                                                      const std::shared_ptr<T>& target,
                                                                      void (C::*action)(), unsigned controlEvents) {
        auto button = platform::Button::withType(platform::ButtonType::Custom);
        auto image = platform::Image::named(imageName);
        button->setImage(image, platform::StateNormal);
        if (!highLightedImageName.empty())
            button->setImage(platform::Image::named(highLightedImageName), platform::StateHighlighted);
        button->addTarget(target, action, controlEvents);
        platform::Size size = image ? image->size() : platform::Size{};
        button->setFrame(platform::Rect(0, 0, size.width, size.height));
        return platform::BarButtonItem::withCustomView(button);
    }
};

// Image loaders kept for screens that want them.
struct UIImageSA {
    // The named image, with "-568h@2x" before the extension on 568-point-high screens.
    static std::shared_ptr<platform::Image> fullScreenImage(const std::string& imageName);
    // The named image, stretchable with 5-point caps at the left and top.
    static std::shared_ptr<platform::Image> resizeImage(const std::string& imageName);
};
