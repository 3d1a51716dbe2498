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

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UI.h"

namespace platform {

// One thing a user can read or act on, in the order a reader meets it.
struct ScreenItem {
    // Link: a link of a web page. Prompt: a stand-in waiting for the user's
    // answer (a date picker, the photo library, a running camera).
    enum class Kind { Label, Button, Field, Row, Link, Prompt };
    Kind kind = Kind::Label;
    // What it shows (for a field, its text or its placeholder; for a row,
    // the texts of its cell joined with " | "; for a control that shows no
    // text, its accessibility label or a label made from its image).
    std::string text;
    std::shared_ptr<View> view;
    // Rows, and the items inside a row (its portrait, a link of its text):
    // the row's table and place.
    std::shared_ptr<TableView> table;
    IndexPath row;
    // Actionable items: 1-based number in reading order; 0 for labels.
    int number = 0;
    bool enabled = true;
    // Switches and buttons with a selected look: "on" or "off"; else "".
    std::string state;
    // Links: the address (absolute when the page has one).
    std::string url;
    // Prompts: the stand-in (alive while `view` or the stand-in's owner is).
    Answerable* answerable = nullptr;
    // A part of `view` (a link inside a text, View::tappableParts): where on
    // the view a tap reaches it.
    std::optional<Point> at;
};

// The current screen as a reader sees it.
struct ScreenDescription {
    std::string title;                               // the top navigation bar's title
    std::vector<ScreenItem> items;                   // labels, buttons, fields, rows
    std::vector<std::shared_ptr<AlertBase>> alerts;  // oldest first
    std::vector<std::string> menu;                   // the edit menu's items while it shows
    std::string overlay;                             // the showing overlay's text ("…" when it shows no text)
    bool overlayShowing = false;

    // The screen as lines of text: title, items (actionable ones numbered
    // "[n]"), the overlay and the alerts with their numbered buttons.
    std::string render() const;
    // One item as render() prints it, without the line end.
    static std::string renderItem(const ScreenItem& item);
    // The actionable item numbered `n`, or null.
    const ScreenItem* item(int n) const;
    // `text` as it may be printed on a terminal: control characters, line
    // and paragraph separators, direction overrides and bytes that are not
    // UTF-8 show as escapes ("\n", "\x1b", "\u2028", "\xff"), so that no
    // text from a server or a peer moves the cursor, recolours the screen or
    // starts a line of its own; every other character is kept as it is.
    // render() prints every text through it.
    static std::string printable(std::string_view text);
};

class Inspector {
public:
    // Works the key window (looked up on each call), or `window` when given.
    explicit Inspector(Window* window = nullptr) : window_(window) {}

    Window* window() const;
    // The shown windows above the key window (a floating button has one of
    // its own), lowest level first. Only when the key window is worked: a
    // test's own window stands alone.
    std::vector<Window*> windowsAbove() const;

    // Names a picture a user would understand ("mk_back.png" -> "‹ 返回");
    // "" when it has no name. Used for controls that show no text.
    std::function<std::string(const std::string& imageName)> imageLabel;
    // "on" or "off" for a picture that shows a state (a ticked box); else "".
    std::function<std::string(const std::string& imageName)> imageState;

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
    // Selects the segment titled `text` of a visible segmented control, as a
    // finger would; false when none shows it.
    bool selectSegment(const std::string& text) const;
    // The navigation controller whose bar is topmost on the screen, or null.
    std::shared_ptr<NavigationController> topNavigationController() const;
    // The showing overlay that is on top, or null.
    std::shared_ptr<ProgressHUD> hud() const;
    std::string hudText() const;

    // --- reading
    // What a user sees: views outside the window or cut off by a clipping
    // ancestor (scroll views clip) are left out; web pages read as text
    // with their links; stand-ins waiting for an answer are prompts. Inside
    // a table row, a view with a tap gesture is an item of its own only when
    // it has an accessibility label (an author's photo in a post); the
    // tappable parts of a view's text (a message's links and numbers) are
    // items of their own, after the view's row.
    ScreenDescription describeScreen() const;
    // What a control or tappable view that shows no text reads as: its
    // accessibility label, "page 2 of 4" for a page control, a label made
    // from its picture (imageLabel), the texts it lies over, else
    // "(picture)" or "(button)": never a file or class name.
    std::string readableLabel(const View& view) const;
    // The screen shown on top: the screen of the last view drawn that
    // belongs to one (not a navigation stack), else the window's root screen.
    std::shared_ptr<ViewController> topScreen() const;
    // Whether a navigation or presentation transition is running.
    static bool transitionRunning();
    // The window's view tree (and the alerts showing), one view a line.
    std::string dump() const;

