/*
 * Keeps its buttons as subviews. items() finds them again by type, and addItemWithIcon lays them
 * all out again after each addition. Every button calls itemEvent on touch-down. itemEvent reports
 * the indexes to the delegate, then moves the selected state and stores the pressed button as
 * item.
 */
#include "widgets/SADock.h"

#include "platform/Image.h"
#include "platform/Screen.h"

using namespace platform;

SADockItem::SADockItem(Rect frame) : Button(frame) {
    imageView()->contentMode = ContentMode::Center;
    titleLabel()->textAlignment = TextAlignment::Center;
    titleLabel()->font = Font::system(12);
    // The dot's x is a quarter of the screen width less 25 (55 on a 320 screen). It is fixed at
    // creation and does not follow the button's later width.
    markView = std::make_shared<ImageView>(Rect(Screen::bounds().width() * 0.25 - 25, 5, 8, 8));
    markView->image = Image::named("mk_markView.png");
    markView->hidden = true;
    addSubview(markView);
}

Rect SADockItem::imageRectForContentRect(Rect c) const {
    // The image takes the top 60 % shifted 3 points down, and the title the bottom 40 %: on a
    // 49-high button, 29.4 and 19.6.
    return Rect(0, 3, c.width(), c.height() * 0.6);
}

Rect SADockItem::titleRectForContentRect(Rect c) const {
    return Rect(0, c.height() * 0.6, c.width(), c.height() * 0.4);
}

SADock::SADock(Rect frame) : View(frame) {
    backgroundColor = Color::pattern("tabbar_background.png");
}

std::vector<std::shared_ptr<SADockItem>> SADock::items() const {
    std::vector<std::shared_ptr<SADockItem>> out;
    for (auto& v : subviews())
        if (auto i = std::dynamic_pointer_cast<SADockItem>(v)) out.push_back(i);
    return out;
}

void SADock::addItemWithIcon(const std::string& icon, const std::string& selectedIcon, const std::string& title) {
    auto button = std::make_shared<SADockItem>();
    addSubview(button);
    button->setTitle(title, StateNormal);
    button->setTitleColor(Color::rgb(141, 143, 145), StateNormal);
    button->setTitleColor(Color::rgb(87, 153, 18), StateSelected);
    button->setImage(Image::named(icon), StateNormal);
    button->setImage(Image::named(selectedIcon), StateSelected);
    // shared_from_this requires that the dock is already owned by a shared_ptr.
    auto self = std::static_pointer_cast<SADock>(shared_from_this());
    button->addTarget(self, &SADock::itemEvent, TouchDown);

    auto all = items();
    // Equal widths: three buttons in a 320-wide dock get 106.67 each. Tags are renumbered from 0
    // in subview order.
    double width = frame().width() / static_cast<double>(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i]->tag = static_cast<int>(i);
        all[i]->setFrame(Rect(static_cast<double>(i) * width, 0, width, frame().height()));
    }
    // Only the first addition selects a button; after that item is set.
    if (!item) itemEvent(*all.front());
}

void SADock::itemEvent(SADockItem& pressed) {
    // Holds the dock while the delegate, which may remove it, runs.
    auto keep = shared_from_this();
    if (auto d = delegate.lock(); d && d->answersItemSelectFrom()) {
        // With nothing selected yet, the old index is reported as 0. indexSelected changes only
        // when the delegate answers.
        d->dock_itemSelectFrom(*this, item ? item->tag : 0, pressed.tag);
        indexSelected = static_cast<unsigned>(pressed.tag);
    }
    if (item) item->setSelected(false);
    pressed.setSelected(true);
    item = std::static_pointer_cast<SADockItem>(pressed.shared_from_this());
}
