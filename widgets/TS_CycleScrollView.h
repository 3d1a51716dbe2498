// The Home tab's banner pager: an endless horizontal pager (after the last
// page comes the first, in both directions) with a page control and a
// 4-second timer that scrolls to the next page with animation.
//
// Only three page views exist at a time: previous, current and next, asked
// from the data source around the current page whenever the page changes.
// The timer runs from creation; the owner pauses it by moving its fire date
// to the far future (animationTimer) and resumes it by moving it to the
// past. It stops when the pager goes. A reload that brings fewer pages than
// the current index starts again at page 0, so the data source is only
// asked for pages 0 … n − 1.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/SimpleControls.h"
#include "widgets/detail/CyclePager.h"

class TS_CycleScrollView;

class TS_CycleScrollViewDatasource {
public:
    virtual ~TS_CycleScrollViewDatasource() = default;
    virtual int numberOfPages() = 0;
    // A new view for page `index`, sized like the pager (a distinct view for
    // every call).
    virtual std::shared_ptr<platform::View> pageAtIndex(int index) = 0;
};

class TS_CycleScrollViewDelegate {
public:
    virtual ~TS_CycleScrollViewDelegate() = default;
    // A tap on the current page.
    virtual void didClickPage(TS_CycleScrollView& pager, int index) {}
};

class TS_CycleScrollView : public homedetail::CyclePager {
public:
    static constexpr double kAdvanceInterval = 4.0;

    // Builds the pager and starts its timer.
    explicit TS_CycleScrollView(platform::Rect frame);
    ~TS_CycleScrollView() override;

    std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_; }
    std::shared_ptr<platform::Timer> animationTimer;
    void setAnimationTimer(std::shared_ptr<platform::Timer> timer) { animationTimer = std::move(timer); }
    void setCurrentPage(int page) { curPage_ = page; }

    std::weak_ptr<TS_CycleScrollViewDatasource> datasource;
    std::weak_ptr<TS_CycleScrollViewDelegate> delegate;
    // Stores the data source and reloads.
    void setDataource(std::weak_ptr<TS_CycleScrollViewDatasource> source);
    void setDelegate(std::weak_ptr<TS_CycleScrollViewDelegate> d) { delegate = std::move(d); }

    // Asks the page count again; with no pages, everything stays as it was.
    void reloadData();
    void loadData() override;
    void getDisplayImagesWithCurpage(int page);
    // Puts `view` in the middle when `index` is the current page.
    void setViewContent(std::shared_ptr<platform::View> view, int index);
    // The timer's action: one page further, with animation.
    void animationTimerDidFired();

protected:
    void tapped(platform::View& view) override;

private:
    std::shared_ptr<platform::PageControl> pageControl_;
};
