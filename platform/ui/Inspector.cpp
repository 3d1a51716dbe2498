/*
 * Reads and drives a window's view tree headlessly, using a chosen window or else the key window.
 * visibleViews lays the tree out and walks the views that show, and the find helpers search their
 * texts, tags and class names. describeScreen turns the tree, the showing alerts, the menu,
 * overlays and waiting prompts into numbered ScreenItems, which ScreenDescription::render prints
 * through printable's escaping. The tap, tapItem, longPress, typeInto, pull and bar helpers act by
 * firing controls and gesture recognisers. Each of these first asks inTheWay or inTheWayOf whether
 * an alert, a covering prompt, a sliding navigation or an overlay blocks the view, and refuses
 * when one does.
 */
#include "platform/ui/Inspector.h"

#include <algorithm>
#include <functional>

#include "platform/HtmlText.h"
#include "platform/ui/MenuController.h"

namespace platform {

namespace {

// Only the view's own flags are read; an alpha of 0.01 or less counts as hidden.
bool shows(const View& v) {
    return !v.hidden && v.alpha > 0.01;
}

// Pre-order, parents before children; a view that does not show cuts off its whole subtree.
void walk(const std::shared_ptr<View>& v, const std::function<void(const std::shared_ptr<View>&)>& fn) {
    if (!shows(*v)) return;
    fn(v);
    // A copy of the list, so a callback that changes the subviews does not disturb the loop.
    auto subs = v->subviews();
    for (auto& s : subs) walk(s, fn);
}

// Any tap recogniser counts, enabled or not.
bool hasTapGesture(const View& v) {
    for (auto& g : v.gestureRecognizers())
        if (dynamic_cast<TapGestureRecognizer*>(g.get())) return true;
    return false;
}

// The texts of `v`'s visible subtree, joined with " | ". A control that reads
// as text (a button's title) is read once: the label inside it that shows
// that title is part of it.
std::string joinedTexts(const std::shared_ptr<View>& v) {
    std::string out;
    std::function<void(const std::shared_ptr<View>&)> read = [&](const std::shared_ptr<View>& d) {
        if (!shows(*d)) return;
        // An overlay's text is left out; describeScreen reports the overlay on its own.
        std::string t = dynamic_cast<ProgressHUD*>(d.get()) ? std::string() : d->visibleText();
        if (!t.empty()) {
            if (!out.empty()) out += " | ";
            out += t;
            // Once a control has given text, its subtree is skipped: a button titled "OK" holding
            // a label "OK" yields "OK", not "OK | OK".
            if (dynamic_cast<Control*>(d.get())) return;
        }
        auto subs = d->subviews();
        for (auto& s : subs) read(s);
    };
    read(v);
    return out;
}

// Whether a view clips what it holds (scroll views always do, as on the phone).
bool clips(const View& v) {
    return v.clipsToBounds || dynamic_cast<const ScrollView*>(&v);
}

// The picture a control or view shows: its own, else the first one inside.
std::shared_ptr<Image> pictureOf(const View& v) {
    // For a button, its image comes before its background image.
    if (auto* b = dynamic_cast<const Button*>(&v)) {
        if (auto img = b->currentImage()) return img;
        if (auto img = b->currentBackgroundImage()) return img;
    }
    // (A picture as thin as a line is a separator, not a picture.)
    if (auto* iv = dynamic_cast<const ImageView*>(&v))
        if (auto img = iv->currentImage(); img && iv->frame().width() >= 2 && iv->frame().height() >= 2) return img;
    // Depth-first in subview order; the first showing picture found wins.
    for (auto& s : v.subviews())
        if (shows(*s))
            if (auto img = pictureOf(*s)) return img;
    return nullptr;
}

// The accessibility labels of the views inside `v` that show in the window:
// a view cut off by a clipping ancestor (a pager's neighbouring page) is
// left out.
std::string labelsShown(const View& v) {
    std::string out;
    std::function<void(const View&, Rect)> read = [&](const View& d, Rect clip) {
        if (!shows(d)) return;
        // The view's place in window coordinates (converted to nullptr), with its frame's size.
        Rect r(d.convertPoint({d.bounds().x(), d.bounds().y()}, nullptr), d.frame().size);
        // A label counts only when its rectangle's centre lies inside the clip. `v` itself is
        // skipped because readableLabel checks its own label first.
        if (&d != &v && !d.accessibilityLabel.empty() && clip.contains(r.center()))
            out += (out.empty() ? "" : " | ") + d.accessibilityLabel;
        // A clipping view narrows the clip to the overlap with its own rectangle. When there is no
        // overlap, nothing below it can show and its subtree is dropped.
        if (clips(d)) {
            double x0 = std::max(clip.x(), r.x()), y0 = std::max(clip.y(), r.y());
            double x1 = std::min(clip.maxX(), r.maxX()), y1 = std::min(clip.maxY(), r.maxY());
            if (x1 <= x0 || y1 <= y0) return;
            clip = Rect(x0, y0, x1 - x0, y1 - y0);
        }
        for (auto& s : d.subviews()) read(*s, clip);
    };
    // An unbounded start, so only clipping views inside `v` cut anything off.
    read(v, Rect(-1e9, -1e9, 2e9, 2e9));
    return out;
}

// Whether a control shows nothing a reader could name and a tap on it does
// nothing (an empty slot of a grid): it is no item.
bool blank(const View& v, const std::string& label) {
    auto* c = dynamic_cast<const Control*>(&v);
    // "(button)" is readableLabel's last fallback, so the control is blank only when it has no
    // name, no TouchUpInside action and no tap recogniser.
    return c && label == "(button)" && c->actionCount(TouchUpInside) == 0 && !hasTapGesture(v);
}

// A button whose only picture is its background (an empty bar button).
bool isBackgroundOnly(const View& v) {
    auto* b = dynamic_cast<const Button*>(&v);
    return b && !b->currentImage() && b->currentBackgroundImage();
}

// A button that looks different when selected works as an on/off switch.
std::string stateOf(const View& v) {
    // A switch gives "on" or "off". A button gives them only when its selected and normal states
    // differ in title, image or background. Anything else gives an empty string.
    if (auto* sw = dynamic_cast<const Switch*>(&v)) return sw->isOn() ? "on" : "off";
    // (A state without a value of its own answers with the normal one.)
    if (auto* b = dynamic_cast<const Button*>(&v))
        if (b->titleForState(StateSelected) != b->titleForState(StateNormal) ||
            b->imageForState(StateSelected) != b->imageForState(StateNormal) ||
            b->backgroundImageForState(StateSelected) != b->backgroundImageForState(StateNormal))
            return b->isSelected() ? "on" : "off";
    return {};
}

}  // namespace

// ---------------------------------------------------------------- ScreenDescription

const ScreenItem* ScreenDescription::item(int n) const {
    // The first item carrying that number, or null when there is none.
    for (auto& i : items)
        if (i.number == n) return &i;
    return nullptr;
}

std::string ScreenDescription::printable(std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto byte = [&](unsigned char c) {
        switch (c) {
            case '\n':
                out += "\\n";
                return;
            case '\r':
                out += "\\r";
                return;
            case '\t':
                out += "\\t";
                return;
            default:
                // Any other byte becomes \x with two lowercase hex digits, for example 0x07
                // becomes \x07.
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // ASCII controls below 0x20 and DEL are escaped; the rest of ASCII is copied.
            if (c < 0x20 || c == 0x7f)
                byte(c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One UTF-8 sequence, shortest form only; anything else is a byte of its own.
        std::size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        // Leads above F4 would otherwise fall into the three-byte case above.
        if (c > 0xf4) n = 0;
        // The payload bits of the lead byte: 5, 4 or 3 of them.
        char32_t cp = n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        // A sequence cut short by the end of the text is invalid.
        bool valid = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; valid && k < n; ++k) {
            auto t = static_cast<unsigned char>(text[i + k]);
            // Each continuation byte must be 10xxxxxx; the loop stops at the first one that is
            // not.
            valid = (t & 0xc0) == 0x80;
            cp = (cp << 6) | (t & 0x3f);
        }
        // This rejects overlong three-byte forms, the surrogates D800 to DFFF, and four-byte
        // values outside 10000 to 10FFFF.
        if (valid)
            valid = (n != 3 || (cp >= 0x800 && (cp < 0xd800 || cp > 0xdfff))) &&
                    (n != 4 || (cp >= 0x10000 && cp <= 0x10ffff));
        // Only the lead byte is escaped and `i` moves by one, so the bytes after it are examined
        // again on their own. "\xe2" followed by "A" prints as \xe2A.
        if (!valid) {
            byte(c);
            ++i;
            continue;
        }
        // C1 controls (a terminal may take U+009B as an escape), the line and
        // paragraph separators and the direction embeddings, overrides and
        // isolates (they reorder what follows them on the line).
        bool control = (cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202a && cp <= 0x202e) ||
                       (cp >= 0x2066 && cp <= 0x2069);
        if (control) {
            out += "\\u";
            // Four hex digits are enough, since no escaped code point is above 2069.
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
        } else {
            // A valid sequence is copied byte for byte.
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string ScreenDescription::renderItem(const ScreenItem& i) {
    // Items other than labels print their number; labels print only an indent.
    std::string num = "[" + std::to_string(i.number) + "] ";
    const std::string text = printable(i.text);
    switch (i.kind) {
        case ScreenItem::Kind::Label:
            return "    " + text;
        case ScreenItem::Kind::Button:
            return num + "<" + text + ">" + (i.state.empty() ? "" : " (" + printable(i.state) + ")") +
                   (i.enabled ? "" : " (disabled)");
        case ScreenItem::Kind::Field:
            return num + "field: " + text + (i.enabled ? "" : " (disabled)");
        case ScreenItem::Kind::Row:
            return num + "row: " + text;
        case ScreenItem::Kind::Link:
            // A link without text shows its address instead.
            return num + "link: " + (i.text.empty() ? printable(i.url) : text);
        case ScreenItem::Kind::Prompt:
            // Shows the question of the prompt's answerable when it has one, then its text in
            // brackets when there is any.
            return num + "(waiting) " + (i.answerable ? printable(i.answerable->question()) : std::string()) +
                   (i.text.empty() ? "" : " [" + text + "]");
    }
    return {};
}

std::string ScreenDescription::render() const {
    std::string out;
    // The navigation title, when found, heads the description.
    if (!title.empty()) out += "== " + printable(title) + " ==\n";
    for (auto& i : items) {
        out += renderItem(i);
        out += '\n';
    }
    // A showing overlay without text still prints, as "…".
    if (overlayShowing) out += "(overlay) " + (overlay.empty() ? std::string("…") : printable(overlay)) + "\n";
    if (!menu.empty()) {
        out += "(menu)\n";
        for (std::size_t m = 0; m < menu.size(); ++m)
            out += "    menu " + std::to_string(m + 1) + ": " + printable(menu[m]) + "\n";
    }
    for (auto& a : alerts) {
        // An action sheet and an alert differ only in their heading. A message follows the title
        // after " / ", or stands alone when there is no title.
        bool sheet = dynamic_cast<ActionSheet*>(a.get()) != nullptr;
        std::string head = a->title;
        if (auto* av = dynamic_cast<AlertView*>(a.get()); av && !av->message.empty())
            head += head.empty() ? av->message : " / " + av->message;
        out += std::string(sheet ? "(action sheet)" : "(alert)") + (head.empty() ? "" : " " + printable(head)) + "\n";
        // Buttons are numbered from 1, in the same "alert N" form that inTheWay reports.
        for (int b = 0; b < a->numberOfButtons(); ++b)
            out += "    alert " + std::to_string(b + 1) + ": " + printable(a->buttonTitleAtIndex(b)) + "\n";
    }
    return out;
}

// ---------------------------------------------------------------- Inspector

Window* Inspector::window() const {
    // The key window is looked up on every call, so an inspector without a fixed window follows
    // key-window changes.
    return window_ ? window_ : Application::shared().keyWindow();
}

std::vector<Window*> Inspector::windowsAbove() const {
    std::vector<Window*> out;
    Window* w = window();
    // Windows above are gathered only when following the key window; with a fixed window, or no
    // window at all, the list is empty.
    if (window_ || !w) return out;
    for (Window* other : Application::shared().windows())
        if (other != w && other->isShown() && other->windowLevel > w->windowLevel) out.push_back(other);
    // Lowest level first, so higher windows are read later; equal levels keep the Application's
    // order.
    std::stable_sort(out.begin(), out.end(), [](Window* a, Window* b) { return a->windowLevel < b->windowLevel; });
    return out;
}

std::vector<std::shared_ptr<View>> Inspector::visibleViews() const {
    std::vector<std::shared_ptr<View>> out;
    Window* w = window();
    if (!w || !w->isShown()) return out;
    // Layout first, so frames and hidden flags are current before the walk.
    w->layoutTree();
    walk(w->shared_from_this(), [&](const std::shared_ptr<View>& v) { out.push_back(v); });
    return out;
}

std::vector<std::shared_ptr<View>> Inspector::findAllText(const std::string& text) const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& v : visibleViews())
        if (v->visibleText() == text) out.push_back(v);
    return out;
}

std::shared_ptr<View> Inspector::findText(const std::string& text) const {
    auto all = findAllText(text);
    // The first match in walk order, parents before children.
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<View> Inspector::findTextContaining(const std::string& part) const {
    for (auto& v : visibleViews())
        if (v->visibleText().find(part) != std::string::npos) return v;
    return nullptr;
}

std::shared_ptr<View> Inspector::findTag(int tag) const {
    for (auto& v : visibleViews())
        if (v->tag == tag) return v;
    return nullptr;
}

std::vector<std::shared_ptr<View>> Inspector::findClass(const std::string& name) const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& v : visibleViews())
        if (v->className() == name) out.push_back(v);
    return out;
}

std::shared_ptr<View> Inspector::tapTarget(const std::string& text) const {
    // A control showing the text, else a view showing it inside something
    // that takes taps (a label on a button), else any view showing it.
    auto all = findAllText(text);
    for (auto& v : all)
        if (std::dynamic_pointer_cast<Control>(v)) return v;
    for (auto& v : all)
        if (tappable(v)) return v;
    return all.empty() ? nullptr : all.front();
}

bool Inspector::selectSegment(const std::string& text) const {
    // Blocked screens refuse at once. Only the first segmented control with a segment of that
    // title is tried; if it is blocked or its select fails, the answer is false without looking
    // further.
    if (inTheWay()) return false;
    for (auto& v : visibleViews()) {
        auto segments = std::dynamic_pointer_cast<SegmentedControl>(v);
        if (!segments) continue;
        for (int i = 0; i < segments->numberOfSegments(); ++i)
            if (segments->titleForSegment(i) == text) return !inTheWayOf(*segments) && segments->simulateSelect(i);
    }
    return false;
}

std::optional<std::pair<std::shared_ptr<TableView>, IndexPath>> Inspector::rowShowing(const std::string& text) const {
    // From each view showing the text, climbs to the nearest cell whose superview is a table that
    // knows the cell's index path; the first match wins.
    for (auto& v : findAllText(text))
        for (View* p = v.get(); p; p = p->superview())
            if (auto* cell = dynamic_cast<TableViewCell*>(p))
                if (auto* table = dynamic_cast<TableView*>(cell->superview()))
                    if (auto ip = table->indexPathForCell(*cell))
                        return std::make_pair(std::static_pointer_cast<TableView>(table->shared_from_this()), *ip);
    return std::nullopt;
}

std::shared_ptr<NavigationController> Inspector::topNavigationController() const {
    std::shared_ptr<NavigationController> found;
    // The last bar in walk order wins. The break leaves only the climb for that bar, so later bars
    // are still examined.
    for (auto& v : visibleViews())
        if (auto* bar = dynamic_cast<NavigationBar*>(v.get()))
            for (View* p = bar->superview(); p; p = p->superview())
                if (auto* nav = dynamic_cast<NavigationController*>(p->viewController())) {
                    found = std::static_pointer_cast<NavigationController>(nav->shared_from_this());
                    break;
                }
    return found;
}

std::shared_ptr<ProgressHUD> Inspector::hud() const {
    std::shared_ptr<ProgressHUD> found;
    // Keeps the last showing overlay in walk order, the one drawn on top.
    for (auto& v : visibleViews())
        if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v); h && h->isShowing()) found = h;
    return found;
}

