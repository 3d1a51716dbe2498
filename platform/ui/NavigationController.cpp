/*
 * Drives a stack of screens under a navigation bar, plus shared bar appearance defaults that
 * resetAppearance restores. The bar reads its title, buttons and back button from its owner's top
 * screen and rebuilds its subviews on every layout. Push, pop, pop-to and setViewControllers first
 * finish any running transition, then update stack_ and child links, and hand the incoming and
 * leaving screens to show. show loads and inserts the incoming view, tells the delegate and
 * leaving screens, and builds an end step that removes the leaving views. That step runs at once,
 * or when an animated transition completes; while one runs, the stack is listed in slidingStacks.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/MainThread.h"
#include "platform/Screen.h"
#include "platform/ui/ScrollView.h"

namespace platform {

// A function-local static shared by every bar; bar-level properties override it.
NavigationBarAppearance& navigationBarAppearance() {
    static NavigationBarAppearance a;
    return a;
}

BarButtonAppearance& barButtonAppearance() {
    static BarButtonAppearance a;
    return a;
}

void resetAppearance() {
    navigationBarAppearance() = {};
    barButtonAppearance() = {};
}

// ---------------------------------------------------------------- NavigationBar

std::shared_ptr<Image> NavigationBar::effectiveBackgroundImage() const {
    return backgroundImage ? backgroundImage : navigationBarAppearance().backgroundImage;
}

TextAttributes NavigationBar::effectiveTitleTextAttributes() const {
    return titleTextAttributes ? *titleTextAttributes : navigationBarAppearance().titleTextAttributes;
}

// Unless set explicitly, a bar is translucent exactly when it has no background image.
bool NavigationBar::isTranslucent() const {
    return translucent.value_or(effectiveBackgroundImage() == nullptr);
}

std::string NavigationBar::title() const {
    auto top = owner_ ? owner_->topViewController() : nullptr;
    if (!top) return {};
    // The navigation item's title wins; the screen's own title is the fallback. The result is
    // empty without an owner or a top screen.
    return top->navigationItem().title.empty() ? top->title : top->navigationItem().title;
}

std::shared_ptr<BarButtonItem> NavigationBar::leftItem() const {
    auto top = owner_ ? owner_->topViewController() : nullptr;
    if (!top) return nullptr;
    auto& item = top->navigationItem();
    // A single item wins over the list, and only the first entry of the list is shown.
    if (item.leftBarButtonItem) return item.leftBarButtonItem;
    return item.leftBarButtonItems.empty() ? nullptr : item.leftBarButtonItems.front();
}

std::shared_ptr<BarButtonItem> NavigationBar::rightItem() const {
    auto top = owner_ ? owner_->topViewController() : nullptr;
    if (!top) return nullptr;
    auto& item = top->navigationItem();
    if (item.rightBarButtonItem) return item.rightBarButtonItem;
    return item.rightBarButtonItems.empty() ? nullptr : item.rightBarButtonItems.front();
}

bool NavigationBar::showsBackButton() const {
    // A back button needs at least two screens, no left item, and a top screen that does not hide
    // it.
    if (!owner_ || owner_->viewControllers().size() < 2 || leftItem()) return false;
    return !owner_->topViewController()->navigationItem().hidesBackButton;
}

std::shared_ptr<BarButtonItem> NavigationBar::backItem() const {
    if (!showsBackButton()) return nullptr;
    auto& stack = owner_->viewControllers();
    auto& below = stack[stack.size() - 2];
    // The title comes from the screen below: its back item's title, else its own title, else
    // "Back". For example, a screen below titled "Chats" gives "Chats".
    std::string t =
        below->navigationItem().backBarButtonItem ? below->navigationItem().backBarButtonItem->title : below->title;
    auto item = backItem_;
    // One item is cached in backItem_ so each layout reuses it; its action holds the stack weakly,
    // since the stack owns this bar.
    if (!item) {
        item = std::make_shared<BarButtonItem>();
        std::weak_ptr<ViewController> nav = owner_->weak_from_this();
        item->setAction([nav](BarButtonItem&) {
            if (auto n = std::static_pointer_cast<NavigationController>(nav.lock())) n->popViewController(true);
        });
        const_cast<NavigationBar*>(this)->backItem_ = item;
    }
    item->title = t.empty() ? "Back" : t;
    return item;
}

namespace {
// A button standing for a titled or image bar item; a tap runs the item.
std::shared_ptr<View> itemView(const std::shared_ptr<BarButtonItem>& item) {
    // A custom view is returned as it is, without the item's enabled state or tap action.
    if (item->customView) return item->customView;
    auto b = std::make_shared<Button>();
    b->setTitle(item->title);
    if (item->image) b->setImage(item->image);
    if (auto bg = barButtonAppearance().backgroundImages.find(StateNormal);
        bg != barButtonAppearance().backgroundImages.end())
        b->setBackgroundImage(bg->second);
    b->enabled = item->enabled;
    // The button holds its item weakly, so a rebuilt bar does not keep old items alive.
    std::weak_ptr<BarButtonItem> weak = item;
    b->addAction(
        [weak](Control&) {
            if (auto i = weak.lock()) i->simulateTap();
        },
        TouchUpInside);
    b->sizeToFit();
    return b;
}
}  // namespace

void NavigationBar::layoutSubviews() {
    auto subs = subviews();
    // Every layout starts from an empty bar and re-adds the title and the item views.
    for (auto& s : subs) s->removeFromSuperview();
    double w = frame().width(), h = frame().height();
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->textAlignment = TextAlignment::Center;
    }
    auto attrs = effectiveTitleTextAttributes();
    titleLabel_->font = attrs.font.value_or(Font::boldSystem(17));
    titleLabel_->textColor = attrs.color.value_or(Color::black());
    titleLabel_->text = title();
    auto top = owner_ ? owner_->topViewController() : nullptr;
    if (top && top->navigationItem().titleView) {
        auto tv = top->navigationItem().titleView;
        Rect f = tv->frame();
        tv->setFrame(Rect((w - f.width()) / 2, (h - f.height()) / 2, f.width(), f.height()));
        addSubview(tv);
    } else {
        // The label takes the middle half: with w = 320, it is placed at x 80 with width 160.
        titleLabel_->setFrame(Rect(w / 4, 0, w / 2, h));
        addSubview(titleLabel_);
    }
    // A left item takes the place of the back button; backItem also returns null whenever a left
    // item exists.
    auto left = leftItem() ? leftItem() : backItem();
    if (left) {
        auto v = itemView(left);
        Rect f = v->frame();
        v->setFrame(Rect(8, (h - f.height()) / 2, f.width(), f.height()));
        addSubview(v);
    }
    if (auto right = rightItem()) {
        auto v = itemView(right);
        Rect f = v->frame();
        // The right item sits 8 points in from the right edge and is centred vertically.
        v->setFrame(Rect(w - 8 - f.width(), (h - f.height()) / 2, f.width(), f.height()));
        addSubview(v);
    }
}

// ---------------------------------------------------------------- NavigationController

namespace {
// The stacks whose animated transition runs (each removes itself when it
// ends or goes).
std::vector<NavigationController*>& slidingStacks() {
    // Holds raw pointers, so the destructor and finishTransition both erase their own entry;
    // sliding() skips stacks that cannot be locked.
    static std::vector<NavigationController*> stacks;
    return stacks;
}

// The part of `screen`'s view that `bar` covers goes to its scroll view (the
// root view, else its first subview) as bar insets.
void adjustScrollInsets(ViewController& screen, const NavigationBar& bar, const View& stackView) {
    auto root = screen.view();
    auto scroll = std::dynamic_pointer_cast<ScrollView>(root);
    if (!scroll && !root->subviews().empty()) scroll = std::dynamic_pointer_cast<ScrollView>(root->subviews().front());
    if (!scroll) return;
    EdgeInsets insets;
    // The inset is the bar's overlap with the scroll view: a bar at y 20, 44 high, has maxY 64, so
    // a scroll view starting at 0 gets 64. A hidden or opaque bar gives zero insets, which clears
    // insets set earlier.
    if (screen.automaticallyAdjustsScrollViewInsets && !bar.hidden && bar.isTranslucent()) {
        // The scroll view's top is converted into stack-view coordinates so that it compares with
        // the bar frame.
        double top = scroll->convertRect(scroll->bounds(), &stackView).y();
        insets.top = std::max(0.0, bar.frame().maxY() - top);
    }
    scroll->setBarInsets(insets);
}

// The stack's root view: keeps the bar across the top and the top screen's
// view in the content area when the stack is resized.
class NavigationView : public View {
public:
    NavigationView(Rect frame, NavigationController* owner) : View(frame), owner_(owner) {}
    void layoutSubviews() override {
        if (!owner_) return;
        auto bar = owner_->navigationBar();
        // The bar keeps its own y (below the status bar) and only tracks the stack's width.
        bar->setFrame(Rect(0, bar->frame().y(), frame().width(), NavigationBar::kHeight));
        bar->setNeedsLayout();
        if (auto top = owner_->topViewController();
            top && top->isViewLoaded() && top->view()->superview() == this && !owner_->inTransition()) {
            double y = (!bar->hidden && !bar->isTranslucent()) ? bar->frame().maxY() : 0;
            top->view()->setFrame(Rect(0, y, frame().width(), frame().height() - y));
            adjustScrollInsets(*top, *bar, *this);
        }
    }
    // A raw back-pointer; the controller's destructor nulls it, since the view can outlive the
    // controller.
    NavigationController* owner_;
};
}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    // The bar starts just below the status bar and is as wide as the screen; owner_ is a raw
    // back-pointer that the destructor clears.
    bar_ = std::make_shared<NavigationBar>(
        Rect(0, Screen::kStatusBarHeight, Screen::bounds().width(), NavigationBar::kHeight));
    bar_->owner_ = this;
    // The root is only recorded here; its view is inserted by viewDidLoad once the stack's view
    // exists.
    if (root) {
        stack_.push_back(root);
        addChildViewController(root);
    }
}

NavigationController::~NavigationController() {
    // The stack leaves the registry and clears the back-pointers held by the bar and view, since
    // either may outlive it.
    std::erase(slidingStacks(), this);
    bar_->owner_ = nullptr;
    if (isViewLoaded())
        if (auto* nv = dynamic_cast<NavigationView*>(view().get())) nv->owner_ = nullptr;
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    return bar_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

void NavigationController::loadView() {
    setView(std::make_shared<NavigationView>(Screen::bounds(), this));
    // The bar is added first, so every screen view is inserted below it.
    view()->addSubview(bar_);
}

void NavigationController::viewDidLoad() {
    // The root appears unanimated, with no screen leaving.
    if (auto top = topViewController()) show(top, {}, true, false);
}

Rect NavigationController::contentFrame() {
    Rect b = view()->bounds();
    // With an opaque, visible bar at y 20, 44 high, content starts at y 64 and is 64 points
    // shorter than the view.
    double y = (!bar_->hidden && !bar_->isTranslucent()) ? bar_->frame().maxY() : 0;
    return Rect(0, y, b.width(), b.height() - y);
}

void NavigationController::finishTransition() {
    if (!transition_) return;
    auto t = transition_;
    // State is cleared before the end step runs, so a push or pop started from the delegate's
    // callback finds no transition and cannot run the step twice; the local copy keeps the step
    // alive while it runs.
    transition_.reset();
    slidingScreen_.reset();
    std::erase(slidingStacks(), this);
    (*t)();
}

std::shared_ptr<ViewController> NavigationController::slidingScreen(bool* in) const {
    if (!transition_) return nullptr;
    // Tells the caller whether the screen slides in (push) or out (pop).
    if (in) *in = slidingIn_;
    return slidingScreen_.lock();
}

std::vector<std::shared_ptr<NavigationController>> NavigationController::sliding() {
    std::vector<std::shared_ptr<NavigationController>> out;
    for (auto* nav : slidingStacks())
        if (auto held = nav->weak_from_this().lock())
            out.push_back(std::static_pointer_cast<NavigationController>(held));
    return out;
}

bool NavigationController::isTop(const ViewController& screen) const {
    auto top = topViewController();
    // A child nested inside the top screen counts as top too.
    for (const ViewController* s = &screen; s; s = s->parentViewController())
        if (s == top.get()) return true;
    return false;
}

void NavigationController::show(const std::shared_ptr<ViewController>& incoming,
                                std::vector<std::shared_ptr<ViewController>> leaving, bool push, bool animated) {
    // Without a view nothing is shown; the stack is already updated, and viewDidLoad shows the top
    // later.
    if (!isViewLoaded()) return;
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    // The incoming screen is loaded before the delegate hears of it, so that
    // what the delegate sets on it (a bar button) is not undone by its load.
    auto v = incoming->view();
    if (auto d = delegate.lock()) d->navigationControllerWillShow(*this, incoming, animated);
    // The leaving screen hears that it will disappear before the incoming
    // one hears that it will appear (a chat marks itself read as it leaves,
    // and the list under it counts what is unread as it comes back); its
    // view stays until the transition ends.
    for (auto& l : leaving)
        if (l->isViewLoaded() && l->view()->superview() == view().get()) View::willLeaveWindow(*l->view());
    v->setFrame(contentFrame());
    // A pushed screen goes just below the bar, above all others. A popped-to screen goes below the
    // leaving view, so the leaving view stays visible until it is removed.
    if (push || leaving.empty() || !leaving.back()->isViewLoaded())
        view()->insertSubviewBelow(v, bar_.get());
    else
        view()->insertSubviewBelow(v, leaving.back()->view().get());
    adjustScrollInsets(*incoming, *bar_, *view());
    bar_->setNeedsLayout();
    std::weak_ptr<NavigationController> weak = self;
    auto end = std::make_shared<std::function<void()>>([weak, incoming, leaving, animated] {
        auto nav = weak.lock();
        if (!nav) return;
        // A leaving screen that is the top again is not removed. The captured screens stay alive
        // until this step runs.
        for (auto& l : leaving)
            if (l->isViewLoaded() && l->view()->superview() == nav->view().get() && l != nav->topViewController())
                l->view()->removeFromSuperview();
        nav->bar_->setNeedsLayout();
        if (auto d = nav->delegate.lock()) d->navigationControllerDidShow(*nav, incoming, animated);
    });
    if (!animated) {
        (*end)();
        return;
    }
    transition_ = end;
    // A pop's screen slides out; a push's (and a new stack's top) slides in.
    slidingScreen_ = push ? incoming : leaving.empty() ? incoming : leaving.back();
    slidingIn_ = push || leaving.empty();
    // A stack is listed once, even across back-to-back transitions.
    if (std::find(slidingStacks().begin(), slidingStacks().end(), this) == slidingStacks().end())
        slidingStacks().push_back(this);
    View::transition(view(), kTransitionDuration, push ? "push" : "pop", nullptr, [weak, end](bool) {
        auto nav = weak.lock();
        // The identity check ensures that a completion for a transition already finished early,
        // and perhaps replaced, does nothing.
        if (nav && nav->transition_ == end) nav->finishTransition();
    });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& screen, bool animated) {
    platform::assertMainThread("NavigationController::pushViewController");
    // Null screens and screens already on the stack are ignored. The running transition finishes
    // first, so its leaving views are removed before new ones leave.
    if (!screen || std::find(stack_.begin(), stack_.end(), screen) != stack_.end()) return;
    finishTransition();
    auto old = topViewController();
    stack_.push_back(screen);
    addChildViewController(screen);
    std::vector<std::shared_ptr<ViewController>> leaving;
    if (old) leaving.push_back(old);
    show(screen, leaving, true, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    platform::assertMainThread("NavigationController::popViewController");
    finishTransition();
    // With one screen or none there is nothing to pop, so null is returned.
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    stack_.pop_back();
    popped->removeFromParentViewController();
    show(stack_.back(), {popped}, false, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* screen,
                                                                                       bool animated) {
    platform::assertMainThread("NavigationController::popToViewController");
    finishTransition();
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& s) { return s.get() == screen; });
    // An unknown screen, or one already on top, pops nothing. Example: with stack A B C D, popping
    // to B returns [C, D]; C's view goes at once and D slides out.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    for (auto& p : popped) p->removeFromParentViewController();
    // The screens between leave at once; the old top leaves with the transition.
    for (std::size_t i = 0; i + 1 < popped.size(); ++i)
        if (popped[i]->isViewLoaded()) popped[i]->view()->removeFromSuperview();
    show(stack_.back(), {popped.back()}, false, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    platform::assertMainThread("NavigationController::popToRootViewController");
    if (stack_.empty()) return {};
    // Popping to the root when it is already the only screen returns an empty list.
    return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> screens, bool animated) {
    finishTransition();
    auto old = topViewController();
    for (auto& s : stack_)
        if (std::find(screens.begin(), screens.end(), s) == screens.end()) {
            // Dropped screens lose their view and parent at once; the old top instead leaves
            // through show's end step.
            if (s != old && s->isViewLoaded()) s->view()->removeFromSuperview();
            s->removeFromParentViewController();
        }
    stack_ = std::move(screens);
    for (auto& s : stack_) addChildViewController(s);
    auto top = topViewController();
    // A new top is shown as a push; if the top is unchanged, only the stack under it changes.
    if (top && top != old) {
        std::vector<std::shared_ptr<ViewController>> leaving;
        if (old) leaving.push_back(old);
        show(top, leaving, true, animated);
    }
}

void NavigationController::setNavigationBarHidden(bool h, bool animated) {
    barHidden_ = h;
    bar_->hidden = h;
    // Relayout moves the top view to the new content frame and recomputes its scroll insets.
    if (isViewLoaded()) view()->setNeedsLayout();
}

}  // namespace platform
