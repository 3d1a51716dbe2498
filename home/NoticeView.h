// The Home tab's notice strip: the current child's latest school notices,
// one page each (text and date), swiped by hand with a row of dots along
// the bottom. A page is built and added to the scroll view only when it or
// a neighbour becomes current, and let go once it is neither: a child with
// thousands of notices costs three pages. The strip reads the notices where
// they lie (the child's, shared), it copies none. No timer.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SimpleControls.h"

#include "common/HomeNotice.h"

// One page of the strip: the notice text on one line and its date below
// on the right.
class NoticeLabel : public platform::View {
public:
    explicit NoticeLabel(platform::Rect frame);

    std::shared_ptr<platform::Label> contentLabel;
    std::shared_ptr<platform::Label> createTimeLabel;
};

class NoticeView : public platform::View {
public:
    using Notices = std::shared_ptr<const std::vector<StripNotice>>;
    // One page per notice, page 0 in place. Null reads as no notice.
    NoticeView(platform::Rect frame, Notices notices);
    ~NoticeView() override;

    // The notices given at creation; setting them later rebuilds nothing.
    Notices notices;
    void setNotices(Notices list) { notices = std::move(list); }

    std::shared_ptr<platform::ScrollView> myScrollView;
    std::shared_ptr<platform::PageControl> pageControl;
    // One entry per notice: the page while it is built (null otherwise).
    std::vector<std::shared_ptr<NoticeLabel>> viewsArray;
    std::int32_t kNumberOfPages = 0;

    // One empty entry per notice; page 0 and its neighbour built.
    void createPages();
    // Builds page `page` unless it is (nothing outside 0 … pages − 1).
    void buildPage(std::int32_t page);
    // Builds page `page` and puts it into the scroll view (nothing outside
    // 0 … pages − 1).
    void loadScrollViewWithPage(std::int32_t page);
    // The scroll view moved: the dot follows the page fully in place, its
    // neighbours are placed and the pages farther away let go.
    void scrollViewDidScroll(platform::ScrollView& scrollView);

private:
    class Link;
    std::shared_ptr<Link> link_;
    std::vector<std::int32_t> built_;  // the pages built now
};