std::string Inspector::hudText() const {
    auto h = hud();
    return h ? h->visibleText() : std::string();
}

std::string Inspector::readableLabel(const View& v) const {
    // The fallbacks in order: the accessibility label; "page 2 of 5" for page control page index 1
    // of 5; "switch"; labels shown inside; a picture name that imageLabel maps; texts covered;
    // then "(picture)" or "(button)".
    if (!v.accessibilityLabel.empty()) return v.accessibilityLabel;
    if (auto* pc = dynamic_cast<const PageControl*>(&v))
        return "page " + std::to_string(pc->currentPage + 1) + " of " + std::to_string(pc->numberOfPages);
    if (dynamic_cast<const Switch*>(&v)) return "switch";
    // The labels inside that show (a picture banner's title).
    std::string inner = labelsShown(v);
    if (!inner.empty()) return inner;
    // A picture the front end can name (a file name never reaches the reader).
    auto img = pictureOf(v);
    if (img && imageLabel) {
        std::string label = imageLabel(img->name());
        if (!label.empty()) return label;
    }
    // A see-through control laid over texts (a header that opens details)
    // reads as the texts it covers.
    if (View* parent = v.superview()) {
        std::string covered;
        for (auto& s : parent->subviews()) {
            // A sibling counts when it shows and the centre of its transformed frame lies inside
            // this view's transformed frame.
            if (s.get() == &v || !shows(*s) || !v.transformedFrame().contains(s->transformedFrame().center())) continue;
            std::string t = s->visibleText();
            if (!t.empty()) covered += (covered.empty() ? "" : " | ") + t;
        }
        if (!covered.empty()) return covered;
    }
    // A background-only button falls through to "(button)", which lets blank() drop an empty bar
    // button.
    if (img && !isBackgroundOnly(v)) return "(picture)";
    return "(button)";
}

