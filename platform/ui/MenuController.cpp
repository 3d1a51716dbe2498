#include "platform/ui/MenuController.h"

#include "platform/ui/View.h"

namespace platform {

MenuController& MenuController::shared() {
    static MenuController instance;
    return instance;
}

void MenuController::setTargetRect(Rect rect, const std::shared_ptr<View>& inView) {
    targetRect_ = rect;
    targetView_ = inView;
}

void MenuController::setMenuVisible(bool visible, bool) {
    // Like the system's menu, it shows only with something to offer and a
    // view to point into.
    visible_ = visible && !menuItems.empty() && targetView_.lock();
}

std::vector<std::string> MenuController::visibleTitles() const {
    std::vector<std::string> titles;
    if (!visible_) return titles;
    for (auto& item : menuItems) titles.push_back(item.title);
    return titles;
}

bool MenuController::simulateTap(const std::string& title) {
    if (!visible_) return false;
    for (auto& item : menuItems) {
        if (item.title != title) continue;
        visible_ = false;
        auto action = item.action;  // the action may change the items
        if (action) action();
        return true;
    }
    return false;
}

void MenuController::reset() {
    menuItems.clear();
    targetRect_ = {};
    targetView_.reset();
    visible_ = false;
}

}  // namespace platform
