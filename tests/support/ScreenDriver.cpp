/*
 * Carries out ScreenDriver's looking, acting and reading on the given window, or else on the key
 * window at the time of each call. Finders build a fresh Inspector for each look-up. Each action
 * first asks inTheWay() whether an alert or overlay takes the touch. A blocked action fails the
 * test and stops before acting. Otherwise the action acts, then run() drains the main loop and
 * lays the window out. resetUiState() registers at the Ui order, so it runs after the shell, app
 * and messaging resets and before the platform's.
 */
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/RunLoop.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/AudioRecorder.h"
#include "platform/services/Camera.h"
#include "platform/services/CardPayment.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/Location.h"
#include "platform/services/NetworkInterfaces.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/ProximitySensor.h"
#include "platform/services/PushClient.h"
#include "platform/services/SoundPlayer.h"
#include "platform/services/SystemSound.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/MenuController.h"

using namespace platform;

namespace testsupport {

// May be null when no window is given and none is key.
Window* ScreenDriver::window() const {
    return window_ ? window_ : Application::shared().keyWindow();
}

std::vector<std::shared_ptr<View>> ScreenDriver::visibleViews() const {
    return Inspector(window()).visibleViews();
}

std::vector<std::shared_ptr<View>> ScreenDriver::findAllText(const std::string& text) const {
    return Inspector(window()).findAllText(text);
}

std::shared_ptr<View> ScreenDriver::findText(const std::string& text) const {
    return Inspector(window()).findText(text);
}

std::shared_ptr<View> ScreenDriver::findTextContaining(const std::string& part) const {
    return Inspector(window()).findTextContaining(part);
}

std::shared_ptr<View> ScreenDriver::findTag(int tag) const {
    return Inspector(window()).findTag(tag);
}

std::vector<std::shared_ptr<View>> ScreenDriver::findClass(const std::string& name) const {
    return Inspector(window()).findClass(name);
}

// With a view, asks about the overlay covering that view; without one, asks about blockers that
// take every touch. Either way it reports the blocker and the view tree.
bool ScreenDriver::inTheWay(const char* what, const View* view) const {
    auto blocker = view ? Inspector::inTheWayOf(*view) : Inspector::inTheWay();
    if (blocker) ADD_FAILURE() << what << ": " << *blocker << "\n" << dump();
    return blocker.has_value();
}

// A null view fails at once without running the loop. A tap nothing takes still runs the loop.
bool ScreenDriver::tap(const std::shared_ptr<View>& view) {
    if (!view) {
        ADD_FAILURE() << "tap: no view\n" << dump();
        return false;
    }
    if (inTheWay("tap", view.get())) return false;
    bool taken = Inspector::tap(view);
    if (!taken) ADD_FAILURE() << "tap: " << view->describe() << " takes no tap\n" << dump();
    run();
    return taken;
}

// Checks for alerts before the look-up. tap(v) then checks again for an overlay over the view it
// found.
bool ScreenDriver::tap(const std::string& text) {
    if (inTheWay("tap")) return false;
    auto v = Inspector(window()).tapTarget(text);
    if (!v) {
        ADD_FAILURE() << "tap: nothing shows \"" << text << "\"\n" << dump();
        return false;
    }
    return tap(v);
}

bool ScreenDriver::tapRow(TableView& table, IndexPath row) {
    if (inTheWay("tapRow", &table)) return false;
    bool ok = Inspector::tapRow(table, row);
    if (!ok) ADD_FAILURE() << "tapRow: row " << row.section << "/" << row.row << " not tappable\n" << dump();
    run();
    return ok;
}

bool ScreenDriver::tapRow(const std::string& text) {
    if (inTheWay("tapRow")) return false;
    // rowShowing yields the table and the row's index path together.
    if (auto found = Inspector(window()).rowShowing(text)) return tapRow(*found->first, found->second);
    ADD_FAILURE() << "tapRow: no row shows \"" << text << "\"\n" << dump();
    return false;
}

bool ScreenDriver::longPress(const std::shared_ptr<View>& view) {
    if (inTheWay("longPress", view.get())) return false;
    bool ok = Inspector::longPress(view);
    if (!ok) ADD_FAILURE() << "longPress: no long-press gesture\n" << dump();
    run();
    return ok;
}

// Reports no failure of its own when typing is refused; the caller sees false.
bool ScreenDriver::typeInto(TextField& field, const std::string& text) {
    if (inTheWay("typeInto", &field)) return false;
    bool ok = field.typeText(text);
    run();
    return ok;
}

bool ScreenDriver::typeInto(TextView& view, const std::string& text) {
    if (inTheWay("typeInto", &view)) return false;
    bool ok = view.typeText(text);
    run();
    return ok;
}

// When blocked, it neither pulls nor runs the loop.
void ScreenDriver::pullToRefresh(ScrollView& sv) {
    if (inTheWay("pullToRefresh", &sv)) return;
    Inspector::pullDown(sv);
    run();
}

void ScreenDriver::pullUp(ScrollView& sv) {
    if (inTheWay("pullUp", &sv)) return;
    Inspector::pullUp(sv);
    run();
}

// Lays the tree out first so frames are current. `top` becomes the lowest bottom edge of any
// visible navigation bar, and hidden subtrees are skipped. The 0.5 tolerance lets a bar ending at
// 64 accept a view at y 63.6 but not at 63.4.
bool ScreenDriver::seesWhole(const View& view) const {
    Window* w = window();
    if (!w) return false;
    w->layoutTree();
    double top = 0;
    std::function<void(View&)> findBar = [&](View& v) {
        if (v.hidden) return;
        if (dynamic_cast<NavigationBar*>(&v)) top = std::max(top, v.convertRect(v.bounds(), w).maxY());
        for (auto& s : v.subviews()) findBar(*s);
    };
    findBar(*w);
    const Rect r = view.convertRect(view.bounds(), w);
    return r.y() >= top - 0.5 && r.maxY() <= w->bounds().maxY() + 0.5;
}

// Falls back to the left item when the bar shows no back item.
bool ScreenDriver::tapBack(NavigationController& nav) {
    auto item = nav.navigationBar()->backItem();
    return tapBarItem(nav, item ? item : nav.navigationBar()->leftItem(), "tapBack");
}

// Checks the overlay over the navigation bar. A null item is a failure, and the loop runs in every
// case that is not blocked.
bool ScreenDriver::tapBarItem(NavigationController& nav, const std::shared_ptr<BarButtonItem>& item, const char* what) {
    if (inTheWay(what, nav.navigationBar().get())) return false;
    bool ok = item && Inspector::tapBarItem(*item);
    if (!ok) ADD_FAILURE() << what << ": no such bar button\n" << dump();
    run();
    return ok;
}

bool ScreenDriver::tapLeftBarButton(NavigationController& nav) {
    return tapBarItem(nav, nav.navigationBar()->leftItem(), "tapLeftBarButton");
}

bool ScreenDriver::tapRightBarButton(NavigationController& nav) {
    return tapBarItem(nav, nav.navigationBar()->rightItem(), "tapRightBarButton");
}

// Presses on the topmost alert only.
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

// With no window, it only drains the loop.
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
    return Inspector(window()).hud();
}

