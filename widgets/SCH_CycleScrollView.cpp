/*
 * A banner pager built on CyclePager. loadData empties the scroll view, asks the data source for
 * the three views around curPage_, places them and starts the 3-second timer if none runs. Each
 * tick moves curPage_ on through validPageValue and loads again. A flick stops the timer, and the
 * next loadData starts a new one.
 */
#include "widgets/SCH_CycleScrollView.h"

using namespace platform;

SCH_CycleScrollView::SCH_CycleScrollView(Rect frame) : CyclePager(Rect(frame.origin, frame.size)) {
    Rect sf = scrollView_->frame();
    // The dots cover the bottom 30 points. They take no touches, so taps there reach the page.
    pageControl_ = make<CVPageControl>(Rect(sf.x(), sf.height() - 30, sf.width(), 30));
    pageControl_->userInteractionEnabled = false;
    addSubview(pageControl_);
    curPage_ = 0;
}

SCH_CycleScrollView::~SCH_CycleScrollView() {
    stopTimer();
}

void SCH_CycleScrollView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void SCH_CycleScrollView::setDataource(std::weak_ptr<CVCycleScrollViewDatasource> source) {
    datasource = std::move(source);
    reloadData();
}

void SCH_CycleScrollView::reloadData() {
    stopTimer();
    curViews_.clear();
    auto source = datasource.lock();
    // A negative count is treated as 0, and a data source that is gone counts as no pages.
    totalPages_ = source ? std::max(0, source->numberOfPages()) : 0;
    pageControl_->setNumberOfPages(totalPages_);
    curPage_ = 0;
    loadData();
}

void SCH_CycleScrollView::loadData() {
    auto keep = shared_from_this();
    pageControl_->setCurrentPage(curPage_);
    while (!scrollView_->subviews().empty()) scrollView_->subviews().back()->removeFromSuperview();
    if (totalPages_ < 1) return;
    getDisplayImagesWithCurpage(curPage_);
    if (curViews_.empty()) return;
    placeCurViews();
    // The timer is created only after views were placed; the empty cases above return with it
    // stopped or absent.
    if (!timer_)
        timer_ = makeTimer(kAdvanceInterval, static_cast<void (CyclePager::*)()>(&SCH_CycleScrollView::scrollImages));
}

void SCH_CycleScrollView::getDisplayImagesWithCurpage(int page) {
    curViews_.clear();
    auto source = datasource.lock();
    if (!source) {
        stopTimer();
        return;
    }
    curViews_ = fetchAround(page, [&](int index) { return source->pageAtIndex(index, *this); });
    if (curViews_.empty()) stopTimer();
}

void SCH_CycleScrollView::setViewContent(std::shared_ptr<View> view, int index) {
    // Only the current page's view is replaced, and only when all three views are present; the
    // middle slot is swapped and placed again.
    if (index != curPage_ || !view || curViews_.size() != 3) return;
    curViews_[1]->removeFromSuperview();
    curViews_[1] = std::move(view);
    placeView(1);
}

void SCH_CycleScrollView::scrollImages() {
    if (totalPages_ < 1) return;
    curPage_ = validPageValue(curPage_ + 1);
    loadData();
}

void SCH_CycleScrollView::beganDecelerating(ScrollView&) {
    stopTimer();
}

void SCH_CycleScrollView::tapped(View& view) {
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) {
        // Each tap gives two calls: the index alone, then the index with the tapped view.
        d->didClickPage(*this, curPage_);
        d->didClickPage(*this, curPage_, view);
    }
}
