/*
 * Moves the content by setting the bounds origin, tells the delegate of each change, and simulates
 * a finger's drag, the paging settle and the spring-back. The resting top offset is minus the
 * adjusted top inset, so it shifts with the bar insets. A drag sends will-begin, each intermediate
 * scroll and end-dragging, then either snaps to a page with the deceleration events or schedules
 * bounceBack kScrollAnimationDuration later.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/MainThread.h"
#include "platform/RunLoop.h"

namespace platform {

void ScrollView::setBarInsets(EdgeInsets insets) {
    if (insets == barInsets_) return;
    // Only an offset resting exactly at the old top follows the new bar inset; a list that has
    // been scrolled keeps its offset.
    bool resting = contentOffset().y == -adjustedContentInset().top;
    barInsets_ = insets;
    if (resting) setContentOffset({contentOffset().x, -adjustedContentInset().top});
}

EdgeInsets ScrollView::adjustedContentInset() const {
    return {contentInset.top + barInsets_.top, contentInset.left + barInsets_.left,
            contentInset.bottom + barInsets_.bottom, contentInset.right + barInsets_.right};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    platform::assertMainThread("ScrollView::setContentOffset");
    // Setting the same offset again still sets the origin but tells no one, and an animated call
    // still schedules its end-of-animation callback.
    bool moved = !(offset == contentOffset());
    setBoundsOrigin(offset);
    if (moved) {
        contentOffsetChanged();
        if (auto d = delegate.lock()) d->scrollViewDidScroll(*this);
    }
    if (animated) {
        std::weak_ptr<View> weak = weak_from_this();
        View::animate(kScrollAnimationDuration, nullptr, [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self) return;
            if (auto d = self->delegate.lock()) d->scrollViewDidEndScrollingAnimation(*self);
        });
    }
}

void ScrollView::scrollRectToVisible(Rect r, bool animated) {
    // What lies under a translucent bar is not in view.
    Point o = contentOffset();
    double top = barInsets_.top, h = bounds().height() - barInsets_.top - barInsets_.bottom, w = bounds().width();
    // Vertically, only the band between the bars is in view: with a 64-point top bar and an offset
    // of 50, a rect starting at y 100 is hidden (100 < 114), so the offset becomes 36.
    if (r.minY() < o.y + top)
        o.y = r.minY() - top;
    else if (r.maxY() > o.y + top + h)
        o.y = r.maxY() - h - top;
    if (r.minX() < o.x)
        o.x = r.minX();
    else if (r.maxX() > o.x + w)
        o.x = r.maxX() - w;
    setContentOffset(o, animated);
}

void ScrollView::drag(Point target, int steps) {
    if (!scrollEnabled || !userInteractionEnabled) return;
    // Keeps the view alive through the delegate callbacks below.
    auto keep = shared_from_this();
    dragging_ = true;
    if (auto d = delegate.lock()) d->scrollViewWillBeginDragging(*this);
    Point start = contentOffset();
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        setContentOffset({start.x + (target.x - start.x) * t, start.y + (target.y - start.y) * t});
    }
    dragging_ = false;
    bool decelerate = pagingEnabled;
    if (auto d = delegate.lock()) d->scrollViewDidEndDragging(*this, decelerate);
    if (decelerate) {
        decelerating_ = true;
        if (auto d = delegate.lock()) d->scrollViewWillBeginDecelerating(*this);
        Point o = contentOffset();
        double w = bounds().width(), h = bounds().height();
        // Paging snaps to the nearest whole page within the content: with a width of 320, an
        // offset of 500 rounds to 640, then is clamped to the content width minus one page.
        if (w > 0) o.x = std::clamp(std::round(o.x / w) * w, 0.0, std::max(0.0, contentSize.width - w));
        if (h > 0) o.y = std::clamp(std::round(o.y / h) * h, 0.0, std::max(0.0, contentSize.height - h));
        setContentOffset(o);
        decelerating_ = false;
        if (auto d = delegate.lock()) d->scrollViewDidEndDecelerating(*this);
    } else {
        // The content springs back once the finger has let go, over the
        // scroll animation's time (a pull's delegate still sees it pulled).
        std::weak_ptr<View> weak = weak_from_this();
        View::animate(kScrollAnimationDuration, nullptr, [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (self && !self->isDragging()) self->bounceBack();
        });
    }
}

void ScrollView::bounceBack() {
    const Point o = contentOffset();
    const EdgeInsets in = adjustedContentInset();
    const double top = -in.top;
    // The end offset is never above the top, so content shorter than the view rests at the top.
    const double end = std::max(top, contentSize.height + in.bottom - bounds().height());
    const double y = std::clamp(o.y, top, end);
    if (y != o.y) setContentOffset({o.x, y}, true);
}

}  // namespace platform
