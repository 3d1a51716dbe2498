#include "shell/DockController.h"

using namespace platform;

void DockController::viewDidLoad() {
    ViewController::viewDidLoad();
    Rect b = view()->frame();
    dock = std::make_shared<SADock>(Rect(0, b.height() - SADock::kHeight, b.width(), SADock::kHeight));
    view()->addSubview(dock);
    dock->delegate = self<DockController>();
}

void DockController::dock_itemSelectFrom(SADock&, int from, int to) {
    auto& children = childViewControllers();
    int count = static_cast<int>(children.size());
    if (to < 0 || to >= count) return;
    if (from == to) clickWithDockButtonIndex(to);
    if (from >= 0 && from < count && children[static_cast<std::size_t>(from)]->isViewLoaded())
        children[static_cast<std::size_t>(from)]->view()->removeFromSuperview();
    auto next = children[static_cast<std::size_t>(to)];
    Rect b = view()->frame();
    auto v = next->view();
    v->setFrame(Rect(0, 0, b.width(), b.height() - dock->frame().height()));
    // The dock stays in front: a tab's content that runs on below the tab's
    // area (the Home tab's scroll view) goes under it, as the phone clips it.
    if (dock->superview() == view().get())
        view()->insertSubviewBelow(v, dock.get());
    else
        view()->addSubview(v);
    controller = next;
    // The dock travels inside a tab's root screen while that tab shows a
    // pushed screen; a switch to another tab must not leave it behind there.
    if (dock->superview() != view().get() && !dock->isDescendantOf(v.get())) {
        Rect d = dock->frame();
        dock->setFrame(Rect(d.x(), b.height() - d.height(), d.width(), d.height()));
        view()->addSubview(dock);
    }
}
