// Screens: a view controller owns one root view (made on first use by
// loadView(), then viewDidLoad()), hears its lifecycle, keeps a title and the
// items of its navigation bar, holds child screens, and presents and
// dismisses screens modally.
//
// Lifecycle: viewWillAppear/viewDidAppear when the root view enters a
// visible window, viewWillDisappear/viewDidDisappear when it leaves (see
// View). A navigation or modal transition adds the incoming view when it
// starts and removes the outgoing one when it ends (animated transitions
// take kTransitionDuration on the clock); a navigation transition tells the
// outgoing screen it will disappear before the incoming one will appear.
//
// Screens are held by shared_ptr (make them with std::make_shared); the
// parent, presenting screen and navigation stack are back pointers cleared
// by their owners. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

namespace platform {

class NavigationController;
class Window;

enum class BarButtonStyle { Plain, Bordered, Done };

// A button of a navigation bar: a title or image with a target-action, or a
// custom view (whose own controls take the touches).
class BarButtonItem {
public:
    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title,
                                                    BarButtonStyle style = BarButtonStyle::Plain);
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image,
                                                    BarButtonStyle style = BarButtonStyle::Plain);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    std::string title;
    std::shared_ptr<Image> image;
    std::shared_ptr<View> customView;
    BarButtonStyle style = BarButtonStyle::Plain;
    bool enabled = true;
    int tag = 0;
    Color tintColor = Color::whiteColor();

    template <class T, class C>
    void setAction(const std::shared_ptr<T>& target, void (C::*action)()) {
        actions_ = {};
        actions_.add(target.get(), ~0u, bindAction<BarButtonItem>(target, action));
    }
    void setAction(std::function<void(BarButtonItem&)> fn) {
        actions_ = {};
        actions_.add(nullptr, ~0u, std::move(fn));
    }
    // What a finger does: a custom view that is a control gets the tap;
    // otherwise the item's action runs. Nothing when disabled.
    bool simulateTap();

private:
    ActionList<BarButtonItem> actions_;
};

// What a screen shows in the navigation bar while it is on top.
struct NavigationItem {
    std::string title;
    std::shared_ptr<View> titleView;
    std::shared_ptr<BarButtonItem> leftBarButtonItem, rightBarButtonItem, backBarButtonItem;
    std::vector<std::shared_ptr<BarButtonItem>> leftBarButtonItems, rightBarButtonItems;
    bool hidesBackButton = false;
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    static constexpr double kTransitionDuration = 0.35;

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The root view, loaded on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);

    // --- lifecycle (subclasses call the base first)
    // Makes the root view: a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void didReceiveMemoryWarning() {}
    // Between will- and did-appear, or after did-appear until will-disappear.
    bool isAppearing() const { return appearing_; }

    // Under a translucent navigation bar the scroll view of this screen (its
    // root view, else its first subview) gets the covered part as its bar
    // insets; a screen that places its content below the bar itself turns
    // this off.
    bool automaticallyAdjustsScrollViewInsets = true;

    // The title; the navigation bar shows navigationItem().title, else this.
    std::string title;
    NavigationItem& navigationItem() { return navigationItem_; }
    const NavigationItem& navigationItem() const { return navigationItem_; }

    // --- containment
    ViewController* parentViewController() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    // The nearest navigation stack this screen is in, or null.
    NavigationController* navigationController() const;
    // Pushes `next` onto that stack, only while this screen (or the screen
    // it is a child of) is the stack's top: a screen another one covers, or
    // one sliding out, opens nothing, whatever asks it (a second tap, a
    // hand-off or reply that comes late). False when nothing was pushed.
    bool pushNext(const std::shared_ptr<ViewController>& next, bool animated = true);

    // --- modal presentation
    // Shows `screen` over the window this screen is in. Animated: the
    // completion runs when the transition ends on the clock.
    void presentViewController(const std::shared_ptr<ViewController>& screen, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the screen this one presents (or, when it presents none, the
    // presentation this screen is part of).
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }

    // The class name of this screen ("HomeController").
    std::string className() const { return platform::className(typeid(*this)); }

    // This screen as its own derived type (for binding delegates and targets).
    template <class T>
    std::shared_ptr<T> self() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    friend class View;
    friend class NavigationController;
    friend class Window;
    void appearanceTransition(bool appearing, bool will);
    void detachPresented();

    std::shared_ptr<View> view_;
    NavigationItem navigationItem_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    std::shared_ptr<View> coveredView_;  // the view the presented screen covers
    bool dismissing_ = false;            // a dismissal has begun (its slide may still run)
    bool appearing_ = false;
    bool loading_ = false;
};

}  // namespace platform
