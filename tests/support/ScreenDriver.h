// Drives screens as a user would and reads what a user would see.
//
//   ScreenDriver ui;                       // the key window
//   ui.tap("登录");                        // a button titled so
//   ui.typeInto(field, "13800000000");
//   ui.advance(0.75);                      // the clock moves, timers fire
//   EXPECT_EQ(ui.hudText(), "网络连接失败");
//
// Finding looks at views the user can see: in the key window, not hidden,
// not transparent, and not inside a hidden ancestor. Every action lays the
// window out and runs what is pending on the main loop afterwards. On a
// failed look-up the driver reports a test failure with the view tree.
// As on the phone, an alert, an action sheet or the card payment's screens
// take every touch while they show (platform::Inspector::inTheWay), and a
// showing progress overlay every touch on the view it covers, message or
// spinner (Inspector::inTheWayOf; the navigation bar above stays free): a
// tap, a typed text, a pull or a bar button beneath them is a test failure
// that names what is in the way, so a test dismisses the alert, or lets the
// overlay go (the reply, the message's time), first as a user would. A
// navigation push or pop holds every touch while it slides: a test lets it
// end (settle()) before the next touch.
//
// ScreenTest is the fixture for screen tests: the platform fixture, whose
// reset point here also gives a fresh application object, no alerts, no
// keyboard, no recorded animations, default bar looks, and empty analytics
// and push records (resetUiState()).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/UI.h"
#include "support/PlatformFixture.h"

// Readable values in test failure messages.
namespace platform {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) {
    *os << "{" << s.width << ", " << s.height << "}";
}
inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "{" << p.x << ", " << p.y << "}";
}
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "rgb(" << c.red255() << ", " << c.green255() << ", " << c.blue255() << ", " << c.a << ")" << c.patternImage;
}
}  // namespace platform

namespace testsupport {

class ScreenDriver {
public:
    // Drives the key window (looked up on each call), or `window` when given.
    explicit ScreenDriver(platform::Window* window = nullptr) : window_(window) {}

    platform::Window* window() const;

    // --- looking
    // Views whose visible text equals `text` (buttons, labels, fields, bars).
    std::vector<std::shared_ptr<platform::View>> findAllText(const std::string& text) const;
    std::shared_ptr<platform::View> findText(const std::string& text) const;
    bool sees(const std::string& text) const { return findText(text) != nullptr; }
    // Whether `view` lies whole where a person sees it: inside the window
    // and below the navigation bar of the screen on top.
    bool seesWhole(const platform::View& view) const;
    // Views whose visible text contains `part`.
    std::shared_ptr<platform::View> findTextContaining(const std::string& part) const;
    std::shared_ptr<platform::View> findTag(int tag) const;
    // Views of class `name` ("SADockItem").
    std::vector<std::shared_ptr<platform::View>> findClass(const std::string& name) const;
    template <class T>
    std::vector<std::shared_ptr<T>> findAll() const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& v : visibleViews())
            if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
        return out;
    }
    template <class T>
    std::shared_ptr<T> find() const {
        auto all = findAll<T>();
        return all.empty() ? nullptr : all.front();
    }

    // --- doing (each lays out and runs what is pending afterwards)
    // Taps a control, or fires the tap gesture of the view or its nearest
    // ancestor that has one. False (and a test failure) when nothing takes it.
    bool tap(const std::shared_ptr<platform::View>& view);
    // Taps the button (or tappable view) showing `text`.
    bool tap(const std::string& text);
    bool tapRow(platform::TableView& table, platform::IndexPath row);
    // Taps the table row whose cell shows `text`.
    bool tapRow(const std::string& text);
    bool longPress(const std::shared_ptr<platform::View>& view);
    bool typeInto(platform::TextField& field, const std::string& text);
    bool typeInto(platform::TextView& view, const std::string& text);
    // Drags the content down beyond the refresh distance and lets go.
    void pullToRefresh(platform::ScrollView& scrollView);
    // Drags the content up past its end and lets go (load more).
    void pullUp(platform::ScrollView& scrollView);
    // The top navigation bar's buttons.
    bool tapBack(platform::NavigationController& nav);
    bool tapLeftBarButton(platform::NavigationController& nav);
    bool tapRightBarButton(platform::NavigationController& nav);

    // Alerts and action sheets showing, newest last.
    std::shared_ptr<platform::AlertBase> alert() const { return platform::AlertBase::topmost(); }
    bool pressAlertButton(int index);
    bool pressAlertButton(const std::string& title);

    // --- time
    // Moves the manual clock, firing timers and delayed calls, then runs what is pending.
    void advance(double seconds);
    // Runs what is pending now and lays the window out.
    void run();
    // Lets every running transition and animation end (advances the clock 1 s).
    void settle() { advance(1.0); }

    // --- reading
    std::shared_ptr<platform::ViewController> root() const;
    // Class names of the stack's screens, bottom first.
    static std::vector<std::string> stack(const platform::NavigationController& nav);
    // The text of the topmost overlay that is showing, or "" when none.
    std::string hudText() const;
    std::shared_ptr<platform::ProgressHUD> hud() const;
    // The window's view tree (and the alerts showing), one view a line.
    std::string dump() const;

private:
    std::vector<std::shared_ptr<platform::View>> visibleViews() const;
    // True (and a test failure) when an alert, a covering stand-in or (for
    // `view`) the overlay that holds it takes the touch `what` wanted.
    bool inTheWay(const char* what, const platform::View* view = nullptr) const;
    bool tapBarItem(platform::NavigationController& nav, const std::shared_ptr<platform::BarButtonItem>& item,
                    const char* what);
    platform::Window* window_;
};

class ScreenTest : public PlatformTest {
protected:
    // A key window of screen size, shown.
    std::shared_ptr<platform::Window> makeWindow();
    ScreenDriver ui;
};

// Resets the process-wide UI state (application object, alerts, keyboard,
// animations, bar looks, analytics and push records, the network interface
// list); part of resetProcessState() in every program that links it.
void resetUiState();

}  // namespace testsupport
