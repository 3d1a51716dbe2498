// The shop's banner pager (education services, goods detail): the same
// endless pager as the Home tab's, with picture dots (CVPageControl). It
// switches to the next page every 3 seconds without animation, and stops
// its timer when the user flicks it; the next page change starts a new one.
// With no pages, or when the data source has no view for one of the three
// pages, it shows nothing and its timer stops. The timer stops when the
// pager goes.
//
// Main thread only.
#pragma once

#include <memory>

#include "widgets/CVPageControl.h"
#include "widgets/detail/CyclePager.h"

class SCH_CycleScrollView;

class CVCycleScrollViewDatasource {
public:
    virtual ~CVCycleScrollViewDatasource() = default;
    virtual int numberOfPages() = 0;
    // A new view for page `index`; nullptr when the page is not available.
    virtual std::shared_ptr<platform::View> pageAtIndex(int index, SCH_CycleScrollView& pager) = 0;
};

class CVCycleScrollViewDelegate {
public:
    virtual ~CVCycleScrollViewDelegate() = default;
    // A tap on the current page; then the same tap with the tapped view.
    virtual void didClickPage(SCH_CycleScrollView& pager, int index) {}
    virtual void didClickPage(SCH_CycleScrollView& pager, int index, platform::View& view) {}
};

class SCH_CycleScrollView : public homedetail::CyclePager {
public:
    static constexpr double kAdvanceInterval = 3.0;

    explicit SCH_CycleScrollView(platform::Rect frame);
    ~SCH_CycleScrollView() override;

    std::shared_ptr<CVPageControl> pageControl() const { return pageControl_; }
    void setCurrentPage(int page) { curPage_ = page; }

    std::weak_ptr<CVCycleScrollViewDatasource> datasource;
    std::weak_ptr<CVCycleScrollViewDelegate> delegate;
    void setDataource(std::weak_ptr<CVCycleScrollViewDatasource> source);
    void setDelegate(std::weak_ptr<CVCycleScrollViewDelegate> d) { delegate = std::move(d); }

    // Stops the timer and starts again at page 0 with the new page count.
    void reloadData();
    void loadData() override;
    void getDisplayImagesWithCurpage(int page);
    void setViewContent(std::shared_ptr<platform::View> view, int index);
    // The timer's action: the next page, without animation.
    void scrollImages();
    // Whether the 3-second timer runs.
    bool isAdvancing() const { return timer_ != nullptr; }

protected:
    void tapped(platform::View& view) override;
    void beganDecelerating(platform::ScrollView& scrollView) override;

private:
    void stopTimer();
    std::shared_ptr<CVPageControl> pageControl_;
    std::shared_ptr<platform::Timer> timer_;
};
