/*
 * Builds the form shared by the password screens and its image button. makePasswordForm lays three
 * label-and-field rows on a background image view, adds it to `root`, and returns the background
 * with the three fields. makeImageButton returns a button with a centred title label.
 */
#include "account/detail/PasswordForm.h"

#include "common/CustomMethod.h"

using namespace platform;

namespace shelldetail {

PasswordForm makePasswordForm(const std::shared_ptr<View>& root, const std::array<std::string, 3>& titles,
                              const std::array<std::string, 3>& placeholders) {
    PasswordForm form;
    form.background = make<ImageView>(Rect(0, 10, root->bounds().width(), 132));
    form.background->image = Image::named("修改密码背景");
    form.background->userInteractionEnabled = true;
    for (std::size_t i = 0; i < 3; ++i) {
        // Row i starts at y = 44·i in the background's coordinates (0, 44, 88), so the three rows
        // fill its 132-point height.
        double y = 44.0 * static_cast<double>(i);
        auto label = make<Label>(Rect(10, y, 70, 44));
        label->text = titles[i];
        label->textColor = CustomMethod::sharedMethod().colorWithHexString("#4C4C4C");
        label->font = Font::system(16);
        label->backgroundColor = Color::clear();
        form.background->addSubview(label);
        auto field = make<TextField>(Rect(100, y, 240, 44));
        field->placeholder = placeholders[i];
        field->font = Font::system(15);
        field->backgroundColor = Color::clear();
        field->keyboardType = KeyboardType::Default;
        form.background->addSubview(field);
        // Field i pairs with titles[i] and placeholders[i].
        form.fields[i] = field;
    }
    root->addSubview(form.background);
    return form;
}

std::shared_ptr<Button> makeImageButton(Rect frame, const std::string& title, double fontSize) {
    auto button = make<Button>(frame);
    button->setBackgroundImage(Image::named("退出背景"));
    // The label's origin is 0,0 and it is the button's full size, so the centred title sits in the
    // middle of the whole button.
    auto label = make<Label>(Rect(0, 0, frame.width(), frame.height()));
    label->text = title;
    label->textColor = Color::whiteColor();
    label->font = Font::system(fontSize);
    label->textAlignment = TextAlignment::Center;
    label->backgroundColor = Color::clear();
    button->addSubview(label);
    return button;
}

}  // namespace shelldetail
