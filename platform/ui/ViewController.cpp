/*
 * Implements navigation-bar buttons, screen loading, containment and modal presentation, windows
 * and the shared application object. A screen's root view is made lazily by view(), which runs
 * loadView() and then viewDidLoad(). Presenting adds the new screen's root view on top of its
 * window; when the slide ends, the view it covers is taken out and kept in coveredView_ so
 * dismissal can put it back below. Windows register with the single Application on construction
 * and leave on destruction, and the application tracks the key window, URL schemes and launch
 * options and passes lifecycle events to its delegate.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/Json.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace platform {

// ---------------------------------------------------------------- BarButtonItem

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& t, BarButtonStyle s) {
    auto item = std::make_shared<BarButtonItem>();
    item->title = t;
    item->style = s;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> img, BarButtonStyle s) {
    auto item = std::make_shared<BarButtonItem>();
    item->image = std::move(img);
    item->style = s;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView = std::move(view);
    return item;
}

// A disabled item does nothing and returns false. A control custom view takes the tap and its
// result is returned. Otherwise the actions run with the same ~0u mask that setAction registers
// them under.
bool BarButtonItem::simulateTap() {
    if (!enabled) return false;
    if (auto* control = dynamic_cast<Control*>(customView.get())) return control->simulateTap();
    actions_.send(*this, ~0u);
    return true;
}

// ---------------------------------------------------------------- ViewController

ViewController::ViewController() = default;

// Clears the back pointers that the view, the children and the presented screen hold to this
// screen, so none is left pointing at it.
ViewController::~ViewController() {
    if (view_) view_->controller_ = nullptr;
    for (auto& c : children_) c->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    // loading_ guards re-entry: a loadView() that calls view() gets null instead of recursing.
    // viewDidLoad() runs after the flag is cleared, so it may call view() freely.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // A loadView() override that sets no view gets a plain screen-sized view, without the
        // white background the base loadView() gives.
        if (!view_) setView(std::make_shared<View>(Screen::bounds()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> v) {
    // The old view loses its link to this screen before the new one gains it.
    if (view_) view_->controller_ = nullptr;
    view_ = std::move(v);
    if (view_) view_->controller_ = this;
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->backgroundColor = Color::whiteColor();
    setView(v);
}

// A will-call sets the direction and is dropped if appearing_ already points that way. A did-call
// only runs when it matches that direction. For example, viewDidDisappear is skipped while
// appearing_ is still true.
void ViewController::appearanceTransition(bool appearing, bool will) {
    if (will) {
        if (appearing == appearing_) return;  // already on its way there
        appearing_ = appearing;
        appearing ? viewWillAppear(false) : viewWillDisappear(false);
    } else {
        if (appearing != appearing_) return;
        appearing ? viewDidAppear(false) : viewDidDisappear(false);
    }
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    // A null child, or one already here, is a no-op. A child of another screen is first removed
    // there.
    if (!child || child->parent_ == this) return;
    child->removeFromParentViewController();
    child->parent_ = this;
    children_.push_back(child);
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    // The parent's children_ may hold the last owner of this screen, so `keep` holds it alive
    // until the method returns.
    auto keep = shared_from_this();
    auto& sibs = parent_->children_;
    std::erase_if(sibs, [&](auto& c) { return c.get() == this; });
    parent_ = nullptr;
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    return nullptr;
}

bool ViewController::pushNext(const std::shared_ptr<ViewController>& next, bool animated) {
    auto* nav = navigationController();
    // The push happens only when this screen is the stack's top. The result checks that `next`
    // really ended on top.
    if (!nav || !next || !nav->isTop(*this)) return false;
    nav->pushViewController(next, animated);
    return nav->topViewController() == next;
}

namespace {
// Walks this screen and its parents, looking only at loaded views so none is loaded just to ask.
// The first one in a window wins.
Window* windowOf(ViewController* screen) {
    for (ViewController* s = screen; s; s = s->parentViewController())
        if (s->isViewLoaded())
            if (auto* w = s->view()->window()) return w;
    return nullptr;
}
}  // namespace

void ViewController::presentViewController(const std::shared_ptr<ViewController>& screen, bool animated,
                                           std::function<void()> completion) {
    platform::assertMainThread("ViewController::presentViewController");
    // Refused when `screen` is null, when this screen already presents one, or when `screen` is
    // already presented elsewhere.
    if (!screen || presented_ || screen->presenting_) return;  // one presentation at a time
    // A screen in no window presents nothing and stays free to present later.
    Window* w = windowOf(this);
    if (!w) return;
    presented_ = screen;
    screen->presenting_ = this;
    // The window's topmost subview before the new view goes on, which is the view the presented
    // screen will cover.
    std::shared_ptr<View> covered = w->subviews().empty() ? nullptr : w->subviews().back();
    auto v = screen->view();
    v->setFrame(w->bounds());
    w->addSubview(v);
    // Held weakly: if the presented screen is gone when the slide ends, the covered view stays in
    // place and only the completion runs.
    std::weak_ptr<ViewController> weak = screen;
    auto end = [weak, covered, completion](bool) {
        auto s = weak.lock();
        // A screen dismissed before its slide ended leaves what it covered in place.
        if (s && s->presenting_ && !s->dismissing_ && covered && covered->superview()) {
            s->coveredView_ = covered;
            covered->removeFromSuperview();
        }
        if (completion) completion();
    };
    // Unanimated, `end` runs at once, so the covered view leaves before this call returns.
    if (animated)
        View::transition(v, kTransitionDuration, "present", nullptr, end);
    else
        end(true);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    platform::assertMainThread("ViewController::dismissViewController");
    // A screen inside a presented stack is part of the stack's presentation.
    ViewController* presenter = presented_ ? this : presenting_;
    for (ViewController* p = parent_; !presenter && p; p = p->parent_) presenter = p->presenting_;
    // When there is nothing to dismiss, the completion still runs, at once.
    if (!presenter) {
        if (completion) completion();
        return;
    }
    auto p = presenter->presented_;
    // A presentation stacked on top is dismissed first, without animation.
    if (p->presented_) p->dismissViewController(false);  // what it presents goes too
    // Keeps the presenter alive until the slide's end clears its link.
    auto presenterKeep = presenter->shared_from_this();
    // The covered view returns below the presented view before the slide, so it shows underneath
    // as it slides away.
    if (p->isViewLoaded() && p->view_->superview() && p->coveredView_)
        p->view_->superview()->insertSubviewBelow(p->coveredView_, p->view_.get());
    p->coveredView_.reset();
    // Tells a present slide that is still pending not to take the covered view out.
    p->dismissing_ = true;
    auto end = [p, presenterKeep, completion](bool) {
        p->dismissing_ = false;
        if (p->view_) p->view_->removeFromSuperview();
        // The presenter's link is cleared only if it still points at this presentation.
        if (presenterKeep->presented_ == p) presenterKeep->presented_.reset();
        p->presenting_ = nullptr;
        if (completion) completion();
    };
    if (animated && p->view_)
        View::transition(p->view_, kTransitionDuration, "dismiss", nullptr, end);
    else
        end(true);
}

// ---------------------------------------------------------------- Window and Application

Window::Window(Rect frame) : View(frame) {
    // Each window joins the application's list as it is built, so sendMemoryWarning reaches its
    // root screen.
    Application::shared().windows_.push_back(this);
}
Window::Window() : Window(Screen::bounds()) {}

Window::~Window() {
    auto& app = Application::shared();
    std::erase(app.windows_, this);
    // A destroyed key window leaves the application with no key window.
    if (app.key_ == this) app.key_ = nullptr;
}

void Window::setRootViewController(std::shared_ptr<ViewController> screen) {
    platform::assertMainThread("Window::setRootViewController");
    // Setting the same screen again does nothing. The old root view is removed only if it is still
    // directly in this window.
    if (root_ == screen) return;
    auto old = root_;
    root_ = screen;
    if (old && old->view_ && old->view_->superview() == this) old->view_->removeFromSuperview();
    if (screen) {
        auto v = screen->view();
        v->setFrame(bounds());
        addSubview(v);
    }
}

void Window::layoutSubviews() {
    // Keeps the root screen's view filling the window's bounds.
    if (root_ && root_->view_ && root_->view_->superview() == this) root_->view_->setFrame(bounds());
}

void Window::makeKeyAndVisible() {
    platform::assertMainThread("Window::makeKeyAndVisible");
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() {
    Application::shared().key_ = this;
}
bool Window::isKeyWindow() const {
    return Application::shared().key_ == this;
}

void Window::setHidden(bool h) {
    platform::assertMainThread("Window::setHidden");
    hidden = h;
    bool was = shown_;
    shown_ = !h;
    // Visibility is propagated only on a real change, so hiding an already hidden window tells no
    // screen anything.
    if (was != shown_) View::visibilityChanged(*this, shown_);
}

Application& Application::shared() {
    // Never destroyed: windows and delegates held elsewhere may outlive the
    // process's static destructors.
    static Application* app = new Application();
    return *app;
}

namespace {
// "tel:123" gives "tel"; a string without a colon gives "".
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}
}  // namespace

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) return false;
    opened_.push_back(url);
    return true;
}

// No scheme means false. The latest setting for a scheme wins, because the scan runs from the end;
// a scheme never set can be opened. For example, setting "tel" to false and then true gives true.
bool Application::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    for (auto it = schemes_.rbegin(); it != schemes_.rend(); ++it)
        if (it->first == scheme) return it->second;
    return true;
}

void Application::setCanOpenScheme(const std::string& scheme, bool can) {
    // Appends instead of replacing, which is why canOpenURL scans from the end.
    schemes_.push_back({scheme, can});
}

void Application::registerForRemoteNotifications(unsigned types) {
    notificationTypes_ = types;
    ++registrations_;
}

const Json& Application::launchOptions() const {
    // Before launch, or after reset, callers get this empty object.
    static const Json empty = Json::object();
    return launchOptions_ ? *launchOptions_ : empty;
}

bool Application::launch(std::shared_ptr<ApplicationDelegate> d) {
    return launch(std::move(d), Json::object());
}

bool Application::launch(std::shared_ptr<ApplicationDelegate> d, const Json& options) {
    delegate = std::move(d);
    launchOptions_ = std::make_shared<Json>(options);
    // With no delegate, the launch counts as successful. The state is Active before
    // didBecomeActive is called.
    bool ok = delegate ? delegate->didFinishLaunching(*this, *launchOptions_) : true;
    state = ApplicationState::Active;
    if (delegate) delegate->didBecomeActive(*this);
    return ok;
}

void Application::deliverDeviceToken(const std::string& token) {
    if (delegate) delegate->didRegisterForRemoteNotifications(*this, token);
}

void Application::deliverRegistrationFailure(const std::string& error) {
    if (delegate) delegate->didFailToRegisterForRemoteNotifications(*this, error);
}

void Application::deliverRemoteNotification(const Json& payload, std::function<void()> completion) {
    if (delegate) delegate->didReceiveRemoteNotification(*this, payload, std::move(completion));
}

void Application::enterBackground() {
    // Order: willResignActive, then the state change, then didEnterBackground, then the
    // notification.
    if (delegate) delegate->willResignActive(*this);
    state = ApplicationState::Background;
    if (delegate) delegate->didEnterBackground(*this);
    NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (delegate) delegate->willEnterForeground(*this);
    // Observers hear the notification while the state is still Background.
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    state = ApplicationState::Active;
    if (delegate) delegate->didBecomeActive(*this);
}

void Application::terminate() {
    if (delegate) delegate->willTerminate(*this);
}

void Application::sendMemoryWarning() {
    // Recurses through itself by reference. Children are copied first so a handler that changes
    // containment cannot break the loop.
    std::function<void(ViewController&)> warn = [&](ViewController& s) {
        s.didReceiveMemoryWarning();
        auto children = s.childViewControllers();
        for (auto& c : children) warn(*c);
        if (auto p = s.presentedViewController()) warn(*p);
    };
    for (Window* w : windows_)
        if (auto root = w->rootViewController()) warn(*root);
}

// Windows stay registered; only the key window link and the application's own settings return to
// their defaults.
void Application::reset() {
    delegate.reset();
    applicationIconBadgeNumber = 0;
    statusBarStyle = StatusBarStyle::Default;
    statusBarHidden = false;
    idleTimerDisabled = false;
    launchOptions_.reset();
    state = ApplicationState::Inactive;
    opened_.clear();
    schemes_.clear();
    notificationTypes_ = 0;
    registrations_ = 0;
    key_ = nullptr;
}

}  // namespace platform
