// A label for a "name：content" line: the name part in blue-grey, the content
// part in light grey, the whole text in Georgia 14, justified and wrapped
// within the label.
//
// The owner sets `nameLength` and `contentLength` (counted in UTF-16 units,
// as the phone counts a text's length) and the text through setText(). The
// label shows the text through one text layer of its own size (`textLayer`,
// a subview redrawn at each layout): characters 0 … nameLength (nameLength
// + 1 characters) take #5E6B92, the following contentLength − nameLength − 1
// characters #999999, anything after them the default black. Lengths that
// reach past the text are cut at its end, and a character is never split,
// so any lengths are safe. New lengths show at the next drawing (after
// setText() or setNeedsLayout()).
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"

class CustomLabel : public platform::Label {
public:
    using Label::Label;

    int nameLength = 0;
    int contentLength = 0;
    // The text with its colours and font once drawn; none for no text.
    std::optional<platform::AttributedText> attString;

    // Sets the text and its attributed copy (none for an empty text).
    void setText(const std::string& newText);
    // Colours and sets the font of `attString` and shows it in the text layer.
    void drawRect(platform::Rect rect);

    // What the label shows; null before the first drawing.
    std::shared_ptr<platform::Label> textLayer() const { return textLayer_; }

    void layoutSubviews() override;
    // The label draws nothing itself: its text layer shows the text.
    std::string visibleText() const override { return {}; }

private:
    std::shared_ptr<platform::Label> textLayer_;
};
