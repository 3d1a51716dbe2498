// The endless pagers: wrap-around, the timers on the clock, flicks, taps,
// reloads with fewer pages, the block-driven pager, and the picture dots.
#include <gtest/gtest.h>

#include "support/ScreenDriver.h"
#include "widgets/CVPageControl.h"
#include "widgets/CycleScrollView.h"
#include "widgets/SCH_CycleScrollView.h"
#include "widgets/TS_CycleScrollView.h"

using namespace platform;

namespace {

// Pages are views tagged 100 + index; every index asked for is recorded.
struct Pages : TS_CycleScrollViewDatasource,
               TS_CycleScrollViewDelegate,
               CVCycleScrollViewDatasource,
               CVCycleScrollViewDelegate {
    int count = 0;
    int missing = -1;  // a page the source cannot give
    std::vector<int> asked;
    std::vector<int> taps;
    int numberOfPages() override { return count; }
    std::shared_ptr<View> make(int index) {
        asked.push_back(index);
        if (index == missing) return nullptr;
        auto v = platform::make<View>(Rect(0, 0, 320, 120));
        v->tag = 100 + index;
        return v;
    }
    std::shared_ptr<View> pageAtIndex(int index) override { return make(index); }
    std::shared_ptr<View> pageAtIndex(int index, SCH_CycleScrollView&) override { return make(index); }
    void didClickPage(TS_CycleScrollView&, int index) override { taps.push_back(index); }
    void didClickPage(SCH_CycleScrollView&, int index) override { taps.push_back(index); }
    void didClickPage(SCH_CycleScrollView&, int index, View& view) override { taps.push_back(view.tag); }
};

// The tags of the three page views, left to right.
std::vector<int> shown(const homedetail::CyclePager& pager) {
    std::vector<int> out;
    for (auto& v : pager.scrollView()->subviews()) out.push_back(v->tag);
    return out;
}

// The blocks of a CycleScrollView over `pages` (held weakly, as an owner's
// blocks would capture their screen).
void attach(CycleScrollView& pager, const std::shared_ptr<Pages>& pages) {
    std::weak_ptr<Pages> weak = pages;
    pager.fetchContentViewAtIndex = [weak](int index) {
        auto p = weak.lock();
        return p ? p->make(index) : nullptr;
    };
    pager.TapActionBlock = [weak](int index) {
        if (auto p = weak.lock()) p->taps.push_back(index);
    };
}

std::function<int()> countOf(const std::shared_ptr<Pages>& pages) {
    return [pages] { return pages->count; };
}

class CycleScrollViewTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = makeWindow();
    }
    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
    std::shared_ptr<Window> window;
};

TEST_F(CycleScrollViewTest, HomePagerWrapsAroundInBothDirections) {
    auto pager = make<TS_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(pager);
    pages->count = 3;
    pager->setDataource(pages);
    EXPECT_EQ(shown(*pager), (std::vector<int>{102, 100, 101}));
    EXPECT_EQ(pager->scrollView()->contentOffset(), Point(320, 0));
    EXPECT_EQ(pager->pageControl()->numberOfPages, 3);

    pager->scrollView()->drag({0, 0});  // left from page 0
    EXPECT_EQ(pager->currentPage(), 2);
    EXPECT_EQ(pager->pageControl()->currentPage, 2);
    EXPECT_EQ(shown(*pager), (std::vector<int>{101, 102, 100}));
    pager->scrollView()->drag({640, 0});  // right from the last page
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_EQ(pager->scrollView()->contentOffset(), Point(320, 0));
    // The page views sit side by side, the scroll view three pages wide.
    auto views = pager->scrollView()->subviews();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[2]->frame(), Rect(640, 0, 320, 120));
    EXPECT_EQ(pager->scrollView()->contentSize, Size(960, 120));
}

TEST_F(CycleScrollViewTest, HomePagerAdvancesEveryFourSecondsUntilPaused) {
    auto pager = make<TS_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(pager);
    pages->count = 2;
    pager->setDataource(pages);
    EXPECT_EQ(pager->pageControl()->currentPageIndicatorTintColor, Color::rgb(68, 182, 82));

    ui.advance(3.9);
    EXPECT_EQ(pager->currentPage(), 0);
    ui.advance(0.1);
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_EQ(pager->scrollView()->contentOffset(), Point(320, 0));
    ui.advance(4);
    EXPECT_EQ(pager->currentPage(), 0);

    // The owner pauses it by moving the fire date far away, and resumes it.
    pager->animationTimer->setFireDate(Timer::kDistantFuture);
    ui.advance(20);
    EXPECT_EQ(pager->currentPage(), 0);
    pager->animationTimer->setFireDate(Timer::kDistantPast);
    ui.advance(0.01);
    EXPECT_EQ(pager->currentPage(), 1);
}

