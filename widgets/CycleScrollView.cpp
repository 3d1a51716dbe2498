/*
 * Connects the owner's blocks to the cyclic pager. setTotalPagesCount reads the count and either
 * lays out the three views around curPage_ or clears the pager. configContentViews fetches and
 * places those views. Drag and tap callbacks pause or resume the optional timer, or report the
 * current page.
 */
#include "widgets/CycleScrollView.h"

#include <algorithm>

using namespace platform;

CycleScrollView::CycleScrollView(Rect frame) : CyclePager(frame) {
    scrollView_->contentMode = ContentMode::Center;
    curPage_ = 0;
}

CycleScrollView::CycleScrollView(Rect frame, double duration) : CycleScrollView(frame) {
    // A zero or negative duration leaves the pager without a timer, and every later use of the
    // timer checks for null.
    if (duration <= 0) return;
    animationDuration = duration;
    animationTimer = makeTimer(duration, static_cast<void (CyclePager::*)()>(&CycleScrollView::animationTimerDidFired));
    // Paused at once, so it runs only after a count with pages arrives.
    animationTimer->pauseTimer();
}

CycleScrollView::~CycleScrollView() {
    if (animationTimer) animationTimer->invalidate();
}

void CycleScrollView::setTotalPagesCount(std::function<int()> count) {
    auto keep = shared_from_this();  // the blocks may drop the owner's last reference
    totalPagesCount = std::move(count);
    // The count is asked through a copy, so the block stays alive even if it replaces
    // totalPagesCount while running. A missing block or a negative count means no pages.
    auto ask = totalPagesCount;
    totalPages_ = ask ? std::max(0, ask()) : 0;
    // Example: with current page 5, a new count of 3 starts again at page 0.
    if (curPage_ >= totalPages_) curPage_ = 0;
    if (totalPages_ > 0) {
        configContentViews();
        if (animationTimer) animationTimer->resumeTimerAfterTimeInterval(animationDuration);
        return;
    }
    // No pages: nothing stays on show that a tap could report.
    while (!scrollView_->subviews().empty()) scrollView_->subviews().back()->removeFromSuperview();
    curViews_.clear();
    if (animationTimer) animationTimer->pauseTimer();
}

void CycleScrollView::setScrollViewContentDataSource() {
    curViews_.clear();
    auto fetch = fetchContentViewAtIndex;
    if (!fetch || totalPages_ < 1) return;
    // A page without a view leaves the pager empty rather than half filled.
    curViews_ = fetchAround(curPage_, fetch);
}

void CycleScrollView::configContentViews() {
    auto keep = shared_from_this();
    while (!scrollView_->subviews().empty()) scrollView_->subviews().back()->removeFromSuperview();
    setScrollViewContentDataSource();
    double width = scrollView_->frame().width();
    for (std::size_t i = 0; i < curViews_.size(); ++i) {
        auto& view = curViews_[i];
        addTapRecognizer(*view);
        Rect f = view->frame();
        // Views are placed side by side, one pager width apart, and keep their own size. For width
        // 320 they sit at x 0, 320 and 640.
        view->setFrame(Rect(static_cast<double>(i) * width, 0, f.width(), f.height()));
        scrollView_->addSubview(view);
    }
    // An offset of one width shows the middle view, which is the current page.
    scrollView_->setContentOffset({width, 0});
}

void CycleScrollView::animationTimerDidFired() {
    if (totalPages_ < 1) return;
    Point o = scrollView_->contentOffset();
    // Moves one width on from wherever the offset is, with animation.
    scrollView_->setContentOffset({o.x + scrollView_->frame().width(), o.y}, true);
}

void CycleScrollView::beganDragging(ScrollView&) {
    if (animationTimer) animationTimer->pauseTimer();
}

void CycleScrollView::endedDragging(ScrollView&) {
    if (animationTimer && totalPages_ > 0) animationTimer->resumeTimerAfterTimeInterval(animationDuration);
}

void CycleScrollView::tapped(View&) {
    auto tap = TapActionBlock;
    // The bound check keeps a stale index from reaching the block.
    if (tap && curPage_ < totalPages_) tap(curPage_);
}
