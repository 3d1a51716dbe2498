// A navigation stack: screens pushed and popped under one navigation bar.
//
// The bar shows the top screen's navigation item: its title (or the screen's
// title), its left item (or a back button titled after the screen below,
// which pops), its right item. The bar's look comes from its own settings or
// from the application-wide appearance (NavigationBar::appearance(),
// BarButtonItem appearance in barButtonAppearance()).
//
// The top screen's view fills the stack below an opaque bar, or the whole
// stack under a translucent one; then its scroll view (the root view or its
// first subview, as on the phone) rests its content below the bar unless the
// screen turns automaticallyAdjustsScrollViewInsets off.
//
// push/pop load the incoming screen's view, then tell the delegate willShow
// before that view is added, and didShow when the transition ends: at once, or after
// kTransitionDuration on the clock when animated. A transition started while
// another runs finishes the running one first. While an animated push or
// pop slides, neither screen takes a touch, as on the phone (sliding(), read
// by the inspector's rule of what is in the way), and a screen opens its
// next one only while it is the top one (ViewController::pushNext).
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform {

// Text look of a bar title or bar button title.
struct TextAttributes {
    std::optional<Color> color;
    std::optional<Font> font;
    std::optional<Size> shadowOffset;
    std::optional<Color> shadowColor;
};

enum class BarStyle { Default, Black, BlackTranslucent };

struct NavigationBarAppearance {
    std::shared_ptr<Image> backgroundImage;
    TextAttributes titleTextAttributes;
    std::optional<Color> barTintColor, tintColor;
};

struct BarButtonAppearance {
    std::map<unsigned, std::shared_ptr<Image>> backgroundImages;  // by ControlState
    std::map<unsigned, TextAttributes> titleTextAttributes;
};

// The application-wide looks (set once at start-up; reset between tests).
NavigationBarAppearance& navigationBarAppearance();
BarButtonAppearance& barButtonAppearance();
void resetAppearance();

class NavigationController;

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    using View::View;

    BarStyle barStyle = BarStyle::Default;
    // Whether the screens' views run on under the bar. Unset: as the phone
    // decides, translucent unless the bar has a background picture (the
    // pictures have no transparent pixels), so a bar with one lays the top
    // screen out below itself.
    std::optional<bool> translucent;
    bool isTranslucent() const;
    std::shared_ptr<Image> backgroundImage;  // null: the appearance's
    std::optional<TextAttributes> titleTextAttributes;
    std::optional<Color> barTintColor, tintColor;

    std::shared_ptr<Image> effectiveBackgroundImage() const;
    TextAttributes effectiveTitleTextAttributes() const;

    // What the bar shows now.
    std::string title() const;
    std::shared_ptr<BarButtonItem> leftItem() const;
    std::shared_ptr<BarButtonItem> rightItem() const;
    bool showsBackButton() const;
    // The back button (pops) when it shows; else null.
    std::shared_ptr<BarButtonItem> backItem() const;

    void layoutSubviews() override;
    std::string visibleText() const override { return title(); }

private:
    friend class NavigationController;
    NavigationController* owner_ = nullptr;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<BarButtonItem> backItem_;
};

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShow(NavigationController&, const std::shared_ptr<ViewController>&,
                                              bool animated) {}
    virtual void navigationControllerDidShow(NavigationController&, const std::shared_ptr<ViewController>&,
                                             bool animated) {}
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> screens, bool animated = false);
    std::shared_ptr<ViewController> topViewController() const;
    // The top screen, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& screen, bool animated);
    // The popped screen; null when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* screen, bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);

    std::weak_ptr<NavigationControllerDelegate> delegate;
    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool inTransition() const { return transition_ != nullptr; }
    // Ends a running transition now (as the clock would).
    void finishTransition();
    // The screen a running push slides in, or a running pop slides out;
    // null when no transition runs. `in`: whether it slides in.
    std::shared_ptr<ViewController> slidingScreen(bool* in = nullptr) const;
    // The stacks whose animated push or pop runs now, oldest first.
    static std::vector<std::shared_ptr<NavigationController>> sliding();
    // Whether `screen` (or the screen it is a child of) is the top one.
    bool isTop(const ViewController& screen) const;

    void loadView() override;
    void viewDidLoad() override;

private:
    void show(const std::shared_ptr<ViewController>& incoming, std::vector<std::shared_ptr<ViewController>> leaving,
              bool push, bool animated);
    Rect contentFrame();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    std::shared_ptr<std::function<void()>> transition_;
    std::weak_ptr<ViewController> slidingScreen_;
    bool slidingIn_ = false;
};

}  // namespace platform