TEST_F(CycleScrollViewTest, OnePageShowsPageZeroEverywhere) {
    auto pager = make<TS_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(pager);
    pages->count = 1;
    pager->setDataource(pages);
    EXPECT_EQ(shown(*pager), (std::vector<int>{100, 100, 100}));
    for (double x : {0.0, 640.0}) {
        pager->scrollView()->drag({x, 0});
        EXPECT_EQ(pager->currentPage(), 0);
        EXPECT_EQ(pager->pageControl()->numberOfPages, 1);
    }
}

TEST_F(CycleScrollViewTest, HomePagerReloadKeepsThePageInRange) {
    auto pager = make<TS_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(pager);
    pages->count = 5;
    pager->setDataource(pages);
    pager->scrollView()->drag({0, 0});
    ASSERT_EQ(pager->currentPage(), 4);

    // Re-login with fewer banners: the pager starts again at page 0 and the
    // source is never asked for a page it does not have.
    pages->count = 2;
    pages->asked.clear();
    pager->reloadData();
    EXPECT_EQ(pager->currentPage(), 0);
    for (int i : pages->asked) EXPECT_LT(i, 2);
    ui.advance(8);
    for (int i : pages->asked) EXPECT_LT(i, 2);

    // No pages at all: what was there stays, and the timer moves nothing.
    pages->count = 0;
    pages->asked.clear();
    pager->reloadData();
    ui.advance(8);
    EXPECT_TRUE(pages->asked.empty());
    EXPECT_EQ(shown(*pager).size(), 3u);
}

TEST_F(CycleScrollViewTest, NewHomePagerWithoutPagesShowsNothing) {
    auto pager = make<TS_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(pager);
    pager->setDataource(pages);
    ui.advance(12);
    EXPECT_TRUE(shown(*pager).empty());
    EXPECT_TRUE(pages->asked.empty());
}

TEST_F(CycleScrollViewTest, TapsReportTheCurrentPage) {
    auto home = make<TS_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(home);
    pages->count = 3;
    home->setDataource(pages);
    home->setDelegate(pages);
    home->scrollView()->drag({640, 0});
    ui.tap(home->curViews()[1]);
    EXPECT_EQ(pages->taps, (std::vector<int>{1}));

    home->removeFromSuperview();
    auto shop = make<SCH_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(shop);
    shop->setDataource(pages);
    shop->setDelegate(pages);
    pages->taps.clear();
    ui.tap(shop->curViews()[1]);
    // Both operations: the index, then the tapped view (its tag).
    EXPECT_EQ(pages->taps, (std::vector<int>{0, 100}));
}

TEST_F(CycleScrollViewTest, ShopPagerSwitchesEveryThreeSecondsAndStopsOnAFlick) {
    auto pager = make<SCH_CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(pager);
    pages->count = 3;
    pager->setDataource(pages);
    EXPECT_TRUE(pager->isAdvancing());
    View::clearAnimations();
    ui.advance(3);
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_EQ(shown(*pager), (std::vector<int>{100, 101, 102}));
    EXPECT_TRUE(View::animations().empty());  // no animation
    ui.advance(6);
    EXPECT_EQ(pager->currentPage(), 0);

    // A flick that stays on the page stops the timer.
    pager->scrollView()->drag({330, 0});
    EXPECT_FALSE(pager->isAdvancing());
    ui.advance(9);
    EXPECT_EQ(pager->currentPage(), 0);
    // A flick onto the next page: the page change at the end of the
    // deceleration starts a new timer.
    pager->scrollView()->drag({500, 0});
    EXPECT_EQ(pager->currentPage(), 1);
    EXPECT_TRUE(pager->isAdvancing());
    ui.advance(3);
    EXPECT_EQ(pager->currentPage(), 2);
}

TEST_F(CycleScrollViewTest, ShopPagerWithoutAPageShowsNothingAndHasNoTimer) {
    struct Case {
        int count, missing;
    };
    for (auto c : {Case{0, -1}, Case{3, 2}, Case{3, 0}}) {
        auto pager = make<SCH_CycleScrollView>(Rect(0, 0, 320, 120));
        window->addSubview(pager);
        pages->count = c.count;
        pages->missing = c.missing;
        pager->setDataource(pages);
        EXPECT_TRUE(shown(*pager).empty()) << c.count << "/" << c.missing;
        EXPECT_FALSE(pager->isAdvancing()) << c.count << "/" << c.missing;
        pager->removeFromSuperview();
    }
}

