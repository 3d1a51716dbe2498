#include "platform/ui/Inspector.h"

#include <algorithm>
#include <functional>

namespace platform {

namespace {

bool shows(const View& v) {
    return !v.hidden && v.alpha > 0.01;
}

void walk(const std::shared_ptr<View>& v, const std::function<void(const std::shared_ptr<View>&)>& fn) {
    if (!shows(*v)) return;
    fn(v);
    auto subs = v->subviews();
    for (auto& s : subs) walk(s, fn);
}

bool hasTapGesture(const View& v) {
    for (auto& g : v.gestureRecognizers())
        if (dynamic_cast<TapGestureRecognizer*>(g.get())) return true;
    return false;
}

// The texts of `v`'s visible subtree, joined with " | ".
std::string joinedTexts(const std::shared_ptr<View>& v) {
    std::string out;
    walk(v, [&](const std::shared_ptr<View>& d) {
        if (dynamic_cast<ProgressHUD*>(d.get())) return;
        std::string t = d->visibleText();
        if (t.empty()) return;
        if (!out.empty()) out += " | ";
        out += t;
    });
    return out;
}

std::string imageText(const View& v) {
    if (auto* b = dynamic_cast<const Button*>(&v))
        if (auto img = b->currentImage()) return "(" + img->name() + ")";
    return "(" + v.className() + ")";
}

}  // namespace

// ---------------------------------------------------------------- ScreenDescription

const ScreenItem* ScreenDescription::item(int n) const {
    for (auto& i : items)
        if (i.number == n) return &i;
    return nullptr;
}

std::string ScreenDescription::render() const {
    std::string out;
    if (!title.empty()) out += "== " + title + " ==\n";
    for (auto& i : items) {
        std::string num = "[" + std::to_string(i.number) + "] ";
        switch (i.kind) {
            case ScreenItem::Kind::Label:
                out += "    " + i.text + "\n";
                break;
            case ScreenItem::Kind::Button:
                out += num + "<" + i.text + ">" + (i.enabled ? "" : " (disabled)") + "\n";
                break;
            case ScreenItem::Kind::Field:
                out += num + "field: " + i.text + "\n";
                break;
            case ScreenItem::Kind::Row:
                out += num + "row: " + i.text + "\n";
                break;
        }
    }
    if (overlayShowing) out += "(overlay) " + (overlay.empty() ? std::string("…") : overlay) + "\n";
    for (auto& a : alerts) {
        std::string head = a->title;
        if (auto* av = dynamic_cast<AlertView*>(a.get()); av && !av->message.empty())
            head += head.empty() ? av->message : " / " + av->message;
        out += "(alert) " + head + "\n";
        for (int b = 0; b < a->numberOfButtons(); ++b)
            out += "    alert " + std::to_string(b + 1) + ": " + a->buttonTitleAtIndex(b) + "\n";
    }
    return out;
}

// ---------------------------------------------------------------- Inspector

Window* Inspector::window() const {
    return window_ ? window_ : Application::shared().keyWindow();
}

std::vector<std::shared_ptr<View>> Inspector::visibleViews() const {
    std::vector<std::shared_ptr<View>> out;
    Window* w = window();
    if (!w || !w->isShown()) return out;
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

std::optional<std::pair<std::shared_ptr<TableView>, IndexPath>> Inspector::rowShowing(const std::string& text) const {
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
    for (auto& v : visibleViews())
        if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v); h && h->isShowing()) found = h;
    return found;
}

std::string Inspector::hudText() const {
    auto h = hud();
    return h ? h->visibleText() : std::string();
}

