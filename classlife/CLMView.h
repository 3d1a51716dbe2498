// The tilted pie of the score bands: each slice a wedge of the top face
// (centre (70, 140), radius 60) and, for the part of it in the lower half,
// a front wall spaceHeight deep, shaded; the whole pass squashed by scaleY.
// The slices close the full turn (2π), so the pie has no gap; no values,
// or values that sum to 0, draw nothing; colours repeat when there are more
// slices than colours.
//
// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Drawing.h"

class CLMView : public platform::DrawingView {
public:
    explicit CLMView(platform::Rect frame);

    // Each slice's start and end angle, in order, the last ending at 2π.
    static std::vector<std::pair<double, double>> sliceAngles(const std::vector<double>& values);

    void drawRect(platform::DrawingContext& context, platform::Rect rect) override;

    float spaceHeight = 40;
    float scaleY = 0.4f;
    std::vector<std::string> titleArr;
    std::vector<double> valueArr;
    std::vector<platform::Color> colorArr;
};