std::shared_ptr<ViewController> Inspector::topScreen() const {
    // The screen of the last view drawn that belongs to one (a presented
    // screen covers the window; a stack shows its top screen).
    std::shared_ptr<ViewController> top;
    // The last owned view in walk order decides. Navigation controllers are skipped so that the
    // screen inside the stack is chosen.
    for (auto& v : visibleViews())
        if (auto* c = v->viewController(); c && !dynamic_cast<NavigationController*>(c)) top = c->shared_from_this();
    Window* w = window();
    // With no owned view, the root controller is used. The presentation chain is then followed to
    // its end.
    if (!top && w) top = w->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

Answerable* Inspector::coveringPrompt() {
    // The first waiting answerable that covers the screen, in Answerable::waiting order.
    for (auto* a : Answerable::waiting())
        if (a->coversTheScreen()) return a;
    return nullptr;
}

std::optional<std::string> Inspector::inTheWay() {
    // Checked in order: alert, covering prompt, sliding navigation. The message lists buttons as,
    // for example, "alert 1: OK, alert 2: Cancel".
    if (auto alert = AlertBase::topmost()) {
        std::string what = dynamic_cast<ActionSheet*>(alert.get()) ? "an action sheet" : "an alert";
        std::string buttons;
        for (int b = 0; b < alert->numberOfButtons(); ++b)
            buttons += (b ? ", alert " : "alert ") + std::to_string(b + 1) + ": " + alert->buttonTitleAtIndex(b);
        return what + " is showing: " + (buttons.empty() ? std::string("it has no button") : buttons);
    }
    if (auto* prompt = coveringPrompt()) return "waiting for an answer: " + prompt->question() + " (answer or cancel)";
    if (auto slide = slideInTheWay()) return slide;
    return std::nullopt;
}

std::optional<std::string> Inspector::slideInTheWay() {
    // Only the first sliding stack in a shown window is reported; the return ends the loop.
    for (auto& nav : NavigationController::sliding()) {
        // A stack out of sight (another tab's, a window not shown) holds nothing.
        Window* w = nav->isViewLoaded() ? nav->view()->window() : nullptr;
        if (!w || !w->isShown()) continue;
        bool in = true;
        auto screen = nav->slidingScreen(&in);
        // The navigation item's title, else the screen's title, else no name.
        std::string name = screen ? screen->navigationItem().title : std::string();
        if (name.empty() && screen) name = screen->title;
        return std::string("a screen is sliding ") + (in ? "in" : "out") + (name.empty() ? "" : ": " + name) +
               " (wait for it to end)";
    }
    return std::nullopt;
}

std::shared_ptr<ProgressHUD> Inspector::overlayOver(const View& view) {
    // Up from the view: an overlay above it or above one of its ancestors,
    // among that one's siblings, holds it.
    for (const View* a = &view; View* parent = a->superview(); a = parent) {
        const auto& subs = parent->subviews();
        auto at = std::find_if(subs.begin(), subs.end(), [&](const auto& s) { return s.get() == a; });
        // A view not found in its parent's list just moves the climb up a level.
        if (at == subs.end()) continue;
        for (auto it = std::next(at); it != subs.end(); ++it)
            if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it); hud && hud->isShowing() && shows(*hud))
                return hud;
    }
    return nullptr;
}

