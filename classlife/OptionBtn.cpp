/*
 * Builds the option button: the constructor makes the centred label with its hidden mark inside
 * it, and layoutSubviews re-centres the label on each layout.
 */
#include "classlife/OptionBtn.h"

#include "platform/TextMetrics.h"

using namespace platform;

OptionBtn::OptionBtn(Rect frame) : Button(frame) {
    label = std::make_shared<Label>(Rect((frame.width() - 90) / 2, 0, 90, 44));
    label->font = Font::boldSystem(15);
    label->textAlignment = TextAlignment::Center;
    label->backgroundColor = Color::clear();
    addSubview(label);
    markImageView = std::make_shared<ImageView>(Rect(75, 5, 10, 10));
    markImageView->image = Image::named("mk_markView.png");
    markImageView->hidden = true;
    label->addSubview(markImageView);
}

void OptionBtn::layoutSubviews() {
    Button::layoutSubviews();
    // The label stays at the top centre when the button is resized.
    label->setFrame(Rect((frame().width() - 90) / 2, 0, 90, 44));
    // Raising the label keeps it above the button's other subviews.
    bringSubviewToFront(label.get());
}
