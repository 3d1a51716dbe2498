// Colours as the screens set them: red, green, blue and alpha in 0…1, or a
// pattern made from a named image.
#pragma once

#include <cmath>
#include <string>

namespace platform {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    // The name of the image a pattern colour repeats; empty for a plain colour.
    std::string patternImage;

    static Color rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a, {}}; }
    static Color white(double w, double a = 1.0) { return {w, w, w, a, {}}; }
    static Color pattern(std::string imageName) { return {0, 0, 0, 1, std::move(imageName)}; }
    static Color clear() { return {0, 0, 0, 0, {}}; }
    static Color black() { return {0, 0, 0, 1, {}}; }
    static Color whiteColor() { return {1, 1, 1, 1, {}}; }
    static Color red() { return {1, 0, 0, 1, {}}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1, {}}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1, {}}; }
    static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1, {}}; }

    // Components as 0…255 integers, for comparing in tests.
    int red255() const { return static_cast<int>(std::lround(r * 255)); }
    int green255() const { return static_cast<int>(std::lround(g * 255)); }
    int blue255() const { return static_cast<int>(std::lround(b * 255)); }

    bool operator==(const Color& o) const {
        return red255() == o.red255() && green255() == o.green255() && blue255() == o.blue255() &&
               std::lround(a * 1000) == std::lround(o.a * 1000) && patternImage == o.patternImage;
    }
};

}  // namespace platform
