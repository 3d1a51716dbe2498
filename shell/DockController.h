// A tab container: child screens, one shown at a time above the dock, and the
// dock that switches between them. Child screens stay alive while hidden, so
// each tab keeps its navigation stack and scroll position. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/ToolkitViewController.h"
#include "widgets/SADock.h"

class DockController : public platform::ToolkitViewController, public SADockDelegate {
public:
    // The tab bar, made when the view loads.
    std::shared_ptr<SADock> dock;
    // The child screen shown now.
    std::shared_ptr<platform::ViewController> controller;

    void viewDidLoad() override;

    bool answersItemSelectFrom() const override { return true; }
    void dock_itemSelectFrom(SADock& dock, int from, int to) override;
    // The selected tab's button was pressed again.
    virtual void clickWithDockButtonIndex(int index) {}
};
