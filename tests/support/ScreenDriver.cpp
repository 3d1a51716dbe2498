#include "support/ScreenDriver.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/RunLoop.h"
#include "platform/services/Camera.h"
#include "platform/services/PushClient.h"
#include "platform/services/SoundPlayer.h"
#include "platform/services/UsageAnalytics.h"

using namespace platform;

namespace testsupport {

namespace {
void walk(const std::shared_ptr<View>& v, const std::function<void(const std::shared_ptr<View>&)>& fn) {
    if (v->hidden || v->alpha <= 0.01) return;
    fn(v);
    auto subs = v->subviews();
    for (auto& s : subs) walk(s, fn);
}

// The nearest view from `v` up that takes a tap: an enabled control or a view with a tap gesture.
std::shared_ptr<View> tappable(std::shared_ptr<View> v) {
    for (View* p = v.get(); p; p = p->superview()) {
        if (auto* c = dynamic_cast<Control*>(p)) return c->shared_from_this();
        for (auto& g : p->gestureRecognizers())
            if (dynamic_cast<TapGestureRecognizer*>(g.get())) return p->shared_from_this();
    }
    return nullptr;
}
}  // namespace

Window* ScreenDriver::window() const {
    return window_ ? window_ : Application::shared().keyWindow();
}

std::vector<std::shared_ptr<View>> ScreenDriver::visibleViews() const {
    std::vector<std::shared_ptr<View>> out;
    Window* w = window();
    if (!w || !w->isShown()) return out;
    w->layoutTree();
    walk(w->shared_from_this(), [&](const std::shared_ptr<View>& v) { out.push_back(v); });
    return out;
}

std::vector<std::shared_ptr<View>> ScreenDriver::findAllText(const std::string& text) const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& v : visibleViews())
        if (v->visibleText() == text) out.push_back(v);
    return out;
}

std::shared_ptr<View> ScreenDriver::findText(const std::string& text) const {
    auto all = findAllText(text);
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<View> ScreenDriver::findTextContaining(const std::string& part) const {
    for (auto& v : visibleViews())
        if (v->visibleText().find(part) != std::string::npos) return v;
    return nullptr;
}

std::shared_ptr<View> ScreenDriver::findTag(int tag) const {
    for (auto& v : visibleViews())
        if (v->tag == tag) return v;
    return nullptr;
}

std::vector<std::shared_ptr<View>> ScreenDriver::findClass(const std::string& name) const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& v : visibleViews())
        if (v->className() == name) out.push_back(v);
    return out;
}

bool ScreenDriver::tap(const std::shared_ptr<View>& view) {
    if (!view) {
        ADD_FAILURE() << "tap: no view\n" << dump();
        return false;
    }
    auto target = tappable(view);
    bool taken = false;
    if (auto c = std::dynamic_pointer_cast<Control>(target)) {
        taken = c->simulateTap();
    } else if (target) {
        for (auto& g : target->gestureRecognizers())
            if (dynamic_cast<TapGestureRecognizer*>(g.get()) && g->enabled) {
                g->fire(GestureState::Ended);
                taken = true;
                break;
            }
    }
    if (!taken) ADD_FAILURE() << "tap: " << view->describe() << " takes no tap\n" << dump();
    run();
    return taken;
}

bool ScreenDriver::tap(const std::string& text) {
    // Prefer a control showing the text; else any view showing it.
    for (auto& v : findAllText(text))
        if (std::dynamic_pointer_cast<Control>(v)) return tap(v);
    auto v = findText(text);
    if (!v) {
        ADD_FAILURE() << "tap: nothing shows \"" << text << "\"\n" << dump();
        return false;
    }
    return tap(v);
}

bool ScreenDriver::tapRow(TableView& table, IndexPath row) {
    bool ok = table.simulateTapRow(row);
    if (!ok) ADD_FAILURE() << "tapRow: row " << row.section << "/" << row.row << " not tappable\n" << dump();
    run();
    return ok;
}

bool ScreenDriver::tapRow(const std::string& text) {
    for (auto& v : findAllText(text))
        for (View* p = v.get(); p; p = p->superview())
            if (auto* cell = dynamic_cast<TableViewCell*>(p))
                if (auto* table = dynamic_cast<TableView*>(cell->superview()))
                    if (auto ip = table->indexPathForCell(*cell)) return tapRow(*table, *ip);
    ADD_FAILURE() << "tapRow: no row shows \"" << text << "\"\n" << dump();
    return false;
}

