// The form the two password screens share: the background "修改密码背景"
// (x 0, y 10, full width, 132 high) with three 44-point rows, each a label
// at x 10 and a text field at x 100, and a full-width button made of the
// image "退出背景" with a centred white title. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/UI.h"

namespace shelldetail {

struct PasswordForm {
    std::shared_ptr<platform::ImageView> background;
    std::array<std::shared_ptr<platform::TextField>, 3> fields;
};

PasswordForm makePasswordForm(const std::shared_ptr<platform::View>& root, const std::array<std::string, 3>& titles,
                              const std::array<std::string, 3>& placeholders);
// A button with the background image "退出背景" and a label of its size.
std::shared_ptr<platform::Button> makeImageButton(platform::Rect frame, const std::string& title, double fontSize);

}  // namespace shelldetail
