// An endless horizontal pager driven by blocks: the owner gives the page
// count, a block that makes the view of page i and a block that hears a tap
// on the current page. After the last page comes the first again, in both
// directions; only three page views exist at a time (previous, current,
// next), fetched again around the current page whenever it changes.
//
// With an animation duration above zero the pager has a repeating timer of
// that interval that scrolls one page further with animation. The timer is
// paused until the pager has pages, paused while a finger drags the pages
// and resumed one interval after the finger lets go; it stops when the
// pager goes. With no pages the pager shows nothing, its timer rests and
// taps call nothing, so the blocks are only ever asked about, or told of,
// pages 0 … n − 1 (a count that shrinks below the current page starts again
// at page 0). The page block must return a new view for every call, since
// one view can be placed only once; no view for a page leaves the pager
// empty until the next page change or count.
//
// Main thread only; the blocks run there.
#pragma once

#include <functional>
#include <memory>

#include "widgets/detail/CyclePager.h"

class CycleScrollView : public homedetail::CyclePager {
public:
    explicit CycleScrollView(platform::Rect frame);
    // With a duration above zero, also the auto-advance timer of that
    // interval, paused until pages are given.
    CycleScrollView(platform::Rect frame, double animationDuration);
    ~CycleScrollView() override;

    // The view of page i, sized like the pager.
    std::function<std::shared_ptr<platform::View>(int)> fetchContentViewAtIndex;
    // A tap on the current page, with its index.
    std::function<void(int)> TapActionBlock;
    // The page count's block; setting it asks the count and shows the pages.
    std::function<int()> totalPagesCount;
    void setTotalPagesCount(std::function<int()> count);

    int currentPageIndex() const { return curPage_; }
    int totalPageCount() const { return totalPages_; }
    // The three page views: previous, current, next (empty when none).
    const std::vector<std::shared_ptr<platform::View>>& contentViews() const { return curViews_; }
    std::shared_ptr<platform::Timer> animationTimer;
    double animationDuration = 0;

    // `index` wrapped into 0 … n − 1 as the current page moves by one.
    int getValidNextPageIndexWithPageIndex(int index) const { return validPageValue(index); }
    // Fetches the previous, current and next views around the current page.
    void setScrollViewContentDataSource();
    // Puts the three page views side by side and shows the middle one.
    void configContentViews();
    void loadData() override { configContentViews(); }
    // The timer's action: one page further, with animation.
    void animationTimerDidFired();

protected:
    void beganDragging(platform::ScrollView& scrollView) override;
    void endedDragging(platform::ScrollView& scrollView) override;
    void tapped(platform::View& view) override;
};
