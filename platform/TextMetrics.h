// Fonts and the one deterministic text-measurement model of the system.
//
// Nothing is drawn, but row heights, bubble sizes and label frames are
// computed from text, so text is measured by a fixed model rather than by a
// font engine, and the same text always measures the same:
//
//   advance of a character, in ems of the font size:
//     ASCII letters, digits and punctuation ............ 0.5
//     space ............................................ 0.3
//       (as narrow as the phone's own fonts set it, so a title
//       spaced out to the width of a longer one, "状      态："
//       beside "学生姓名：", fits where the longer one fits)
//     wide characters (CJK, kana, Hangul, full-width
//       forms, emoji and other code points >= U+1100
//       in the wide blocks) ........................... 1.0
//     any other character .............................. 0.6
//     an emoji sequence advances as its first character:
//       joiners, variation selectors, keycaps, tags, skin
//       tones, what a joiner joins and a flag's second
//       indicator add .................................... 0
//   a bold font adds 10 % to every advance;
//   line height = ceil(font size * 1.2);
//   a measured width or height is rounded up to a whole point.
//
// Wrapping: a newline always breaks. Character wrapping breaks before the
// first character that does not fit; word wrapping breaks at the last space
// that lets the line fit (a wide character is its own word), and breaks a
// word longer than the line as character wrapping does. The height of a
// measurement is the number of lines times the line height, cut down to
// whole lines that fit in the height limit. Empty text measures {0, 0}.
//
// Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

struct Font {
    std::string name = "System";  // "System", "System-Bold" or a named face such as "Georgia"
    double size = 17;
    bool bold = false;

    static Font system(double size) { return {"System", size, false}; }
    static Font boldSystem(double size) { return {"System-Bold", size, true}; }
    static Font named(std::string name, double size) {
        bool b = name.find("Bold") != std::string::npos;
        return {std::move(name), size, b};
    }
    double lineHeight() const;
    bool operator==(const Font&) const = default;
};

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// The width of one line of `text` (no wrapping), rounded up.
double textWidth(std::string_view text, const Font& font);

// Each character of `text` with its advance (not rounded), in order: what
// a drawing places character by character.
struct CharAdvance {
    std::string_view text;  // the character's UTF-8 bytes
    double advance;
};
std::vector<CharAdvance> charAdvances(std::string_view text, const Font& font);

// The lines `text` breaks into within `maxWidth`.
std::vector<std::string> layoutLines(std::string_view text, const Font& font, double maxWidth,
                                     LineBreakMode mode = LineBreakMode::WordWrap);

// The size of `text` laid out within `bounds` (width limit, height limit).
// Truncating and clipping modes lay out one line per newline-separated
// paragraph, cut to the width.
Size measureText(std::string_view text, const Font& font, Size bounds, LineBreakMode mode = LineBreakMode::WordWrap);

// The size of `text` on one line (sizeWithFont: without a width).
Size measureText(std::string_view text, const Font& font);

}  // namespace platform
