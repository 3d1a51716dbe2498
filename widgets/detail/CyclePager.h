// What the endless pagers share: a paged scroll view three pages wide
// that rests on the middle page, the current page index with wrap-around,
// the page change when a side page is fully in place, the return to the
// middle after a flick, and the tap on a page view.
//
// The scroll view's delegate and every callback (timers, tap recognisers)
// reach the pager through a link that the pager cuts when it goes, so a
// page view or a timer that outlives its pager calls nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Timer.h"
#include "platform/ui/ScrollView.h"

namespace homedetail {

class CyclePager : public platform::View {
public:
    explicit CyclePager(platform::Rect frame);
    ~CyclePager() override;

    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    int currentPage() const { return curPage_; }
    int totalPages() const { return totalPages_; }
    // The three content views: previous, current, next (empty when none).
    const std::vector<std::shared_ptr<platform::View>>& curViews() const { return curViews_; }

    // v = -1 becomes n - 1, then v = n becomes 0.
    std::int32_t validPageValue(int value) const;

    // Page views of the scroll view, fetched again around curPage.
    virtual void loadData() = 0;

protected:
    // The hooks of the scroll view's delegate.
    virtual void scrolled(platform::ScrollView& scrollView);
    virtual void endedDecelerating(platform::ScrollView& scrollView);
    virtual void beganDecelerating(platform::ScrollView&) {}
    virtual void beganDragging(platform::ScrollView&) {}
    virtual void endedDragging(platform::ScrollView&) {}
    // A tap on page view `view`.
    virtual void tapped(platform::View& view) = 0;

    // The views of the pages before, at and after `page` (previous and
    // next around curPage), or nothing when `pageAt` has no view for one.
    std::vector<std::shared_ptr<platform::View>> fetchAround(
        int page, const std::function<std::shared_ptr<platform::View>(int)>& pageAt) const;
    // Puts the three views side by side in the scroll view and brings it back
    // to the middle without animation.
    void placeCurViews();
    // Makes view `i` of curViews touchable with a tap recogniser, moves it
    // right by i times its width and adds it to the scroll view.
    void placeView(std::size_t i);
    // Makes `view` touchable with a tap recogniser that calls tapped().
    void addTapRecognizer(platform::View& view);
    // A repeating timer on the main loop that calls `fired` on this pager
    // while it lives.
    std::shared_ptr<platform::Timer> makeTimer(double interval, void (CyclePager::*fired)());

    std::shared_ptr<platform::ScrollView> scrollView_;
    int totalPages_ = 0;
    int curPage_ = 0;
    std::vector<std::shared_ptr<platform::View>> curViews_;

private:
    struct Link;
    std::shared_ptr<Link> link_;
    std::shared_ptr<platform::ScrollViewDelegate> scrollDelegate_;
};

}  // namespace homedetail
