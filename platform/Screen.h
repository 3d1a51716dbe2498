// The device screen the application lays out for: bounds in points (a
// 320 x 568 phone by default), scale, the 20-point status bar. Tests set
// other heights (480, 568, 736) to check layouts per screen.
#pragma once

#include "platform/Geometry.h"

namespace platform {

class Screen {
public:
    static Rect bounds();
    static void setBounds(Rect bounds);
    static double scale();
    static constexpr double kStatusBarHeight = 20;
    // The bounds less the status bar.
    static Rect applicationFrame();
};

}  // namespace platform
