// A colour utility of the chart package: a one-point picture of a colour,
// for a view that takes a picture where a plain fill is wanted. Nothing in
// the app uses it yet.
//
// Thread contract: pure functions.
#pragma once

#include <memory>

#include "platform/Color.h"
#include "platform/Image.h"

class KPColor {
public:
    // A 1 x 1 point picture (scale 1) filled with `color`, its alpha kept:
    // a translucent colour gives a translucent picture.
    static std::shared_ptr<platform::Image> imageFromColor(const platform::Color& color);
};
