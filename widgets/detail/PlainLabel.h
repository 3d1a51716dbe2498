#pragma once

#include <memory>

#include "platform/ui/Label.h"

namespace homedetail {

// A label with a clear background in the system font of `size`.
inline std::shared_ptr<platform::Label> plainLabel(platform::Rect frame, double size, platform::Color color,
                                                   platform::TextAlignment alignment) {
    auto label = platform::make<platform::Label>(frame);
    label->backgroundColor = platform::Color::clear();
    label->font = platform::Font::system(size);
    label->textColor = color;
    label->textAlignment = alignment;
    return label;
}

}  // namespace homedetail