TEST_F(CycleScrollViewTest, TimersEndWithTheirPager) {
    auto home = make<TS_CycleScrollView>(Rect(0, 0, 320, 120));
    auto shop = make<SCH_CycleScrollView>(Rect(0, 0, 320, 120));
    auto blocks = make<CycleScrollView>(Rect(0, 0, 320, 120), 3);
    pages->count = 3;
    home->setDataource(pages);
    shop->setDataource(pages);
    attach(*blocks, pages);
    blocks->setTotalPagesCount(countOf(pages));
    std::weak_ptr<View> weakHome = home, weakShop = shop, weakBlocks = blocks;
    home.reset();
    shop.reset();
    blocks.reset();
    EXPECT_TRUE(weakHome.expired());
    EXPECT_TRUE(weakShop.expired());
    EXPECT_TRUE(weakBlocks.expired());
    pages->asked.clear();
    ui.advance(12);
    EXPECT_TRUE(pages->asked.empty());
}

TEST_F(CycleScrollViewTest, BlockPagerWrapsAroundAndTapsReportTheCurrentPage) {
    auto pager = make<CycleScrollView>(Rect(0, 0, 320, 120));
    window->addSubview(pager);
    attach(*pager, pages);
    pages->count = 3;
    pager->setTotalPagesCount(countOf(pages));
    EXPECT_EQ(pager->totalPageCount(), 3);
    EXPECT_EQ(shown(*pager), (std::vector<int>{102, 100, 101}));
    EXPECT_EQ(pager->scrollView()->contentOffset(), Point(320, 0));
    EXPECT_EQ(pager->contentViews()[2]->frame(), Rect(640, 0, 320, 120));

    struct Step {
        double dragTo;
        int page;
        std::vector<int> shown;
    };
    const Step steps[] = {
        {0, 2, {101, 102, 100}},    // left from page 0
        {640, 0, {102, 100, 101}},  // right from the last page
        {640, 1, {100, 101, 102}},
        {330, 1, {100, 101, 102}},  // not far enough: back to the middle
    };
    for (auto& step : steps) {
        pager->scrollView()->drag({step.dragTo, 0});
        EXPECT_EQ(pager->currentPageIndex(), step.page) << step.dragTo;
        EXPECT_EQ(shown(*pager), step.shown) << step.dragTo;
        EXPECT_EQ(pager->scrollView()->contentOffset(), Point(320, 0)) << step.dragTo;
    }
    ui.tap(pager->contentViews()[1]);
    EXPECT_EQ(pages->taps, (std::vector<int>{1}));

    // An owner that reloads in its tap block: the tapped page view goes
    // while its recogniser runs (nothing else holds it here).
    std::weak_ptr<CycleScrollView> weak = pager;
    pager->TapActionBlock = [this, weak](int index) {
        pages->taps.push_back(index);
        pages->count = 1;
        if (auto p = weak.lock()) p->setTotalPagesCount(countOf(pages));
    };
    std::weak_ptr<View> tapped = pager->contentViews()[1];
    pager->contentViews()[1]->gestureRecognizers()[0]->fire();
    EXPECT_TRUE(tapped.expired());
    EXPECT_EQ(pages->taps, (std::vector<int>{1, 1}));
    EXPECT_EQ(pager->currentPageIndex(), 0);
    EXPECT_EQ(shown(*pager), (std::vector<int>{100, 100, 100}));
}

TEST_F(CycleScrollViewTest, BlockPagerTimerRestsUntilPagesComeAndWhileAFingerDrags) {
    auto pager = make<CycleScrollView>(Rect(0, 0, 320, 120), 5);
    window->addSubview(pager);
    attach(*pager, pages);
    ui.advance(30);  // no pages yet: the timer rests
    EXPECT_TRUE(pages->asked.empty());

    pages->count = 3;
    pager->setTotalPagesCount(countOf(pages));
    ui.advance(4.9);
    EXPECT_EQ(pager->currentPageIndex(), 0);
    ui.advance(0.1);
    EXPECT_EQ(pager->currentPageIndex(), 1);
    EXPECT_EQ(pager->scrollView()->contentOffset(), Point(320, 0));
    ui.advance(10);
    EXPECT_EQ(pager->currentPageIndex(), 0);  // wrapped around

    // A drag 3 s into the interval: the next advance comes a whole interval
    // after the finger lets go, not at the old time.
    ui.advance(3);
    pager->scrollView()->drag({640, 0});
    EXPECT_EQ(pager->currentPageIndex(), 1);
    ui.advance(4.9);
    EXPECT_EQ(pager->currentPageIndex(), 1);
    ui.advance(0.1);
    EXPECT_EQ(pager->currentPageIndex(), 2);

    // The owner pauses and resumes the timer.
    pager->animationTimer->pauseTimer();
    ui.advance(60);
    EXPECT_EQ(pager->currentPageIndex(), 2);
    pager->animationTimer->resumeTimer();
    ui.run();
    EXPECT_EQ(pager->currentPageIndex(), 0);
}

