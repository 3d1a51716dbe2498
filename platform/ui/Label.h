// A label: one or more lines of text in one font and colour (or attributed
// runs), measured with the one text-metrics model (platform/TextMetrics.h).
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/TextMetrics.h"
#include "platform/ui/View.h"

namespace platform {

enum class TextAlignment { Left, Center, Right, Justified };

// Text in runs, each with its own colour and optionally its own font.
struct AttributedText {
    struct Run {
        std::string text;
        Color color = Color::black();
        std::optional<Font> font;
    };
    std::vector<Run> runs;

    std::string string() const;
    // The run holding the `index`-th UTF-8 byte, or null.
    const Run* runAt(std::size_t byteIndex) const;
};

class Label : public View {
public:
    using View::View;

    std::string text;
    // When set, this is what the label shows (text is then not read).
    std::optional<AttributedText> attributedText;
    Font font = Font::system(17);
    Color textColor = Color::black();
    Color highlightedTextColor = Color::whiteColor();
    bool highlighted = false;
    TextAlignment textAlignment = TextAlignment::Left;
    int numberOfLines = 1;  // 0: as many as it takes
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    bool adjustsFontSizeToFitWidth = false;
    double minimumScaleFactor = 0;

    // The text shown, attributed or plain.
    std::string displayedText() const;
    // The lines shown: the text wrapped at words (characters for CharWrap)
    // within the label's width, as many as the line limit and the height
    // allow; a truncating mode ends a line cut short (or too wide) with "…".
    std::vector<std::string> displayedLines() const;
    Size sizeThatFits(Size size) const override;
    std::string visibleText() const override { return displayedText(); }
};

}  // namespace platform
