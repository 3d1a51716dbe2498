// Reads and works a window the way a user would: finds the views a user can
// see, taps, types, and describes the screen as text. The screen driver of
// the tests and the application's terminal front end both go through it.
//
// "Visible" means in the window, which is shown, and neither the view nor an
// ancestor hidden or transparent. Every look-up lays the window out first.
// Actions only act: they do not run the main loop afterwards; callers decide
// when the loop runs.
//
// Thread contract: main thread only, like every class of platform/ui.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UI.h"

namespace platform {

// One thing a user can read or act on, in the order a reader meets it.
struct ScreenItem {
    enum class Kind { Label, Button, Field, Row };
    Kind kind = Kind::Label;
    // What it shows (for a field, its text or its placeholder; for a row,
    // the texts of its cell joined with " | ").
    std::string text;
    std::shared_ptr<View> view;
    // Rows: their table and place.
    std::shared_ptr<TableView> table;
    IndexPath row;
    // Buttons and fields: 1-based number among the actionable items; 0 for labels.
    int number = 0;
    bool enabled = true;
};

// The current screen as a reader sees it.
struct ScreenDescription {
    std::string title;                               // the top navigation bar's title
    std::vector<ScreenItem> items;                   // labels, buttons, fields, rows
    std::vector<std::shared_ptr<AlertBase>> alerts;  // oldest first
    std::string overlay;                             // the showing overlay's text ("…" when it shows no text)
    bool overlayShowing = false;

    // The screen as lines of text: title, items (actionable ones numbered
    // "[n]"), the overlay and the alerts with their numbered buttons.
    std::string render() const;
    // The actionable item numbered `n`, or null.
    const ScreenItem* item(int n) const;
};

class Inspector {
public:
    // Works the key window (looked up on each call), or `window` when given.
    explicit Inspector(Window* window = nullptr) : window_(window) {}

    Window* window() const;

    // --- looking
    std::vector<std::shared_ptr<View>> visibleViews() const;
    std::vector<std::shared_ptr<View>> findAllText(const std::string& text) const;
    std::shared_ptr<View> findText(const std::string& text) const;
    std::shared_ptr<View> findTextContaining(const std::string& part) const;
    std::shared_ptr<View> findTag(int tag) const;
    std::vector<std::shared_ptr<View>> findClass(const std::string& name) const;
    // What a tap on `text` reaches: a control showing it, else any view showing it.
    std::shared_ptr<View> tapTarget(const std::string& text) const;
    // The table and place of the row whose cell shows `text`.
    std::optional<std::pair<std::shared_ptr<TableView>, IndexPath>> rowShowing(const std::string& text) const;
    // The navigation controller whose bar is topmost on the screen, or null.
    std::shared_ptr<NavigationController> topNavigationController() const;
    // The showing overlay that is on top, or null.
    std::shared_ptr<ProgressHUD> hud() const;
    std::string hudText() const;

    // --- reading
    ScreenDescription describeScreen() const;
    // The window's view tree (and the alerts showing), one view a line.
    std::string dump() const;

    // --- doing (no loop run afterwards)
    // The nearest view from `view` up that takes a tap: a control or a view
    // with a tap gesture.
    static std::shared_ptr<View> tappable(const std::shared_ptr<View>& view);
    // Taps a control, or fires the tap gesture of the view or its nearest
    // ancestor that has one. False when nothing takes it.
    static bool tap(const std::shared_ptr<View>& view);
    static bool tapRow(TableView& table, IndexPath row);
    static bool longPress(const std::shared_ptr<View>& view);
    // Types into a field or text view (as the keyboard would); false when the view takes no text.
    static bool typeInto(const std::shared_ptr<View>& view, const std::string& text);
    // The back button (or the left bar button) of `nav`'s bar.
    static bool tapBack(NavigationController& nav);

private:
    Window* window_;
};

}  // namespace platform