std::optional<std::string> Inspector::inTheWayOf(const View& view) {
    // Screen-wide blocks come before an overlay over this particular view.
    if (auto modal = inTheWay()) return modal;
    if (auto hud = overlayOver(view)) {
        const std::string text = hud->visibleText();
        return "the overlay is showing: " + (text.empty() ? std::string("…") : text) + " (wait for it to go)";
    }
    return std::nullopt;
}

bool Inspector::transitionRunning() {
    // Only unfinished push, pop, present and dismiss animations count.
    for (auto& a : View::animations())
        if (!a.finished && (a.name == "push" || a.name == "pop" || a.name == "present" || a.name == "dismiss"))
            return true;
    return false;
}

ScreenDescription Inspector::describeScreen() const {
    ScreenDescription d;
    d.alerts = AlertBase::showing();
    d.menu = MenuController::shared().visibleTitles();
    Window* w = window();
    if (!w || !w->isShown()) return d;
    w->layoutTree();
    int number = 0;
    // The row whose cell is being read (its items carry its table and place).
    std::shared_ptr<TableView> rowTable;
    IndexPath rowPlace;
    // Labels get no number, and every other kind takes the next one from 1. Items read inside a
    // row, other than the Row item itself, carry that row's table and place.
    auto add = [&](ScreenItem::Kind kind, std::string text, const std::shared_ptr<View>& v) {
        ScreenItem item;
        item.kind = kind;
        item.text = std::move(text);
        item.view = v;
        if (kind != ScreenItem::Kind::Label) item.number = ++number;
        if (kind != ScreenItem::Kind::Label && kind != ScreenItem::Kind::Row && rowTable) {
            item.table = rowTable;
            item.row = rowPlace;
        }
        d.items.push_back(std::move(item));
        // The pointer is used at once by each caller, before the next push_back could move the
        // items.
        return &d.items.back();
    };
    auto addPrompt = [&](Answerable* a, const std::shared_ptr<View>& v, std::string text) {
        add(ScreenItem::Kind::Prompt, std::move(text), v)->answerable = a;
    };
    // `clip`: the part of the window not cut off by a clipping ancestor.
    Window* current = w;
    // `inCell` is true below a table cell. `clip` is in the coordinates of `current`, the window
    // being read.
    std::function<void(const std::shared_ptr<View>&, bool, Rect)> visit = [&](const std::shared_ptr<View>& v,
                                                                              bool inCell, Rect clip) {
        if (!shows(*v)) return;
        Rect r = v->convertRect(v->bounds(), current);  // through every transform
        // An empty rectangle is on screen when its origin lies in the clip, edges included. Any
        // other rectangle must overlap the clip: with clip 0,0,320,480, a view at x 320 is off
        // screen.
        bool onScreen = r.width() <= 0 || r.height() <= 0
                            ? r.x() >= clip.x() && r.x() <= clip.maxX() && r.y() >= clip.y() && r.y() <= clip.maxY()
                            : r.x() < clip.maxX() && r.maxX() > clip.x() && r.y() < clip.maxY() && r.maxY() > clip.y();
        Rect inner = clip;
        // A clipping view narrows the clip, minus a scroll view's bar insets. A scroll view at y
        // 0, height 480, with a top inset of 64 leaves y 64 to 480.
        if (clips(*v)) {
            // What a scroll view holds under a translucent bar is covered by the bar.
            EdgeInsets covered;
            if (auto* sv = dynamic_cast<ScrollView*>(v.get())) covered = sv->barInsets();
            double x0 = std::max(clip.x(), r.x()), y0 = std::max(clip.y(), r.y() + covered.top);
            double x1 = std::min(clip.maxX(), r.maxX()), y1 = std::min(clip.maxY(), r.maxY() - covered.bottom);
            inner = Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
            if (inner.width() <= 0 || inner.height() <= 0) return;  // nothing inside can show
        }
        auto children = [&](bool cell) {
            for (auto& s : v->subviews()) visit(s, cell, inner);
        };
        // A view owned by an Answerable screen adds an empty prompt. It is dropped later if
        // something is in the way and it does not cover the screen.
        if (auto* screen = v->viewController())
            if (auto* a = dynamic_cast<Answerable*>(screen)) addPrompt(a, v, {});
        // An overlay's subtree never becomes items; only its text is kept, and only while it is
        // showing.
        if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v)) {
            if (h->isShowing()) {
                d.overlayShowing = true;
                d.overlay = h->visibleText();
            }
            return;
        }
        // Labels in the bar supply the title only when the bar has none. Other subviews, such as
        // bar buttons, are read as usual.
        if (auto* bar = dynamic_cast<NavigationBar*>(v.get())) {
            // The title, or the text of a title view that stands for it.
            d.title = bar->title();
            for (auto& s : v->subviews()) {
                if (!dynamic_cast<Label*>(s.get())) {
                    visit(s, inCell, inner);
                } else if (d.title.empty() && shows(*s)) {
                    d.title = s->visibleText();
                }
            }
            return;
        }
        // Page lines become labels. Each link goes right after the line it ends on, links beyond
        // the last line go at the end, and a loading page adds a note.
        if (auto web = std::dynamic_pointer_cast<WebView>(v)) {
            const HtmlText& page = web->pageText();
            // Room for the page's items at once (a page may hold many).
            const std::size_t needed = d.items.size() + page.lines.size() + page.links.size() + 1;
            // Growing to at least double avoids repeated reallocation on a page with many lines.
            if (needed > d.items.capacity()) d.items.reserve(std::max(needed, 2 * d.items.capacity()));
            std::size_t link = 0;
            for (std::size_t line = 0; line < page.lines.size(); ++line) {
                add(ScreenItem::Kind::Label, page.lines[line], v);
                // Each link right after the line it ends on.
                for (; link < page.links.size() && page.links[link].line <= line; ++link)
                    add(ScreenItem::Kind::Link, page.links[link].text, v)->url = page.links[link].url;
            }
            for (; link < page.links.size(); ++link)
                add(ScreenItem::Kind::Link, page.links[link].text, v)->url = page.links[link].url;
            if (web->isLoading()) add(ScreenItem::Kind::Label, "(loading " + web->currentURL() + ")", v);
            return;
        }
        // A view off screen adds nothing itself, but its children are still visited, since they
        // may reach into the clip. Cells are handled below.
        if (!onScreen && !dynamic_cast<TableViewCell*>(v.get())) {
            children(inCell);
            return;
        }
        if (auto* a = dynamic_cast<Answerable*>(v.get())) {
            addPrompt(a, v, v->visibleText());
            return;
        }
        if (auto field = std::dynamic_pointer_cast<TextField>(v)) {
            // An empty field shows its placeholder in parentheses: placeholder "Name" gives
            // "(Name)".
            add(ScreenItem::Kind::Field, field->text.empty() ? "(" + field->placeholder + ")" : field->visibleText(), v)
                ->enabled = field->enabled;
            return;
        }
        if (auto tv = std::dynamic_pointer_cast<TextView>(v)) {
            // An empty text view shows its accessibility label in parentheses, or "(empty)" when
            // it has none.
            std::string empty = tv->accessibilityLabel.empty() ? "(empty)" : "(" + tv->accessibilityLabel + ")";
            add(ScreenItem::Kind::Field, tv->text.empty() ? empty : tv->text, v);
            return;
        }
        // A control's text is its own visible text, else the texts inside it, else its readable
        // label. Its subtree is not visited, so its inner labels never become separate items.
        if (auto control = std::dynamic_pointer_cast<Control>(v)) {
            std::string text = control->visibleText();
            if (text.empty()) text = joinedTexts(v);
            if (text.empty()) text = readableLabel(*v);
            if (blank(*v, text)) return;
            auto* item = add(ScreenItem::Kind::Button, text, v);
            item->enabled = control->enabled;
            item->state = stateOf(*v);
            // imageState is asked only when stateOf found no on or off.
            if (auto img = pictureOf(*v); item->state.empty() && img && imageState)
                item->state = imageState(img->name());
            return;
        }
        // A cell off screen is dropped with its subtree. A cell gives a Row only when its table
        // knows its index path and some text names it; "(button)" means it shows nothing.
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(v)) {
            if (!onScreen) return;
            auto* table = dynamic_cast<TableView*>(cell->superview());
            auto ip = table ? table->indexPathForCell(*cell) : std::nullopt;
            std::string text = ip ? joinedTexts(v) : std::string();
            if (ip && text.empty()) text = readableLabel(*v);
            // A row that shows nothing at all (a gap between sections) is no item.
            if (ip && text != "(button)") {
                auto* item = add(ScreenItem::Kind::Row, text, v);
                item->table = std::static_pointer_cast<TableView>(table->shared_from_this());
                item->row = *ip;
            }
            // The enclosing row is saved and restored around the children, so a nested row does
            // not leak its table into siblings read later.
            auto outerTable = rowTable;
            auto outerPlace = rowPlace;
            rowTable = ip ? std::static_pointer_cast<TableView>(table->shared_from_this()) : nullptr;
            rowPlace = ip ? *ip : IndexPath{};
            children(true);
            rowTable = outerTable;
            rowPlace = outerPlace;
            return;
        }
        if (auto table = std::dynamic_pointer_cast<TableView>(v)) {
            // Rows read top to bottom, whatever order the cells were added in.
            auto subs = v->subviews();
            // Cells with index paths are ordered by index path, and views without one sort before
            // those with one. The stable sort keeps ties in subview order.
            std::stable_sort(subs.begin(), subs.end(), [&](const auto& a, const auto& b) {
                auto* ca = dynamic_cast<TableViewCell*>(a.get());
                auto* cb = dynamic_cast<TableViewCell*>(b.get());
                auto ia = ca ? table->indexPathForCell(*ca) : std::nullopt;
                auto ib = cb ? table->indexPathForCell(*cb) : std::nullopt;
                return ia && ib ? *ia < *ib : (!ia && ib);
            });
            for (auto& s : subs) visit(s, inCell, inner);
            return;
        }
        // A text's links and numbers, each an item that taps it there.
        if (onScreen)
            for (auto& part : v->tappableParts()) add(ScreenItem::Kind::Button, part.text, v)->at = part.at;
        // Inside a row only what names itself for readers is an item of its own.
        if (hasTapGesture(*v) && (!inCell || !v->accessibilityLabel.empty())) {
            // Tappable parts of the text, such as links and numbers, carry their point for tapAt.
            // A view with a tap recogniser inside a row becomes its own item only when it has an
            // accessibility label, so other taps stay with the row.
            std::string text = joinedTexts(v);
            add(ScreenItem::Kind::Button, text.empty() ? readableLabel(*v) : text, v);
            return;
        }
        std::string text = v->visibleText();
        // Texts inside a cell are not labels, since the Row item already joins them.
        if (!text.empty() && !inCell) add(ScreenItem::Kind::Label, text, v);
        children(inCell);
    };
    // The main window is read first, then each window above in level order; `current` changes so
    // rectangles convert into that window.
    visit(w->shared_from_this(), false, w->bounds());
    for (Window* above : windowsAbove()) {
        above->layoutTree();
        current = above;
        visit(above->shared_from_this(), false, above->bounds());
    }
    // Every waiting answerable is also added as a prompt with no view and no text.
    for (auto* a : Answerable::waiting()) addPrompt(a, nullptr, {});
    // Beneath an alert, or a stand-in covering the screen, nothing takes a
    // touch: what it shows reads as texts (a dimmed screen still reads), and
    // only the covering stand-in is an item.
    if (inTheWay()) {
        // With an alert showing, no prompt counts as covering. Empty prompts other than the
        // covering one are removed, everything else becomes an unnumbered label, and the covering
        // prompt is renumbered from 1.
        Answerable* covering = d.alerts.empty() ? coveringPrompt() : nullptr;
        std::erase_if(d.items, [&](const ScreenItem& item) {
            return item.kind == ScreenItem::Kind::Prompt && item.answerable != covering && item.text.empty();
        });
        number = 0;
        for (auto& item : d.items) {
            if (item.kind == ScreenItem::Kind::Prompt && item.answerable == covering) {
                item.number = ++number;
                continue;
            }
            item.kind = ScreenItem::Kind::Label;
            item.number = 0;
            item.table = nullptr;
            item.at.reset();
        }
    } else if (d.overlayShowing) {
        // Beneath a showing overlay the same, for what it holds: the rest
        // (the navigation bar) keeps its items.
        number = 0;
        // Labels are skipped. An item whose view lies under a showing overlay becomes a label, the
        // rest are numbered again in order, and items without a view stay numbered.
        for (auto& item : d.items) {
            if (item.kind == ScreenItem::Kind::Label) continue;
            if (item.view && overlayOver(*item.view)) {
                item.kind = ScreenItem::Kind::Label;
                item.number = 0;
                item.table = nullptr;
                item.at.reset();
            } else {
                item.number = ++number;
            }
        }
    }
    return d;
}