std::string ScreenDriver::hudText() const {
    return Inspector(window()).hudText();
}

std::string ScreenDriver::dump() const {
    return Inspector(window()).dump();
}

// Waits for decoding before clearing the image cache, so no decode still running ends after the
// clear.
void resetUiState() {
    Application::shared().reset();
    AlertBase::dismissAll();
    Keyboard::reset();
    View::clearAnimations();
    resetAppearance();
    UsageAnalytics::shared().reset();
    PushClient::shared().reset();
    SoundPlayer::shared().reset();
    SystemSound::shared().reset();
    AudioSession::shared().reset();
    LocalNotifications::shared().reset();
    ProximitySensor::shared().reset();
    AudioPlayer::reset();
    AudioRecorder::reset();
    Pasteboard::general().reset();
    MenuController::shared().reset();
    LocationManager::reset();
    Geocoder::reset();
    Camera::shared().reset();
    // A payment left waiting would cover the next test's screens.
    CardPayment::shared().reset();
    ImagePickerController::resetDevice();
    PhotoAlbum::shared().reset();
    ImageCache::waitForDecoding();
    ImageCache::shared().clear();
    NetworkInterfaces::reset();
}

namespace {
// Every program that drives screens resets the UI state between tests.
const ProcessReset uiReset(ProcessReset::Order::Ui, resetUiState);
}  // namespace

// Made key, so a driver built without a window finds it.
std::shared_ptr<Window> ScreenTest::makeWindow() {
    auto w = std::make_shared<Window>();
    w->makeKeyAndVisible();
    return w;
}

}  // namespace testsupport
