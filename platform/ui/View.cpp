/*
 * Implements the view tree. Each view owns its subviews through shared pointers and points to its
 * superview with a raw pointer, and attach and detach keep both sides in step. When a subtree
 * enters or leaves a shown window, its controllers get will-calls, then every view gets
 * didMoveToWindow, then the controllers get did-calls. Frame size changes resize flexible
 * subviews, and point conversion climbs the chain, scaling each view about its centre. Animations
 * apply their changes at once and log a record that the main run loop completes after delay plus
 * duration.
 */
#include "platform/ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/RunLoop.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

std::string className(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // If demangling fails, the mangled name is kept. For "platform::TextField" the result is
    // "TextField".
    std::string name = (status == 0 && raw) ? raw : type.name();
    std::free(raw);
    // Drop namespaces (and template arguments' namespaces do not occur here).
    auto pos = name.rfind("::");
    if (pos != std::string::npos) name = name.substr(pos + 2);
    return name;
}

namespace {
std::vector<std::shared_ptr<AnimationRecord>>& animationLog() {
    static std::vector<std::shared_ptr<AnimationRecord>> log;
    return log;
}

void startAnimation(const std::string& name, double duration, double delay, std::function<void(bool)> completion) {
    auto rec = std::make_shared<AnimationRecord>();
    rec->name = name;
    rec->duration = duration;
    rec->delay = delay;
    rec->startTime = clock().now();
    // The log serves tests reading what was animated; it keeps the latest
    // records only, so a long-running application does not grow it.
    auto& log = animationLog();
    constexpr std::size_t kKept = 256;
    // Keeps at most 256 records. When the log is full, the oldest size - 255 records are erased,
    // so the log holds 256 after the push.
    if (log.size() >= kKept) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - kKept + 1));
    log.push_back(rec);
    std::weak_ptr<AnimationRecord> weak = rec;
    // A negative duration counts as zero, and the delay is added as given.
    RunLoop::main().schedule(rec->startTime + delay + std::max(0.0, duration),
                             [weak, completion = std::move(completion)] {
                                 // The record is held weakly, so one that was trimmed or cleared
                                 // is not marked. The completion still runs, with true.
                                 if (auto r = weak.lock()) r->finished = true;
                                 if (completion) completion(true);
                             });
}

