/*
 * The Home banner pager on CyclePager. The timer is created in the constructor and fires every 4
 * seconds from then on; each fire scrolls one frame width with animation. reloadData reads the
 * page count again and keeps curPage_ if it is still in range. loadData rebuilds the three views
 * around curPage_.
 */
#include "widgets/TS_CycleScrollView.h"

using namespace platform;

TS_CycleScrollView::TS_CycleScrollView(Rect frame) : CyclePager(frame) {
    double W = frame.width(), H = frame.height();
    pageControl_ = make<PageControl>(Rect(0, H - 30, W, 30));
    pageControl_->userInteractionEnabled = false;
    pageControl_->pageIndicatorTintColor = Color::gray();
    pageControl_->currentPageIndicatorTintColor = Color::rgb(68, 182, 82);
    addSubview(pageControl_);
    curPage_ = 0;
    animationTimer =
        makeTimer(kAdvanceInterval, static_cast<void (CyclePager::*)()>(&TS_CycleScrollView::animationTimerDidFired));
}

TS_CycleScrollView::~TS_CycleScrollView() {
    if (animationTimer) animationTimer->invalidate();
}

void TS_CycleScrollView::setDataource(std::weak_ptr<TS_CycleScrollViewDatasource> source) {
    datasource = std::move(source);
    reloadData();
}

void TS_CycleScrollView::reloadData() {
    auto source = datasource.lock();
    int pages = source ? std::max(0, source->numberOfPages()) : 0;
    totalPages_ = pages;
    // totalPages_ is set to 0 before returning, so timer ticks stop scrolling while the old views
    // and dots stay shown.
    if (pages == 0) return;
    pageControl_->numberOfPages = pages;
    // For example, curPage_ 4 followed by a reload to 3 pages starts again at page 0.
    if (curPage_ < 0 || curPage_ >= pages) curPage_ = 0;
    loadData();
}

void TS_CycleScrollView::loadData() {
    auto keep = shared_from_this();
    pageControl_->currentPage = curPage_;
    while (!scrollView_->subviews().empty()) scrollView_->subviews().back()->removeFromSuperview();
    getDisplayImagesWithCurpage(curPage_);
    placeCurViews();
}

void TS_CycleScrollView::getDisplayImagesWithCurpage(int page) {
    curViews_.clear();
    auto source = datasource.lock();
    if (!source || totalPages_ < 1) return;
    // A missing page leaves the pager empty rather than half filled.
    curViews_ = fetchAround(page, [&](int index) { return source->pageAtIndex(index); });
}

void TS_CycleScrollView::setViewContent(std::shared_ptr<View> view, int index) {
    if (index != curPage_ || !view || curViews_.size() != 3) return;
    curViews_[1]->removeFromSuperview();
    curViews_[1] = std::move(view);
    placeView(1);
}

void TS_CycleScrollView::animationTimerDidFired() {
    if (totalPages_ < 1) return;
    Point o = scrollView_->contentOffset();
    // Moves one frame width from the current offset: a 320-wide pager at offset 320 goes to 640.
    scrollView_->setContentOffset({o.x + scrollView_->frame().width(), o.y}, true);
}

void TS_CycleScrollView::tapped(View&) {
    if (auto d = delegate.lock()) d->didClickPage(*this, curPage_);
}
