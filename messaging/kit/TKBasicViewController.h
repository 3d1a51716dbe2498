// The base of every kit screen and of the call screens. It stands on the
// platform's screen toolkit (platform/ui/ToolkitViewController.h: guarded
// call-backs, the progress overlay) and adds a white root view
// that shows short messages (TKToastView), a right swipe that goes back when
// the screen is not the first of its stack,
// a title label for the navigation bar, and the light status bar while the
// screen shows. configureNavigationBar() is the subclasses' hook, called
// while the view loads.
//
// TKToastView: the kit screens' root view; makeToast shows a short message
// (white text on a dark rounded box) at the top, centre or bottom of the
// view for some seconds of the clock, a newer message replacing the shown
// one.
//
// TKConversationTableHeaderView: the spinner the chat screen puts above its
// message table (tag 1999), turning while the table is pulled down.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/RunLoop.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/ToolkitViewController.h"

class TKToastView : public platform::View {
public:
    using View::View;
    static constexpr double kDefaultDuration = 2.0;

    // Shows `message` for `duration` seconds; `position` is "top", "center"
    // or "bottom" (anything else: bottom).
    void makeToast(const std::string& message, double duration = kDefaultDuration,
                   const std::string& position = "bottom");
    // The message shown now; nothing once it has gone.
    std::optional<std::string> toastText() const;
    std::shared_ptr<platform::Label> toastLabel() const { return toast_; }

private:
    std::shared_ptr<platform::Label> toast_;
    platform::DelayedCall hide_;
};

class TKBasicViewController : public platform::ToolkitViewController {
public:
    static constexpr int kTitleTag = 1000;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<platform::SwipeGestureRecognizer> swipeRecognizer;
    void addSwipeRecognizer();
    // Pops this screen when its stack holds more than one screen.
    void return_();

    // A 100 x 44 label (system font 18, centred, tag 1000) as the title view;
    // its text is set when a title is given.
    void setNavigationTitle(const std::optional<std::string>& title, const platform::Color& textColor);
    // The hook for the subclasses' bar items; empty here.
    virtual void configureNavigationBar() {}

    // The root view's short message (see TKToastView).
    void makeToast(const std::string& message, double duration = TKToastView::kDefaultDuration,
                   const std::string& position = "bottom");
    std::shared_ptr<TKToastView> toastView();

    // The kit's back button as the left bar item: the "navigator_btn_back"
    // picture and "返回" in white, 42 x 23 at y 6; a tap calls
    // leftBarButtonItemPressed().
    void installBackButton();
    // Pops this screen, animated, when it is in a navigation stack.
    virtual void leftBarButtonItemPressed();
    // A bar item of a `width` by 35 button titled `title` (white, system font
    // 16, clear ground) that calls `action`; `owner` names the action.
    static std::shared_ptr<platform::BarButtonItem> titledBarButton(double width, const std::string& title,
                                                                    std::function<void()> action, const void* owner);
};

class TKConversationTableHeaderView : public platform::View {
public:
    explicit TKConversationTableHeaderView(platform::Rect frame);
    std::shared_ptr<platform::ActivityIndicator> indicatorView;
};