// Lists every view, hidden ones too, indented two spaces per level, without a layout pass. Alerts
// are appended at one level deep.
std::string Inspector::dump() const {
    std::string out;
    Window* w = window();
    if (!w) return "(no key window)\n";
    std::function<void(const View&, int)> line = [&](const View& v, int depth) {
        out +=
            std::string(static_cast<std::size_t>(depth) * 2, ' ') + ScreenDescription::printable(v.describe()) + "\n";
        for (auto& s : v.subviews()) line(*s, depth + 1);
    };
    line(*w, 0);
    for (auto& a : AlertBase::showing()) out += "  " + ScreenDescription::printable(a->describe()) + "\n";
    return out;
}

std::shared_ptr<View> Inspector::tappable(const std::shared_ptr<View>& v) {
    // The view itself or its nearest ancestor that is a control or has a tap recogniser. At each
    // level, the control check comes first.
    for (View* p = v.get(); p; p = p->superview()) {
        if (auto* c = dynamic_cast<Control*>(p)) return c->shared_from_this();
        if (hasTapGesture(*p)) return p->shared_from_this();
    }
    return nullptr;
}

bool Inspector::tap(const std::shared_ptr<View>& view) {
    if (!view || inTheWayOf(*view)) return false;
    // A tap on a text input starts editing it, as the finger would.
    // (Its delegate may refuse, opening a picker instead: the tap was still taken.)
    if (auto f = std::dynamic_pointer_cast<TextField>(view)) {
        // A field that refuses the tap stays unfocused and the tap counts as failed.
        if (!f->simulateTap()) return false;
        f->becomeFirstResponder();
        return true;
    }
    if (auto t = std::dynamic_pointer_cast<TextView>(view)) {
        // A text view takes focus only when it accepts interaction.
        if (!t->userInteractionEnabled) return false;
        t->becomeFirstResponder();
        return true;
    }
    auto target = tappable(view);
    // A tap on a switch flips it, as a finger does.
    if (auto sw = std::dynamic_pointer_cast<Switch>(target)) return sw->simulateToggle();
    // A switch has already been toggled above; any other control gets a simulated tap.
    if (auto c = std::dynamic_pointer_cast<Control>(target)) return c->simulateTap();
    if (!target) return false;
    // Only the first enabled tap recogniser fires, with Ended, as one finger lift.
    for (auto& g : target->gestureRecognizers())
        if (dynamic_cast<TapGestureRecognizer*>(g.get()) && g->enabled) {
            g->fire(GestureState::Ended);
            return true;
        }
    return false;
}

