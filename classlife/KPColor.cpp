/*
 * Makes a 1 × 1 RGBA picture of a colour: each channel is clamped to 0–255, and alpha is rounded
 * up from its 0–1 scale.
 */
#include "classlife/KPColor.h"

#include <cmath>
#include <cstdint>
#include <vector>

using namespace platform;

std::shared_ptr<Image> KPColor::imageFromColor(const Color& color) {
    // Clamps out-of-range channel values rather than letting them wrap as bytes; for example 300
    // becomes 255 and −4 becomes 0.
    auto channel = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    const std::vector<std::uint8_t> pixel{channel(color.red255()), channel(color.green255()), channel(color.blue255()),
                                          channel(static_cast<int>(std::lround(color.a * 255)))};
    return Image::fromRgba(1, 1, pixel, 1.0);
}
