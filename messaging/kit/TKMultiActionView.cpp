/*
 * Builds the plus panel from the slot table. Each slot gets a 50-point button at slotFrame(index),
 * with a caption 8 points below it, and buttons and captions_ are kept in slot order. button() and
 * caption() look items up by that shared index. The two hide methods change the buttons and
 * captions after they are built.
 */
#include "messaging/kit/TKMultiActionView.h"

#include "messaging/kit/TKKitUtility.h"

using namespace platform;

const std::vector<TKMultiActionView::Slot>& TKMultiActionView::slots() {
    static const std::vector<Slot> table{
        {"album", "actionbar_picture_icon", "相册", 0},
        {"camera", "actionbar_camera_icon", "拍照", 0},
        {"location", "actionbar_location_icon", "位置", kLocationCaptionTag},
        {"call", "actionbar_call_icon", "语音通话", kCallCaptionTag},
    };
    return table;
}

std::shared_ptr<TKMultiActionView> TKMultiActionView::initWithFrame(Rect frame) {
    std::shared_ptr<TKMultiActionView> panel(new TKMultiActionView(frame));
    panel->backgroundColor = Color::clear();
    // Must be zero before initializedSubViews, which places each slot at
    // slotFrame(actionButtonNum) and then counts up.
    panel->actionButtonNum = 0;
    panel->initializedSubViews();
    return panel;
}

std::shared_ptr<Label> TKMultiActionView::generateUILabel(Rect frame, Color bgColor, Font font, Color textColor,
                                                          TextAlignment alignment) {
    auto label = std::make_shared<Label>(frame);
    label->backgroundColor = bgColor;
    label->font = font;
    label->textColor = textColor;
    label->textAlignment = alignment;
    return label;
}

void TKMultiActionView::initializedSubViews() {
    for (const auto& slot : slots()) {
        // Slots are 80 points apart from x = 15, so the four slots sit at x = 15, 95, 175 and 255.
        Rect frame = slotFrame(actionButtonNum);
        auto button = std::make_shared<Button>(frame);
        button->setImage(TKKitUtility::imageNamed(slot.image));
        button->accessibilityLabel = slot.caption;
        addSubview(button);
        auto caption = generateUILabel(Rect(frame.x(), frame.maxY() + 8, 50, 13), Color::clear(), Font::system(11),
                                       Color::white(0.4), TextAlignment::Center);
        caption->text = slot.caption;
        // A tag of 0 in the table means the caption's tag is left as it is.
        if (slot.captionTag) caption->tag = slot.captionTag;
        addSubview(caption);
        buttons.push_back(button);
        captions_.push_back(caption);
        ++actionButtonNum;
    }
    albumBtn = button("album");
    cameraBtn = button("camera");
    locationBtn = button("location");
    phoneCallBtn = button("call");
}

std::shared_ptr<Button> TKMultiActionView::button(const std::string& name) const {
    const auto& table = slots();
    // Works only because buttons[i] was built from slots()[i]. Reordering either one without the
    // other would hand back the wrong button.
    for (std::size_t i = 0; i < table.size() && i < buttons.size(); ++i)
        if (name == table[i].name) return buttons[i];
    return nullptr;
}

std::shared_ptr<Label> TKMultiActionView::caption(const Button& b) const {
    // Matches by identity, not equality, so only a button made by this panel finds its caption.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].get() == &b) return captions_[i];
    return nullptr;
}

void TKMultiActionView::setPhonecallBtnHidden(bool hidden) {
    if (!phoneCallBtn) return;
    phoneCallBtn->hidden = hidden;
    if (auto c = caption(*phoneCallBtn)) c->hidden = hidden;
}

void TKMultiActionView::setLocationBtnHidden(bool hidden) {
    // Showing it again does nothing, so the location slot cannot come back once hidden.
    if (!hidden || !locationBtn) return;
    locationBtn->hidden = true;
    if (auto c = caption(*locationBtn)) c->hidden = true;
    if (phoneCallBtn && !phoneCallBtn->hidden) {
        // With four slots this is 4 × 80 − 145 = 175, the location slot's x, so the call button
        // and its caption move into the gap.
        Rect frame(static_cast<double>(actionButtonNum) * 80 - 145, 15, 50, 50);
        phoneCallBtn->setFrame(frame);
        if (auto c = caption(*phoneCallBtn)) c->setFrame(Rect(frame.x(), frame.maxY() + 8, 50, 13));
    }
}
