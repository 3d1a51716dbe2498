#include "platform/TextMetrics.h"

#include <cmath>

namespace platform {

namespace {

struct Glyph {
    std::size_t begin, end;  // byte range in the text
    char32_t cp;
    double advance;
};

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD) ||
           (c >= 0x2600 && c <= 0x27BF);
}

// Characters drawn as part of the character before them: the zero-width
// joiner, variation selectors, the combining keycap, tags and skin tones.
bool extendsTheSequence(char32_t c) {
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF);
}

bool isFlagHalf(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

std::vector<Glyph> glyphs(std::string_view s, const Font& font) {
    std::vector<Glyph> out;
    double em = font.size * (font.bold ? 1.1 : 1.0);
    int indicators = 0;  // regional indicators in a row so far
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (i + n > s.size()) n = s.size() - i;
        char32_t cp = n == 1 ? c : (c & (0x7F >> n));
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        double adv = cp == ' ' ? 0.3 : cp < 0x80 ? 0.5 : isWide(cp) ? 1.0 : 0.6;
        if (cp == '\n' || cp == '\r') adv = 0;
        // An emoji sequence advances as its first character: what extends
        // it, what a joiner joins and the second indicator of a flag add
        // nothing.
        indicators = isFlagHalf(cp) ? indicators + 1 : 0;
        bool joined = !out.empty() && out.back().cp == 0x200D;
        if (!out.empty() && (extendsTheSequence(cp) || joined || (indicators > 0 && indicators % 2 == 0))) adv = 0;
        out.push_back({i, i + n, cp, adv * em});
        i += n;
    }
    return out;
}

double roundUp(double v) {
    return std::ceil(v - 1e-9);
}

}  // namespace

double Font::lineHeight() const {
    return std::ceil(size * 1.2 - 1e-9);
}

std::vector<CharAdvance> charAdvances(std::string_view text, const Font& font) {
    std::vector<CharAdvance> out;
    for (const auto& g : glyphs(text, font)) out.push_back({text.substr(g.begin, g.end - g.begin), g.advance});
    return out;
}

double textWidth(std::string_view text, const Font& font) {
    double w = 0;
    for (const auto& g : glyphs(text, font)) w += g.advance;
    return roundUp(w);
}

std::vector<std::string> layoutLines(std::string_view text, const Font& font, double maxWidth, LineBreakMode mode) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    auto gs = glyphs(text, font);
    bool wrap = mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap;
    std::size_t i = 0;
    while (i <= gs.size()) {
        // One paragraph: up to the next newline.
        std::size_t end = i;
        while (end < gs.size() && gs[end].cp != '\n') ++end;
        std::size_t lineStart = i;
        if (lineStart == end) lines.emplace_back();
        while (lineStart < end) {
            double w = 0;
            std::size_t k = lineStart;
            while (k < end && (w + gs[k].advance <= maxWidth + 1e-9 || !wrap)) {
                w += gs[k].advance;
                ++k;
            }
            if (k == lineStart) k = lineStart + 1;  // a character wider than the line stands alone
            std::size_t breakAt = k;
            if (k < end && mode == LineBreakMode::WordWrap) {
                // Break after the last space or before the last wide character that fits.
                for (std::size_t b = k; b > lineStart; --b) {
                    if (gs[b - 1].cp == ' ' || isWide(gs[b - 1].cp) || isWide(gs[b].cp)) {
                        breakAt = b;
                        break;
                    }
                }
            }
            std::size_t byteEnd = breakAt < gs.size() ? gs[breakAt].begin : text.size();
            std::string line(text.substr(gs[lineStart].begin, byteEnd - gs[lineStart].begin));
            if (mode == LineBreakMode::WordWrap) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            lineStart = wrap ? breakAt : end;
            if (mode == LineBreakMode::WordWrap) {
                while (lineStart < end && gs[lineStart].cp == ' ') ++lineStart;
            }
        }
        if (end >= gs.size()) break;
        i = end + 1;
        if (i == gs.size()) {
            lines.emplace_back();  // a trailing newline opens an empty last line
            break;
        }
    }
    return lines;
}

Size measureText(std::string_view text, const Font& font, Size bounds, LineBreakMode mode) {
    if (text.empty()) return {0, 0};
    double maxWidth = bounds.width > 0 ? bounds.width : 1e9;
    auto lines = layoutLines(text, font, maxWidth, mode);
    double lh = font.lineHeight();
    std::size_t count = lines.size();
    if (bounds.height > 0) {
        // Compared as a double: an unlimited height (a float's maximum)
        // holds more lines than a size_t counts.
        double fit = std::floor(bounds.height / lh + 1e-9);
        if (fit < static_cast<double>(count)) count = std::max<std::size_t>(static_cast<std::size_t>(fit), 1);
    }
    double w = 0;
    for (std::size_t k = 0; k < count; ++k) w = std::max(w, textWidth(lines[k], font));
    return {std::min(w, roundUp(maxWidth)), lh * static_cast<double>(count)};
}

Size measureText(std::string_view text, const Font& font) {
    if (text.empty()) return {0, 0};
    return measureText(text, font, {1e9, 0}, LineBreakMode::Clip);
}

}  // namespace platform
