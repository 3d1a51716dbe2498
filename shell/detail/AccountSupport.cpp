/*
 * Implements the account screens' shared helpers: window lookup, the progress overlay and its two
 * modes, the hex colour shortcut, boxed fields, wide buttons and the reply check. Each builder
 * adds what it makes to the given parent and also returns it, so callers keep a handle for later
 * changes.
 */
#include "shell/detail/AccountSupport.h"

#include "shell/AppDelegate.h"
#include "shell/CustomMethod.h"

namespace account {

platform::Window* windowOf(platform::ViewController& screen) {
    // The application delegate's window wins. The screen's own window is used only when the
    // delegate has none, and null comes back if the screen's view is not loaded.
    if (auto w = AppDelegate::shared()->window) return w.get();
    return screen.isViewLoaded() ? screen.view()->window() : nullptr;
}

std::shared_ptr<platform::ProgressHUD> makeHUD(const std::shared_ptr<platform::View>& view) {
    auto hud = std::make_shared<platform::ProgressHUD>(view);
    // The overlay is centred on the view's bounds, its own coordinate space, rather than on its
    // frame in the superview.
    hud->setCenter(view->bounds().center());
    view->addSubview(hud);
    return hud;
}

void showText(platform::ProgressHUD& hud, const std::string& text, double seconds) {
    hud.mode = platform::HUDMode::Text;
    hud.labelText = text;
    hud.show(true);
    // Shown, then hidden after a delay: with kFailureSeconds the text stays for 0.75 seconds.
    hud.hide(true, seconds);
}

void showWaiting(platform::ProgressHUD& hud, const std::string& text) {
    hud.mode = platform::HUDMode::Indeterminate;
    hud.labelText = text;
    // No hide is scheduled here, so the caller must hide the overlay when the wait ends.
    hud.show(true);
}

platform::Color hex(const std::string& text) { return CustomMethod::sharedMethod().colorWithHexString(text); }

std::shared_ptr<platform::TextField> addBoxedField(const std::shared_ptr<platform::View>& parent, platform::Rect box,
                                                   const std::string& placeholder, platform::KeyboardType keyboard) {
    auto background = std::make_shared<platform::View>(box);
    background->backgroundColor = platform::Color::whiteColor();
    parent->addSubview(background);
    // The field's frame is relative to the white box, so it starts 10 points in from the box's
    // left edge wherever the box is placed.
    auto field = std::make_shared<platform::TextField>(platform::Rect(10, 0, 250, 40));
    field->font = platform::Font::system(16);
    field->textColor = hex("#999999");
    field->keyboardType = keyboard;
    field->returnKeyType = platform::ReturnKeyType::Done;
    field->placeholder = placeholder;
    background->addSubview(field);
    return field;
}

std::shared_ptr<platform::Button> addWideButton(const std::shared_ptr<platform::View>& parent, platform::Rect frame,
                                               const std::string& title) {
    auto button = std::make_shared<platform::Button>(frame);
    button->setBackgroundImage(platform::Image::named("退出背景"));
    button->setTitle(title);
    button->setTitleColor(platform::Color::whiteColor());
    parent->addSubview(button);
    return button;
}

// Only the exact string "00" counts as success; a missing code or any other value is a failure.
bool succeeded(const platform::Json& reply) { return platform::jString(reply, "RETURN_CODE") == "00"; }

}  // namespace account
