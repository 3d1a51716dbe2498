// Draws the key window's view tree into a PNG picture with cairo and pango,
// for a person who would rather look at a screen than read it.
//
// It only reads what the views hold: frames, background colours, borders
// and corner radii, clipping, alpha, texts (in runs placed with the advances
// of the layout's own text model, platform/TextMetrics.h, so a text sits
// where the layout measured it, drawn in Noto Sans CJK), pictures (decoded
// JPEGs drawn; named pictures without pixels drawn by the application's own
// table of simple drawings and FontAwesome icons, a plain neutral shape for
// a name it does not know, an empty photo for a missing JPEG), switches,
// page controls, web pages as text, the overlay, and the edit menu, the
// alerts and the action sheets on top. Emoji fall back to Noto Color Emoji
// (Debian's fonts-noto-color-emoji); an emoji sequence (joined, toned, a
// flag) is shaped as one glyph. The picture is the window's size times `scale` pixels.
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
    // The icon font the application's own pictures are drawn from (Debian's
    // fonts-font-awesome).
    static constexpr const char* kIconFontFamily = "FontAwesome";

private:
    const platform::Inspector& inspector_;
    double scale_;
};