    // --- what holds the screen
    // What takes every touch now, as on the phone: the topmost alert or
    // action sheet, else a stand-in whose own screens cover the application
    // while it waits (the card payment, Answerable::coversTheScreen). While
    // one shows, describeScreen() lists nothing actionable beneath it (what
    // it shows reads as texts, as a dimmed screen still reads), and the doing functions
    // below act on nothing: only the alert's buttons, or the stand-in's
    // answer, are taken. Nothing when the screen is free; otherwise what is
    // in the way for a reader: "an alert is showing: alert 1: 确定, alert 2:
    // 取消", or the stand-in's question.
    // A navigation push or pop that slides in a shown window holds every
    // touch too, as on the phone, the bars' included, until it ends: "a
    // screen is sliding in: 确认订单 (wait for it to end)" (slideInTheWay()).
    static std::optional<std::string> inTheWay();
    // What a running push or pop holds, as inTheWay() says it; else nothing.
    static std::optional<std::string> slideInTheWay();
    // The waiting stand-in that covers the screen, or null.
    static Answerable* coveringPrompt();
    // The showing progress overlay that holds `view`, or null. An overlay
    // takes every touch on the view it was added to, as on the phone:
    // whatever lies in that view beneath it (added before it, or below it in
    // an ancestor) is held, spinner or message alike, until it hides; what
    // lies outside that view (the navigation bar above a screen whose view
    // holds the overlay) stays free. While it shows, describeScreen() lists
    // nothing actionable beneath it (its texts stay), and the doing
    // functions below act on nothing it holds.
    static std::shared_ptr<ProgressHUD> overlayOver(const View& view);
    // What takes a touch meant for `view`: inTheWay(), else the overlay that
    // holds it ("the overlay is showing: 正在提交订单..."); nothing when the
    // touch reaches it.
    static std::optional<std::string> inTheWayOf(const View& view);

    // --- doing (no loop run afterwards; nothing while inTheWayOf() the view)
    // The nearest view from `view` up that takes a tap: a control or a view
    // with a tap gesture.
    static std::shared_ptr<View> tappable(const std::shared_ptr<View>& view);
    // Taps a control, or fires the tap gesture of the view or its nearest
    // ancestor that has one; a tap on a text field or text view makes it
    // first responder. False when nothing takes it.
    static bool tap(const std::shared_ptr<View>& view);
    // Taps `view` at `point` (its own coordinates): the tap gesture of the
    // view or its nearest ancestor that has one fires with the finger there.
    static bool tapAt(const std::shared_ptr<View>& view, Point point);
    // Taps the item as a finger would: a row, a part of a view at its
    // point, else its view.
    static bool tapItem(const ScreenItem& item);
    static bool tapRow(TableView& table, IndexPath row);
    // Long-presses the view: its own (or its nearest ancestor's) long-press
    // gesture, else the first one inside it (the bubble of a table row).
    static bool longPress(const std::shared_ptr<View>& view);
    // Types into a field or text view (as the keyboard would); false when the view takes no text.
    static bool typeInto(const std::shared_ptr<View>& view, const std::string& text);
    // The back button of `nav`'s bar; the left bar button stands for it
    // only where there is somewhere to go back to (a pushed screen, or a
    // presented one, which it closes). False when there is none (the root
    // screen of a tab, whose left button does something else).
    static bool tapBack(NavigationController& nav);
    // A finger drags the content down past the refresh distance and lets go.
    static bool pullDown(ScrollView& scrollView);
    // A finger drags the content up past its end and lets go (load more).
    static bool pullUp(ScrollView& scrollView);
    // Presses a bar button (the screen driver's left and right buttons).
    static bool tapBarItem(BarButtonItem& item);
    // The visible scroll view that has a pull-to-refresh header (or a
    // load-more footer), the topmost one when several show; for a pull
    // down, else one that holds a view above its content (the spinner of a
    // list that pages back when pulled); null when none.
    std::shared_ptr<ScrollView> refreshableScrollView(bool loadMore = false) const;

private:
    Window* window_;
};

}  // namespace platform