ScreenDescription Inspector::describeScreen() const {
    ScreenDescription d;
    d.alerts = AlertBase::showing();
    Window* w = window();
    if (!w || !w->isShown()) return d;
    w->layoutTree();
    int number = 0;
    auto add = [&](ScreenItem::Kind kind, std::string text, const std::shared_ptr<View>& v) {
        ScreenItem item;
        item.kind = kind;
        item.text = std::move(text);
        item.view = v;
        if (kind != ScreenItem::Kind::Label) item.number = ++number;
        d.items.push_back(std::move(item));
        return &d.items.back();
    };
    std::function<void(const std::shared_ptr<View>&, bool)> visit = [&](const std::shared_ptr<View>& v, bool inCell) {
        if (!shows(*v)) return;
        if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v)) {
            if (h->isShowing()) {
                d.overlayShowing = true;
                d.overlay = h->visibleText();
            }
            return;
        }
        if (auto* bar = dynamic_cast<NavigationBar*>(v.get())) {
            d.title = bar->title();
            for (auto& s : v->subviews())
                if (!dynamic_cast<Label*>(s.get())) visit(s, inCell);
            return;
        }
        if (auto field = std::dynamic_pointer_cast<TextField>(v)) {
            add(ScreenItem::Kind::Field, field->text.empty() ? "(" + field->placeholder + ")" : field->visibleText(), v)
                ->enabled = field->enabled;
            return;
        }
        if (auto tv = std::dynamic_pointer_cast<TextView>(v)) {
            add(ScreenItem::Kind::Field, tv->text.empty() ? "(text)" : tv->text, v);
            return;
        }
        if (auto control = std::dynamic_pointer_cast<Control>(v)) {
            std::string text = control->visibleText();
            if (text.empty()) text = joinedTexts(v);
            add(ScreenItem::Kind::Button, text.empty() ? imageText(*v) : text, v)->enabled = control->enabled;
            return;
        }
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(v)) {
            auto* table = dynamic_cast<TableView*>(cell->superview());
            auto ip = table ? table->indexPathForCell(*cell) : std::nullopt;
            if (ip) {
                std::string text = joinedTexts(v);
                auto* item = add(ScreenItem::Kind::Row, text.empty() ? "(" + v->className() + ")" : text, v);
                item->table = std::static_pointer_cast<TableView>(table->shared_from_this());
                item->row = *ip;
            }
            for (auto& s : v->subviews()) visit(s, true);
            return;
        }
        if (auto table = std::dynamic_pointer_cast<TableView>(v)) {
            // Rows read top to bottom, whatever order the cells were added in.
            auto subs = v->subviews();
            std::stable_sort(subs.begin(), subs.end(), [&](const auto& a, const auto& b) {
                auto* ca = dynamic_cast<TableViewCell*>(a.get());
                auto* cb = dynamic_cast<TableViewCell*>(b.get());
                auto ia = ca ? table->indexPathForCell(*ca) : std::nullopt;
                auto ib = cb ? table->indexPathForCell(*cb) : std::nullopt;
                return ia && ib ? *ia < *ib : (!ia && ib);
            });
            for (auto& s : subs) visit(s, inCell);
            return;
        }
        if (hasTapGesture(*v) && !inCell) {
            std::string text = joinedTexts(v);
            add(ScreenItem::Kind::Button, text.empty() ? "(" + v->className() + ")" : text, v);
            return;
        }
        std::string text = v->visibleText();
        if (!text.empty() && !inCell) add(ScreenItem::Kind::Label, text, v);
        for (auto& s : v->subviews()) visit(s, inCell);
    };
    visit(w->shared_from_this(), false);
    return d;
}

std::string Inspector::dump() const {
    std::string out;
    Window* w = window();
    if (!w) return "(no key window)\n";
    std::function<void(const View&, int)> line = [&](const View& v, int depth) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + v.describe() + "\n";
        for (auto& s : v.subviews()) line(*s, depth + 1);
    };
    line(*w, 0);
    for (auto& a : AlertBase::showing()) out += "  " + a->describe() + "\n";
    return out;
}

std::shared_ptr<View> Inspector::tappable(const std::shared_ptr<View>& v) {
    for (View* p = v.get(); p; p = p->superview()) {
        if (auto* c = dynamic_cast<Control*>(p)) return c->shared_from_this();
        if (hasTapGesture(*p)) return p->shared_from_this();
    }
    return nullptr;
}

bool Inspector::tap(const std::shared_ptr<View>& view) {
    if (!view) return false;
    auto target = tappable(view);
    if (auto c = std::dynamic_pointer_cast<Control>(target)) return c->simulateTap();
    if (!target) return false;
    for (auto& g : target->gestureRecognizers())
        if (dynamic_cast<TapGestureRecognizer*>(g.get()) && g->enabled) {
            g->fire(GestureState::Ended);
            return true;
        }
    return false;
}

bool Inspector::tapRow(TableView& table, IndexPath row) {
    return table.simulateTapRow(row);
}

bool Inspector::longPress(const std::shared_ptr<View>& view) {
    for (View* p = view.get(); p; p = p->superview())
        for (auto& g : p->gestureRecognizers())
            if (dynamic_cast<LongPressGestureRecognizer*>(g.get())) {
                g->fire(GestureState::Began);
                g->fire(GestureState::Ended);
                return true;
            }
    return false;
}

bool Inspector::typeInto(const std::shared_ptr<View>& view, const std::string& text) {
    if (auto f = std::dynamic_pointer_cast<TextField>(view)) return f->typeText(text);
    if (auto t = std::dynamic_pointer_cast<TextView>(view)) return t->typeText(text);
    return false;
}

bool Inspector::tapBack(NavigationController& nav) {
    auto item = nav.navigationBar()->backItem();
    if (!item) item = nav.navigationBar()->leftItem();
    return item && item->simulateTap();
}

}  // namespace platform