TEST_F(CycleScrollViewTest, BlockPagerWithOnePageShowsItEverywhere) {
    auto pager = make<CycleScrollView>(Rect(0, 0, 320, 120), 2);
    window->addSubview(pager);
    attach(*pager, pages);
    pages->count = 1;
    pager->setTotalPagesCount(countOf(pages));
    EXPECT_EQ(shown(*pager), (std::vector<int>{100, 100, 100}));
    for (double x : {0.0, 640.0}) {
        pager->scrollView()->drag({x, 0});
        EXPECT_EQ(pager->currentPageIndex(), 0);
    }
    ui.advance(4);
    EXPECT_EQ(pager->currentPageIndex(), 0);
    EXPECT_EQ(shown(*pager), (std::vector<int>{100, 100, 100}));
    for (int i : pages->asked) EXPECT_EQ(i, 0);
}

TEST_F(CycleScrollViewTest, BlockPagerNeverNamesAPageItDoesNotHave) {
    auto pager = make<CycleScrollView>(Rect(0, 0, 320, 120), 4);
    window->addSubview(pager);
    attach(*pager, pages);
    pages->count = 5;
    pager->setTotalPagesCount(countOf(pages));
    pager->scrollView()->drag({0, 0});
    ASSERT_EQ(pager->currentPageIndex(), 4);
    auto oldPage = pager->contentViews()[1];

    // The pages are gone: nothing stays on show, a tap on the page that was
    // shown reports nothing, and the timer rests.
    pages->count = 0;
    pages->asked.clear();
    pager->setTotalPagesCount(countOf(pages));
    EXPECT_TRUE(shown(*pager).empty());
    oldPage->gestureRecognizers()[0]->fire();
    EXPECT_TRUE(pages->taps.empty());
    ui.advance(20);
    EXPECT_TRUE(pages->asked.empty());

    // Fewer pages than the page shown before: page 0 again.
    pages->count = 2;
    pager->setTotalPagesCount(countOf(pages));
    EXPECT_EQ(pager->currentPageIndex(), 0);
    ui.advance(12);
    for (int i : pages->asked) EXPECT_LT(i, 2);

    // No view for a page, or no page block: an empty pager, taps report nothing.
    pages->missing = 1;
    pager->setTotalPagesCount(countOf(pages));
    EXPECT_TRUE(shown(*pager).empty());
    pager->fetchContentViewAtIndex = nullptr;
    pager->setTotalPagesCount(countOf(pages));
    EXPECT_TRUE(shown(*pager).empty());
    ui.advance(12);
    EXPECT_TRUE(pages->taps.empty());
}

TEST_F(CycleScrollViewTest, PictureDotsShowTheNormalImageOnTheCurrentDotOnly) {
    auto pc = make<CVPageControl>(Rect(0, 90, 320, 30));
    pc->updateDots();  // no dots yet: nothing
    EXPECT_TRUE(pc->subviews().empty());
    pc->setNumberOfPages(4);
    for (int page : {0, 2, 3, 1}) {
        pc->setCurrentPage(page);
        ASSERT_EQ(pc->subviews().size(), 4u);
        for (int i = 0; i < 4; ++i) {
            auto& dot = pc->subviews()[static_cast<std::size_t>(i)];
            ASSERT_EQ(dot->subviews().size(), 1u);  // one image view, made once
            auto iv = std::dynamic_pointer_cast<ImageView>(dot->subviews()[0]);
            ASSERT_TRUE(iv && iv->image);
            EXPECT_EQ(iv->image->name(), i == page ? "img_pagecontrol.png" : "img_pagecontrol_f.png");
            EXPECT_EQ(iv->frame(), Rect(0, 0, 7, 7));
        }
    }
}

}  // namespace
