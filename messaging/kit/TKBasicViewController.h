// The base of every kit screen and of the call screens: a white root view, a
// right swipe that goes back when the screen is not the first of its stack,
// a title label for the navigation bar, and the light status bar while the
// screen shows. configureNavigationBar() is the subclasses' hook, called
// while the view loads.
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

#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/ViewController.h"

class TKBasicViewController : public platform::ViewController {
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
