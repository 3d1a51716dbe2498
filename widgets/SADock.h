// The tab bar of the main screen (the dock) and its buttons.
//
// The dock lays its buttons out in equal widths, in the order added, and
// selects a button on touch-down: it tells its delegate the old and new
// index (the same index twice when the selected button is pressed again),
// then moves the selected state. The first button added is selected at once.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class SADock;

class SADockDelegate {
public:
    virtual ~SADockDelegate() = default;
    // Whether the delegate takes dock_itemSelectFrom (optional operation).
    virtual bool answersItemSelectFrom() const { return false; }
    virtual void dock_itemSelectFrom(SADock& dock, int from, int to) {}
};

// A tab button: icon above a 12-point title, and a red new-item dot.
class SADockItem : public platform::Button {
public:
    explicit SADockItem(platform::Rect frame = {});

    // The red new-item dot, hidden until a screen shows it.
    std::shared_ptr<platform::ImageView> markView;

    platform::Rect imageRectForContentRect(platform::Rect contentRect) const override;
    platform::Rect titleRectForContentRect(platform::Rect contentRect) const override;
    // The highlighted state is never shown.
    void setHighlighted(bool highlighted) override {}
};

class SADock : public platform::View {
public:
    static constexpr double kHeight = 49;

    explicit SADock(platform::Rect frame = {});

    // The selected button; none before the first selection.
    std::shared_ptr<SADockItem> item;
    std::weak_ptr<SADockDelegate> delegate;
    // The index last reported to the delegate.
    unsigned indexSelected = 0;

    void addItemWithIcon(const std::string& icon, const std::string& selectedIcon, const std::string& title);
    // A button was pressed (touch-down).
    void itemEvent(SADockItem& pressed);

    // The buttons, in the order added.
    std::vector<std::shared_ptr<SADockItem>> items() const;
};
