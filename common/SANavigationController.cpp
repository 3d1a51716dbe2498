/*
 * When the view loads, sets the shared look of every navigation bar and bar button, gives each
 * button state its own background and title colour, and makes the status bar opaque black, all
 * before the base class loads.
 */
#include "common/SANavigationController.h"

#include "platform/ui/Window.h"

using namespace platform;

void SANavigationController::viewDidLoad() {
    auto& bar = navigationBarAppearance();
    bar.backgroundImage = Image::named("navBar.png");
    bar.titleTextAttributes.color = Color::whiteColor();
    bar.titleTextAttributes.shadowOffset = Size{0, 0};
    bar.titleTextAttributes.font = Font::system(18);

    auto& item = barButtonAppearance();
    // The normal and highlighted states each get their own background, and the highlighted title
    // is gray rather than white.
    item.backgroundImages[StateNormal] = Image::named("navigationbar_button_background.png");
    item.backgroundImages[StateHighlighted] = Image::named("navigationbar_button_background_pushed.png");
    item.titleTextAttributes[StateNormal] = TextAttributes{Color::whiteColor(), std::nullopt, Size{0, 0}, std::nullopt};
    item.titleTextAttributes[StateHighlighted] = TextAttributes{Color::gray(), std::nullopt, Size{0, 0}, std::nullopt};

    Application::shared().setStatusBarStyle(StatusBarStyle::BlackOpaque, false);
    NavigationController::viewDidLoad();
}
