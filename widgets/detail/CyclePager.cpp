/*
 * Implements the shared core of the endless pagers. The constructor builds a scroll view three
 * pages wide that rests on the middle page and routes its delegate calls through a Forwarder to
 * the virtual hooks. scrolled moves curPage_ with wrap-around once a side page is fully shown and
 * asks the subclass to loadData; the subclass fetches views with fetchAround and lays them out
 * with placeCurViews. Every callback reaches the pager through a shared Link, which the destructor
 * cuts.
 */
#include "widgets/detail/CyclePager.h"

#include <cmath>

#include "platform/ui/Gesture.h"

using namespace platform;

namespace homedetail {

// The callbacks hold this only weakly. Even when it is still alive, pager may already be null
// because the destructor has cut it.
struct CyclePager::Link {
    CyclePager* pager;
};

namespace {
// Passes scroll view delegate calls to settable hooks, and only while the pager can still be
// reached.
class Forwarder : public ScrollViewDelegate {
public:
    explicit Forwarder(std::function<CyclePager*()> pager) : pager_(std::move(pager)) {}
    void scrollViewDidScroll(ScrollView& s) override { call(&Forwarder::onScroll, s); }
    void scrollViewWillBeginDecelerating(ScrollView& s) override { call(&Forwarder::onBegin, s); }
    void scrollViewWillBeginDragging(ScrollView& s) override { call(&Forwarder::onDragBegin, s); }
    void scrollViewDidEndDragging(ScrollView& s, bool) override { call(&Forwarder::onDragEnd, s); }
    void scrollViewDidEndDecelerating(ScrollView& s) override { call(&Forwarder::onEnd, s); }

    std::function<void(ScrollView&)> onScroll, onBegin, onEnd, onDragBegin, onDragEnd;

private:
    void call(std::function<void(ScrollView&)> Forwarder::*hook, ScrollView& s) {
        // pager_() gives null once the link has expired or been cut, and hooks that were never set
        // are skipped.
        if (pager_() && this->*hook) (this->*hook)(s);
    }
    std::function<CyclePager*()> pager_;
};
}  // namespace

CyclePager::CyclePager(Rect frame) : View(frame), link_(std::make_shared<Link>(Link{this})) {
    double W = frame.width(), H = frame.height();
    scrollView_ = make<ScrollView>(Rect(0, 0, W, H));
    // With W = 320, the content is 960 wide and the offset of 320 shows the middle page.
    scrollView_->contentSize = {3 * W, H};
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->setContentOffset({W, 0});
    scrollView_->pagingEnabled = true;

    std::weak_ptr<Link> weak = link_;
    auto forwarder = std::make_shared<Forwarder>([weak]() -> CyclePager* {
        auto l = weak.lock();
        return l ? l->pager : nullptr;
    });
    // The hooks capture this directly, and call() runs them only while the link still names the
    // pager.
    forwarder->onScroll = [this](ScrollView& s) { scrolled(s); };
    forwarder->onBegin = [this](ScrollView& s) { beganDecelerating(s); };
    forwarder->onEnd = [this](ScrollView& s) { endedDecelerating(s); };
    forwarder->onDragBegin = [this](ScrollView& s) { beganDragging(s); };
    forwarder->onDragEnd = [this](ScrollView& s) { endedDragging(s); };
    // scrollDelegate_ keeps the forwarder alive for as long as the pager lives.
    scrollDelegate_ = forwarder;
    scrollView_->delegate = scrollDelegate_;
    addSubview(scrollView_);
}

CyclePager::~CyclePager() {
    // Cutting the link turns the tap, timer and delegate callbacks that outlive the pager into
    // no-ops.
    link_->pager = nullptr;
}

std::int32_t CyclePager::validPageValue(int value) const {
    // With n = 5, -1 becomes 4 and 5 becomes 0; any other value, even one out of range, passes
    // through unchanged.
    if (value == -1) value = totalPages_ - 1;
    return static_cast<std::int32_t>(value == totalPages_ ? 0 : value);
}

void CyclePager::scrolled(ScrollView& scrollView) {
    if (totalPages_ < 1) return;  // nothing to page through
    // With W = 320, an offset of 640 or more means the right page is fully in place, and 0 or less
    // means the left page is.
    auto x = std::trunc(scrollView.contentOffset().x);
    if (x >= 2 * frame().width()) {
        curPage_ = validPageValue(curPage_ + 1);
        // loadData is expected to refetch the views and recentre the scroll view, otherwise the
        // next scroll would move the page again.
        loadData();
    }
    if (x <= 0) {
        curPage_ = validPageValue(curPage_ - 1);
        loadData();
    }
}

void CyclePager::endedDecelerating(ScrollView& scrollView) {
    // The animated return to the middle lands between 0 and 2W, so it changes no page.
    scrollView.setContentOffset({scrollView.frame().width(), 0}, true);
}

std::vector<std::shared_ptr<View>> CyclePager::fetchAround(
    int page, const std::function<std::shared_ptr<View>(int)>& pageAt) const {
    std::vector<std::shared_ptr<View>> views;
    // Previous and next always follow curPage_, not page. With n = 3 and curPage_ = 0, the indexes
    // are 2, page, 1.
    for (int index :
         {static_cast<int>(validPageValue(curPage_ - 1)), page, static_cast<int>(validPageValue(curPage_ + 1))}) {
        auto v = pageAt(index);
        // When any of the three views is missing, the result is empty rather than partial.
        if (!v) return {};
        views.push_back(std::move(v));
    }
    return views;
}

void CyclePager::placeCurViews() {
    for (std::size_t i = 0; i < curViews_.size(); ++i) placeView(i);
    // Setting the offset back to the middle without animation never reaches 0 or 2W, so it
    // triggers no page change.
    scrollView_->setContentOffset({scrollView_->frame().width(), 0});
}

void CyclePager::placeView(std::size_t i) {
    auto& v = curViews_[i];
    addTapRecognizer(*v);
    Rect f = v->frame();
    // Assuming each view starts at x = 0 with width 320, the views end up at 0, 320 and 640.
    v->setFrame(Rect(f.x() + static_cast<double>(i) * f.width(), f.y(), f.width(), f.height()));
    scrollView_->addSubview(v);
}

void CyclePager::addTapRecognizer(View& view) {
    std::weak_ptr<Link> weak = link_;
    // Interaction is turned on so the recogniser receives touches on views that ignore them.
    view.userInteractionEnabled = true;
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction([weak](GestureRecognizer& g) {
        auto l = weak.lock();
        // The recogniser's view is the page view it was attached to; when it has none, nothing is
        // called.
        if (l && l->pager && g.view()) l->pager->tapped(*g.view());
    });
    view.addGestureRecognizer(tap);
}

std::shared_ptr<Timer> CyclePager::makeTimer(double interval, void (CyclePager::*fired)()) {
    std::weak_ptr<Link> weak = link_;
    return Timer::scheduled(interval, true, [weak, fired](Timer&) {
        auto l = weak.lock();
        if (!l || !l->pager) return;
        // The strong reference keeps the pager alive even if fired releases it; shared_from_this
        // needs the pager to be held by a shared_ptr.
        auto keep = l->pager->shared_from_this();
        (l->pager->*fired)();
    });
}

}  // namespace homedetail
