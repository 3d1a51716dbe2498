/*
 * Colours a text in three runs by UTF-16 lengths and shows it through one child label. setText
 * stores the plain text as a single black run and asks for layout. Each layout then recolours that
 * text in drawRect and hands it to the child.
 */
#include "widgets/CustomLabel.h"

#include <algorithm>

#include "common/CustomMethod.h"
#include "platform/Text.h"

using namespace platform;

void CustomLabel::setText(const std::string& newText) {
    text = newText;
    // An empty text keeps no attributed copy, so drawRect leaves the child showing nothing.
    if (newText.empty())
        attString.reset();
    else
        attString = AttributedText{{{newText, Color::black(), std::nullopt}}};
    setNeedsLayout();
}

void CustomLabel::layoutSubviews() {
    Label::layoutSubviews();
    drawRect(bounds());
}

void CustomLabel::drawRect(Rect) {
    const Font georgia = Font::named("Georgia", 14);
    if (attString) {
        std::string all = attString->string();
        auto units = static_cast<long long>(utf16Length(all));
        // Lengths are clamped to 0 … units before cutting, so negative or oversized lengths do no
        // harm.
        auto prefix = [&](long long n) {
            return utf16Prefix(all, static_cast<std::size_t>(std::clamp(n, 0LL, units)));
        };
        // The name: characters 0 … nameLength; the content: up to contentLength.
        std::string name = prefix(static_cast<long long>(nameLength) + 1);
        // Example: "Tom：hello world" with nameLength 3 and contentLength 9 gives the name "Tom："
        // (4 units), the grey "hello" and the black " world".
        std::string upToContent = prefix(contentLength);
        // A contentLength that does not reach past the name leaves the grey run empty. The substr
        // calls below rely on upToContent starting with name.
        if (upToContent.size() < name.size()) upToContent = name;
        AttributedText drawn;
        auto run = [&](std::string part, Color color) {
            if (!part.empty()) drawn.runs.push_back({std::move(part), color, georgia});
        };
        run(name, Color::rgb(94, 107, 146));
        run(upToContent.substr(name.size()), CustomMethod::sharedMethod().colorWithHexString("999999"));
        run(all.substr(upToContent.size()), Color::black());
        // Recolouring at the next layout gives the same runs, because the plain string is
        // unchanged.
        attString = std::move(drawn);
    }
    // One text layer, redrawn in place, so drawings never pile up.
    if (!textLayer_) {
        textLayer_ = make<Label>();
        textLayer_->userInteractionEnabled = false;
        textLayer_->backgroundColor = Color::clear();
        addSubview(textLayer_);
    }
    textLayer_->setFrame(Rect(0, 0, frame().width(), frame().height()));
    textLayer_->font = georgia;
    textLayer_->textAlignment = TextAlignment::Justified;
    textLayer_->numberOfLines = 0;
    textLayer_->lineBreakMode = LineBreakMode::WordWrap;
    textLayer_->attributedText = attString;
    textLayer_->text.clear();
}
