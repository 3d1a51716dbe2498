#include "widgets/UIBarButtonItemSA.h"

#include "platform/Screen.h"

std::shared_ptr<platform::Image> UIImageSA::fullScreenImage(const std::string& imageName) {
    std::string name = imageName;
    if (platform::Screen::bounds().height() == 568) {
        auto dot = name.rfind('.');
        if (dot == std::string::npos)
            name += "-568h@2x";
        else
            name.insert(dot, "-568h@2x");
    }
    return platform::Image::named(name);
}

std::shared_ptr<platform::Image> UIImageSA::resizeImage(const std::string& imageName) {
    auto image = platform::Image::named(imageName);
    return image ? image->stretchable(5, 5) : nullptr;
}
