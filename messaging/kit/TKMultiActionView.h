// The plus panel under the chat's input bar: one row of 50-point buttons with
// a caption below each (album, camera, location, voice call). The slots are
// a table (`slots()`): adding an action is one line there. The chat screen
// attaches the actions and decides which buttons show. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TKMultiActionView : public platform::View {
public:
    static constexpr int kLocationCaptionTag = 1002;
    static constexpr int kCallCaptionTag = 1003;
    static constexpr double kHeight = 100;

    // One slot of the panel: its picture, caption and caption tag (0: none).
    struct Slot {
        const char* name;
        const char* image;
        const char* caption;
        int captionTag;
    };
    static const std::vector<Slot>& slots();
    static platform::Rect slotFrame(std::int64_t n) { return {static_cast<double>(n) * 80 + 15, 15, 50, 50}; }

    static std::shared_ptr<TKMultiActionView> initWithFrame(platform::Rect frame);

    std::shared_ptr<platform::Button> albumBtn;
    std::shared_ptr<platform::Button> cameraBtn;
    std::shared_ptr<platform::Button> locationBtn;
    std::shared_ptr<platform::Button> phoneCallBtn;
    std::int64_t actionButtonNum = 0;
    // Every slot's button, in slot order.
    std::vector<std::shared_ptr<platform::Button>> buttons;

    void initializedSubViews();
    // The button of the slot named `name` ("album", "camera", "location", "call"…), or null.
    std::shared_ptr<platform::Button> button(const std::string& name) const;
    std::shared_ptr<platform::Label> caption(const platform::Button& button) const;
    static std::shared_ptr<platform::Label> generateUILabel(platform::Rect frame, platform::Color bgColor,
                                                            platform::Font font, platform::Color textColor,
                                                            platform::TextAlignment alignment);
    void setPhonecallBtnHidden(bool hidden);
    // Hides the location slot for good; a shown call button moves into it.
    void setLocationBtnHidden(bool hidden);

private:
    using View::View;
    std::vector<std::shared_ptr<platform::Label>> captions_;
};