bool ScreenDriver::longPress(const std::shared_ptr<View>& view) {
    for (View* p = view.get(); p; p = p->superview())
        for (auto& g : p->gestureRecognizers())
            if (dynamic_cast<LongPressGestureRecognizer*>(g.get())) {
                g->fire(GestureState::Began);
                g->fire(GestureState::Ended);
                run();
                return true;
            }
    ADD_FAILURE() << "longPress: no long-press gesture\n" << dump();
    return false;
}

bool ScreenDriver::typeInto(TextField& field, const std::string& text) {
    bool ok = field.typeText(text);
    run();
    return ok;
}

bool ScreenDriver::typeInto(TextView& view, const std::string& text) {
    bool ok = view.typeText(text);
    run();
    return ok;
}

void ScreenDriver::pullToRefresh(ScrollView& sv) {
    sv.drag({sv.contentOffset().x, -(PullRefreshHeader::kTriggerDistance + 15)});
    run();
}

void ScreenDriver::pullUp(ScrollView& sv) {
    double end = std::max(sv.contentSize.height, sv.bounds().height()) - sv.bounds().height();
    sv.drag({sv.contentOffset().x, end + LoadMoreFooter::kTriggerDistance + 15});
    run();
}

bool ScreenDriver::tapBack(NavigationController& nav) {
    auto item = nav.navigationBar()->backItem();
    return tapBarItem(item ? item : nav.navigationBar()->leftItem(), "tapBack");
}

bool ScreenDriver::tapBarItem(const std::shared_ptr<BarButtonItem>& item, const char* what) {
    bool ok = item && item->simulateTap();
    if (!ok) ADD_FAILURE() << what << ": no such bar button\n" << dump();
    run();
    return ok;
}

bool ScreenDriver::tapLeftBarButton(NavigationController& nav) {
    return tapBarItem(nav.navigationBar()->leftItem(), "tapLeftBarButton");
}

bool ScreenDriver::tapRightBarButton(NavigationController& nav) {
    return tapBarItem(nav.navigationBar()->rightItem(), "tapRightBarButton");
}

bool ScreenDriver::pressAlertButton(int index) {
    auto a = alert();
    bool ok = a && a->pressButton(index);
    if (!ok) ADD_FAILURE() << "pressAlertButton: no alert button " << index << "\n" << dump();
    run();
    return ok;
}

bool ScreenDriver::pressAlertButton(const std::string& title) {
    auto a = alert();
    bool ok = a && a->pressButton(title);
    if (!ok) ADD_FAILURE() << "pressAlertButton: no alert button \"" << title << "\"\n" << dump();
    run();
    return ok;
}

void ScreenDriver::advance(double seconds) {
    RunLoop::main().advance(seconds);
    run();
}

void ScreenDriver::run() {
    RunLoop::main().runPending();
    if (Window* w = window()) w->layoutTree();
}

std::shared_ptr<ViewController> ScreenDriver::root() const {
    Window* w = window();
    return w ? w->rootViewController() : nullptr;
}

std::vector<std::string> ScreenDriver::stack(const NavigationController& nav) {
    std::vector<std::string> out;
    for (auto& s : nav.viewControllers()) out.push_back(s->className());
    return out;
}

std::shared_ptr<ProgressHUD> ScreenDriver::hud() const {
    std::shared_ptr<ProgressHUD> found;
    for (auto& v : visibleViews())
        if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v); h && h->isShowing()) found = h;
    return found;
}

std::string ScreenDriver::hudText() const {
    auto h = hud();
    return h ? h->visibleText() : std::string();
}

std::string ScreenDriver::dump() const {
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

void resetUiState() {
    Application::shared().reset();
    AlertBase::dismissAll();
    Keyboard::reset();
    View::clearAnimations();
    resetAppearance();
    UsageAnalytics::shared().reset();
    PushClient::shared().reset();
    SoundPlayer::shared().reset();
    Camera::shared().reset();
}

void ScreenTest::SetUp() {
    PlatformTest::SetUp();
    resetUiState();
}

void ScreenTest::TearDown() {
    resetUiState();
    PlatformTest::TearDown();
}

std::shared_ptr<Window> ScreenTest::makeWindow() {
    auto w = std::make_shared<Window>();
    w->makeKeyAndVisible();
    return w;
}

}  // namespace testsupport