bool Inspector::tapAt(const std::shared_ptr<View>& view, Point point) {
    if (!view || inTheWayOf(*view)) return false;
    auto target = tappable(view);
    if (!target) return false;
    for (auto& g : target->gestureRecognizers())
        if (dynamic_cast<TapGestureRecognizer*>(g.get()) && g->enabled) {
            // The point, given in `view`'s coordinates, is converted into the target's coordinates
            // before firing.
            g->locationInView = view->convertPoint(point, target.get());
            g->fire(GestureState::Ended);
            return true;
        }
    return false;
}

bool Inspector::tapItem(const ScreenItem& item) {
    // A row goes through its table, a part with a point through tapAt, and everything else through
    // tap.
    if (item.kind == ScreenItem::Kind::Row) return item.table && tapRow(*item.table, item.row);
    if (item.at) return tapAt(item.view, *item.at);
    return tap(item.view);
}

bool Inspector::tapRow(TableView& table, IndexPath row) {
    return !inTheWayOf(table) && table.simulateTapRow(row);
}

bool Inspector::longPress(const std::shared_ptr<View>& view) {
    auto press = [](View& v) {
        for (auto& g : v.gestureRecognizers())
            if (dynamic_cast<LongPressGestureRecognizer*>(g.get())) {
                // Began then Ended, as a press held and released.
                g->fire(GestureState::Began);
                g->fire(GestureState::Ended);
                return true;
            }
        return false;
    };
    if (!view || inTheWayOf(*view)) return false;
    // The view and its ancestors are tried first, then its descendants depth-first, skipping
    // hidden subviews.
    for (View* p = view.get(); p; p = p->superview())
        if (press(*p)) return true;
    std::function<bool(View&)> inside = [&](View& v) {
        for (auto& s : v.subviews())
            if (!s->hidden && (press(*s) || inside(*s))) return true;
        return false;
    };
    return inside(*view);
}

