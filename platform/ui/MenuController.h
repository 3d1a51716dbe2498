// Stand-in for the shared edit menu (copy, delete… over a selected bubble):
// a screen sets its items and the rectangle the menu points at, in a view,
// and shows it; a test reads what shows and taps an item by its title, which
// hides the menu and runs the item's action.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

class View;

struct MenuItem {
    std::string title;
    std::function<void()> action;
};

class MenuController {
public:
    static MenuController& shared();

    // The custom items, in order.
    std::vector<MenuItem> menuItems;

    void setTargetRect(Rect rect, const std::shared_ptr<View>& inView);
    Rect targetRect() const { return targetRect_; }
    std::shared_ptr<View> targetView() const { return targetView_.lock(); }

    void setMenuVisible(bool visible, bool animated);
    bool isMenuVisible() const { return visible_; }
    // The titles a user sees: none while hidden.
    std::vector<std::string> visibleTitles() const;

    // A finger taps the item titled `title` of the shown menu: the menu
    // hides, then the action runs. False when no such item shows.
    bool simulateTap(const std::string& title);
    // A tap elsewhere: the menu hides without running anything.
    void simulateDismiss() { visible_ = false; }

    void reset();

private:
    Rect targetRect_;
    std::weak_ptr<View> targetView_;
    bool visible_ = false;
};

}  // namespace platform
