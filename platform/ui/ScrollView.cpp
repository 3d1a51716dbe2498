#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/RunLoop.h"

namespace platform {

void ScrollView::setContentOffset(Point offset, bool animated) {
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
    Point o = contentOffset();
    double h = bounds().height(), w = bounds().width();
    if (r.minY() < o.y)
        o.y = r.minY();
    else if (r.maxY() > o.y + h)
        o.y = r.maxY() - h;
    if (r.minX() < o.x)
        o.x = r.minX();
    else if (r.maxX() > o.x + w)
        o.x = r.maxX() - w;
    setContentOffset(o, animated);
}

void ScrollView::drag(Point target, int steps) {
    if (!scrollEnabled || !userInteractionEnabled) return;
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
        if (w > 0) o.x = std::clamp(std::round(o.x / w) * w, 0.0, std::max(0.0, contentSize.width - w));
        if (h > 0) o.y = std::clamp(std::round(o.y / h) * h, 0.0, std::max(0.0, contentSize.height - h));
        setContentOffset(o);
        decelerating_ = false;
        if (auto d = delegate.lock()) d->scrollViewDidEndDecelerating(*this);
    }
}

}  // namespace platform