bool Inspector::typeInto(const std::shared_ptr<View>& view, const std::string& text) {
    if (!view || inTheWayOf(*view)) return false;
    if (auto f = std::dynamic_pointer_cast<TextField>(view)) return f->typeText(text);
    if (auto t = std::dynamic_pointer_cast<TextView>(view)) return t->typeText(text);
    return false;
}

bool Inspector::tapBack(NavigationController& nav) {
    if (inTheWayOf(*nav.navigationBar())) return false;
    if (auto item = nav.navigationBar()->backItem()) return item->simulateTap();
    // Without a back item, the left item counts as a way back only when the stack is deeper than
    // one, or this controller or a parent was presented.
    bool somewhere = nav.viewControllers().size() > 1;
    for (ViewController* c = &nav; c && !somewhere; c = c->parentViewController())
        somewhere = c->presentingViewController() != nullptr;
    auto item = somewhere ? nav.navigationBar()->leftItem() : nullptr;
    return item && item->simulateTap();
}

bool Inspector::pullDown(ScrollView& sv) {
    if (inTheWayOf(sv)) return false;
    // Drags past the top inset and the trigger distance, plus 15 points. A top inset of 64 and a
    // trigger distance D give y = -(79 + D).
    sv.drag({sv.contentOffset().x, -(sv.barInsets().top + PullRefreshHeader::kTriggerDistance + 15)});
    return true;
}