std::string fmt(double v) {
    char buf[32];
    // %g drops trailing zeros: 10 gives "10" and 0.5 gives "0.5".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

View::View() = default;
View::View(Rect frame) : frame_(frame) {}

View::~View() {
    // Children and gestures may outlive this view, so their raw back-pointers are cleared here.
    for (auto& s : subviews_) s->superview_ = nullptr;
    for (auto& g : gestures_) g->view_ = nullptr;
}

void View::setFrame(Rect frame) {
    platform::assertMainThread("View::setFrame");
    const Size old = frame_.size;
    frame_ = frame;
    // A change of origin alone marks no layout and resizes nothing.
    if (frame.size == old) return;
    needsLayout_ = true;
    // Subviews with a flexible width or height follow the change.
    const double dw = frame.width() - old.width, dh = frame.height() - old.height;
    auto subviews = subviews_;
    for (auto& s : subviews) {
        if (s->autoresizingMask == Autoresizing::None) continue;
        Rect f = s->frame_;
        // Only sizes follow, and origins stay put. If the parent grows from 100 to 150 wide, an
        // 80-wide flexible subview becomes 130. Shrinking clamps at 0. The nested setFrame repeats
        // this down the tree.
        if (s->autoresizingMask & Autoresizing::FlexibleWidth) f.size.width = std::max(0.0, f.width() + dw);
        if (s->autoresizingMask & Autoresizing::FlexibleHeight) f.size.height = std::max(0.0, f.height() + dh);
        if (f.size != s->frame_.size) s->setFrame(f);
    }
}

void View::setCenter(Point c) {
    platform::assertMainThread("View::setCenter");
    // Keeps the size and does not go through setFrame, so no layout is marked.
    frame_.origin = {c.x - frame_.size.width / 2, c.y - frame_.size.height / 2};
}

Rect View::transformedFrame() const {
    if (transform.isIdentity()) return frame_;
    const Point c = frame_.center();
    const double w = frame_.width() * transform.sx, h = frame_.height() * transform.sy;
    // Scales about the centre. A 100x50 frame at the origin with sx 2 and sy 1 gives (-50, 0, 200,
    // 50).
    return Rect(c.x - w / 2, c.y - h / 2, w, h);
}

namespace {

// A point of `v`'s bounds in its superview's coordinates, and back.
Point toSuperview(const View& v, Point p) {
    const Rect f = v.frame();
    // The bounds origin, such as a scroll offset, is removed before the frame origin is added and
    // the result is scaled about the frame centre.
    const Point local{p.x - v.bounds().x(), p.y - v.bounds().y()};
    const Point c = f.center();
    return Point{c.x + (f.x() + local.x - c.x) * v.transform.sx, c.y + (f.y() + local.y - c.y) * v.transform.sy};
}

Point fromSuperview(const View& v, Point p) {
    const Rect f = v.frame();
    const Point c = f.center();
    // A zero scale is treated as 1, which keeps the division defined.
    const double sx = v.transform.sx != 0 ? v.transform.sx : 1, sy = v.transform.sy != 0 ? v.transform.sy : 1;
    const Point local{c.x + (p.x - c.x) / sx - f.x(), c.y + (p.y - c.y) / sy - f.y()};
    return Point{local.x + v.bounds().x(), local.y + v.bounds().y()};
}

}  // namespace

Point View::convertPoint(Point p, const View* other) const {
    // Up to the root, then down to `other`.
    Point abs = p;
    // Both walks include the topmost view, so its frame is applied going up and undone going down.
    // With a null `other`, the result is in the space that the root's own frame uses.
    for (const View* v = this; v; v = v->superview_) abs = toSuperview(*v, abs);
    std::vector<const View*> down;
    for (const View* v = other; v; v = v->superview_) down.push_back(v);
    for (auto it = down.rbegin(); it != down.rend(); ++it) abs = fromSuperview(**it, abs);
    return abs;
}

Rect View::convertRect(Rect r, const View* other) const {
    const Point a = convertPoint(r.origin, other), b = convertPoint(Point{r.maxX(), r.maxY()}, other);
    // Two corners are converted and then ordered, so a negative scale that swaps them still gives
    // a positive size.
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

std::size_t View::indexOf(const View* view) const {
    for (std::size_t i = 0; i < subviews_.size(); ++i)
        if (subviews_[i].get() == view) return i;
    // A view that is not a subview gives size(), which the insert calls treat as the end.
    return subviews_.size();
}

static bool inShownWindow(const View& v) {
    Window* w = v.window();
    return w && w->isShown();
}

void View::visibilityChanged(View& root, bool nowVisible) {
    // Screens in pre-order: the will-calls first, then the did-calls. The
    // views are held: a screen's will-appear may rebuild (and free) views.
    std::vector<std::shared_ptr<ViewController>> screens;
    // Views are held by shared pointer so that a callback freeing part of the tree cannot leave a
    // dangling pointer in the walk.
    std::vector<std::shared_ptr<View>> views;
    std::function<void(View&)> walk = [&](View& v) {
        views.push_back(v.shared_from_this());
        if (v.controller_) screens.push_back(v.controller_->shared_from_this());
        for (auto& s : v.subviews_) walk(*s);
    };
    walk(root);
    for (auto& s : screens) s->appearanceTransition(nowVisible, true);
    for (auto& v : views) v->didMoveToWindow();
    for (auto& s : screens) s->appearanceTransition(nowVisible, false);
}

void View::willLeaveWindow(View& root) {
    // Sends only will-disappear, and only for a root that is in a shown window now.
    if (!inShownWindow(root)) return;
    std::vector<std::shared_ptr<ViewController>> screens;
    std::function<void(View&)> walk = [&](View& v) {
        if (v.controller_) screens.push_back(v.controller_->shared_from_this());
        for (auto& s : v.subviews_) walk(*s);
    };
    walk(root);
    for (auto& s : screens) s->appearanceTransition(false, true);
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view || view.get() == this) return;
    // `view` may refer to the old superview's own element, which the erase below would destroy.
    auto keep = view;  // it may be held only by its old superview
    bool wasShown = inShownWindow(*view);
    if (view->superview_) {
        auto& sibs = view->superview_->subviews_;
        sibs.erase(sibs.begin() + static_cast<long>(view->superview_->indexOf(view.get())));
    }
    view->superview_ = this;
    // An index past the end appends.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
    needsLayout_ = true;
    bool nowShown = inShownWindow(*view);
    // Notifies only when shown-ness changed, so a move between two shown places posts nothing.
    if (wasShown != nowShown) visibilityChanged(*view, nowShown);
}

void View::detach() {
    if (!superview_) return;
    // Erasing from the siblings may drop the last owner of this view.
    auto keep = shared_from_this();
    bool wasShown = inShownWindow(*this);
    auto& sibs = superview_->subviews_;
    sibs.erase(sibs.begin() + static_cast<long>(superview_->indexOf(this)));
    superview_ = nullptr;
    if (wasShown) visibilityChanged(*this, false);
}

void View::addSubview(const std::shared_ptr<View>& view) {
    platform::assertMainThread("View::addSubview");
    attach(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    platform::assertMainThread("View::insertSubview");
    attach(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    platform::assertMainThread("View::insertSubviewBelow");
    if (view && view->superview_ == this) {  // re-inserting: take it out first so indexes hold
        auto keep = view;
        subviews_.erase(subviews_.begin() + static_cast<long>(indexOf(view.get())));
        view->superview_ = nullptr;
        // The index is taken after the removal, so the view lands directly below the sibling, or
        // at the end if the sibling is missing. This path posts no visibility change and marks no
        // layout.
        subviews_.insert(subviews_.begin() + static_cast<long>(std::min(indexOf(sibling), subviews_.size())), view);
        view->superview_ = this;
        return;
    }
    attach(view, indexOf(sibling));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    platform::assertMainThread("View::insertSubviewAbove");
    std::size_t i = indexOf(sibling);
    // Goes above the sibling. A missing sibling appends.
    attach(view, i < subviews_.size() ? i + 1 : subviews_.size());
}

void View::bringSubviewToFront(const View* view) {
    platform::assertMainThread("View::bringSubviewToFront");
    std::size_t i = indexOf(view);
    // Reordering ignores views that are not subviews and marks no layout.
    if (i >= subviews_.size()) return;
    auto v = subviews_[i];
    subviews_.erase(subviews_.begin() + static_cast<long>(i));
    subviews_.push_back(v);
}

void View::sendSubviewToBack(const View* view) {
    platform::assertMainThread("View::sendSubviewToBack");
    std::size_t i = indexOf(view);
    if (i >= subviews_.size()) return;
    auto v = subviews_[i];
    subviews_.erase(subviews_.begin() + static_cast<long>(i));
    subviews_.insert(subviews_.begin(), v);
}

void View::removeFromSuperview() {
    platform::assertMainThread("View::removeFromSuperview");
    detach();
}

std::shared_ptr<View> View::viewWithTag(int t) {
    // Depth-first and pre-order, starting with this view; the first match wins.
    if (tag == t) return shared_from_this();
    for (auto& s : subviews_)
        if (auto found = s->viewWithTag(t)) return found;
    return nullptr;
}

bool View::isDescendantOf(const View* view) const {
    // A view counts as its own descendant.
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

Window* View::window() const {
    const View* top = this;
    while (top->superview_) top = top->superview_;
    // Null unless the topmost ancestor is a Window.
    return dynamic_cast<Window*>(const_cast<View*>(top));
}

bool View::isVisibleOnScreen() const {
    if (!inShownWindow(*this)) return false;
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden || v->alpha <= 0.01) return false;
    return true;
}

void View::layoutIfNeeded() {
    platform::assertMainThread("View::layoutIfNeeded");
    if (needsLayout_) {
        needsLayout_ = false;
        // A parent lays out before its children, and children are walked from a copy because
        // layoutSubviews may change the list.
        layoutSubviews();
    }
    auto subs = subviews_;
    for (auto& s : subs) s->layoutIfNeeded();
}

void View::layoutTree() {
    // layoutTree ignores the flag and lays out every view.
    needsLayout_ = false;
    layoutSubviews();
    auto subs = subviews_;
    for (auto& s : subs) s->layoutTree();
}

void View::sizeToFit() {
    // Fits to the current size and keeps the origin.
    Size s = sizeThatFits(frame_.size);
    setFrame(Rect(frame_.origin, s));
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer attached to another view is removed from that view first.
    if (recognizer->view_ && recognizer->view_ != this) recognizer->view_->removeGestureRecognizer(recognizer.get());
    recognizer->view_ = this;
    gestures_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    std::erase_if(gestures_, [&](auto& g) {
        if (g.get() != recognizer) return false;
        g->view_ = nullptr;
        return true;
    });
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                   double delay) {
    // The changes apply at once. Only the record and the completion are delayed.
    if (changes) changes();
    startAnimation("", duration, delay, std::move(completion));
}

void View::transition(const std::shared_ptr<View>&, double duration, const std::string& name,
                      const std::function<void()>& changes, std::function<void(bool)> completion) {
    if (changes) changes();
    startAnimation(name, duration, 0, std::move(completion));
}

std::vector<AnimationRecord> View::animations() {
    std::vector<AnimationRecord> out;
    // Returns copies, so `finished` shows the state at the time of the call.
    for (auto& r : animationLog()) out.push_back(*r);
    return out;
}

void View::clearAnimations() {
    // Clearing drops the records; scheduled completions still run.
    animationLog().clear();
}

std::string View::describe() const {
    // Gives for example: TextField (0,0,100,30) tag=3 hidden "hi" [Screen].
    std::string s = className() + " (" + fmt(frame_.x()) + "," + fmt(frame_.y()) + "," + fmt(frame_.width()) + "," +
                    fmt(frame_.height()) + ")";
    if (tag) s += " tag=" + std::to_string(tag);
    if (hidden) s += " hidden";
    if (alpha < 1) s += " alpha=" + fmt(alpha);
    if (!backgroundColor.patternImage.empty()) s += " pattern=" + backgroundColor.patternImage;
    std::string text = visibleText();
    if (!text.empty()) s += " \"" + text + "\"";
    if (controller_) s += " [" + controller_->className() + "]";
    return s;
}

void GestureRecognizer::fire(GestureState s) {
    if (!enabled || !view_) return;
    state = s;
    // Nothing fires when the recognizer is disabled or detached. ~0u matches every event bit, so
    // every action runs.
    actions_.send(*this, ~0u);
}

void PanGestureRecognizer::drag(const std::vector<Point>& steps) {
    // Steps are deltas that accumulate. For (3,0) then (2,1): Changed fires at (3,0), then at
    // (5,1), and Ended at (5,1).
    translation_ = {};
    fire(GestureState::Began);
    for (auto& p : steps) {
        translation_.x += p.x;
        translation_.y += p.y;
        fire(GestureState::Changed);
    }
    fire(GestureState::Ended);
}

}  // namespace platform
