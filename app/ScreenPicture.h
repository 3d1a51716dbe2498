// Draws the key window's view tree into a PNG picture with cairo and pango,
// for a person who would rather look at a screen than read it.
//
// It only reads what the views hold: frames, background colours, borders
// and corner radii, clipping, alpha, texts (placed character by character
// with the advances of the layout's own text model, platform/TextMetrics.h,
// so a text sits where the layout measured it, drawn in Noto Sans CJK),
// pictures by name (decoded JPEGs drawn, placeholders drawn as labelled
// boxes), switches, page controls, web pages as text, the overlay, and the
// alerts and action sheets on top. The picture is the window's size times
// `scale` pixels.
//
// Main thread only (it reads the views).
#pragma once

#include <string>

#include "platform/ui/Inspector.h"

class ScreenPicture {
public:
    explicit ScreenPicture(const platform::Inspector& inspector, double scale = 2.0)
        : inspector_(inspector), scale_(scale) {}

    // Writes the picture; "" on success, else what went wrong.
    std::string writePng(const std::string& path) const;

    // The font family texts are drawn in.
    static constexpr const char* kFontFamily = "Noto Sans CJK SC";

private:
    const platform::Inspector& inspector_;
    double scale_;
};