bool Inspector::pullUp(ScrollView& sv) {
    if (inTheWayOf(sv)) return false;
    // The furthest offset; content shorter than the view gives 0.
    double end = std::max(sv.contentSize.height, sv.bounds().height()) - sv.bounds().height();
    sv.drag({sv.contentOffset().x, end + LoadMoreFooter::kTriggerDistance + 15});
    return true;
}

bool Inspector::tapBarItem(BarButtonItem& item) {
    if (item.customView ? inTheWayOf(*item.customView).has_value() : inTheWay().has_value()) return false;
    return item.simulateTap();
}

std::shared_ptr<ScrollView> Inspector::refreshableScrollView(bool loadMore) const {
    std::shared_ptr<ScrollView> found;
    for (auto& v : visibleViews()) {
        bool match = loadMore ? dynamic_cast<LoadMoreFooter*>(v.get()) != nullptr
                              : dynamic_cast<PullRefreshHeader*>(v.get()) != nullptr;
        if (!match) continue;
        // The nearest enclosing scroll view of each header or footer; the last one in walk order
        // wins.
        for (View* p = v->superview(); p; p = p->superview())
            if (auto* sv = dynamic_cast<ScrollView*>(p)) {
                found = std::static_pointer_cast<ScrollView>(sv->shared_from_this());
                break;
            }
    }
    if (found || loadMore) return found;
    for (auto& v : visibleViews()) {
        auto sv = std::dynamic_pointer_cast<ScrollView>(v);
        if (!sv) continue;
        // With no header, a scroll view holding a subview of positive height that lies wholly
        // above the content (maxY at or below 0) counts; the last such view wins.
        for (auto& s : sv->subviews())
            if (s->frame().height() > 0 && s->frame().maxY() <= 0) found = sv;
    }
    return found;
}

}  // namespace platform
