// A scroll view: content larger than the view, moved by its content offset
// (the bounds origin). The content rests below the insets: the view's own
// contentInset plus the part that translucent bars cover (barInsets, set by
// the navigation stack the screen is in). A finger's drag is simulated with drag(): the
// delegate hears will-begin-dragging, the scrolls on the way, end-dragging
// and, for paging views, the deceleration onto a page. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ScrollView;

// Optional operations; empty by default.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual void scrollViewDidZoom(ScrollView&) {}
};

class ScrollView : public View {
public:
    using View::View;

    static constexpr double kScrollAnimationDuration = 0.3;

    Size contentSize;
    EdgeInsets contentInset;
    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bounces = true;
    bool bouncesZoom = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool scrollsToTop = true;
    double minimumZoomScale = 1, maximumZoomScale = 1, zoomScale = 1;
    std::weak_ptr<ScrollViewDelegate> delegate;

    // The part of the view under translucent bars, which the content rests
    // below; set by the navigation stack (ViewController::
    // automaticallyAdjustsScrollViewInsets). A content offset resting at the
    // top moves with it.
    EdgeInsets barInsets() const { return barInsets_; }
    void setBarInsets(EdgeInsets insets);
    // contentInset plus barInsets: where the content rests.
    EdgeInsets adjustedContentInset() const;

    Point contentOffset() const { return bounds().origin; }
    // Moves the content; the delegate hears scrollViewDidScroll. Animated:
    // scrollViewDidEndScrollingAnimation when the clock reaches the end.
    void setContentOffset(Point offset, bool animated = false);
    void scrollRectToVisible(Rect rect, bool animated);
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    // Brings a content offset pulled beyond the top or the end back to
    // where the content rests (the adjusted insets), animated, as the
    // content springs back when a finger lets go (vertically).
    void bounceBack();

    // What a finger does: drags the content to `offset` (through `steps`
    // intermediate scrolls) and lets go. Paging views then settle on the
    // nearest page; other views bounce back within their content
    // kScrollAnimationDuration later (so a pull that holds the content down
    // by an inset is kept). Nothing happens while scrolling is disabled.
    void drag(Point offset, int steps = 3);

protected:
    // Called after every change of the content offset.
    virtual void contentOffsetChanged() {}

private:
    EdgeInsets barInsets_;
    bool dragging_ = false;
    bool decelerating_ = false;
};

}  // namespace platform
