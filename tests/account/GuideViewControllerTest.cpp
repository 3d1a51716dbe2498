// The welcome guide: paging, the page dots and the tap on the last page.
#include "account/GuideViewController.h"

#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// A delegate that counts removeGuideView calls, so the test can see the last-page tap end the
// guide exactly once.
struct Remover : UseGuideDelegate {
    int removed = 0;
    void removeGuideView() override { ++removed; }
};

class GuideViewControllerTest : public testsupport::ScreenTest {};

TEST_F(GuideViewControllerTest, PagesFollowTheScrollAndTheLastPageEndsTheGuide) {
    auto window = makeWindow();
    auto guide = std::make_shared<GuideViewController>();
    auto remover = std::make_shared<Remover>();
    guide->delegate = remover;
    window->setRootViewController(guide);
    ui.run();
    // Four pages 320 wide give a content width of 4 × 320 = 1280.
    ASSERT_EQ(guide->pages.size(), 4u);
    EXPECT_EQ(guide->scrollView->contentSize.width, 1280);
    EXPECT_TRUE(guide->scrollView->pagingEnabled);
    // The 21-high dots sit 71 points above the bottom of a 568-high screen, so y = 568 − 71 = 497.
    EXPECT_EQ(guide->pageControl->frame(), Rect(0, 568 - 71, 320, 21));
    // Offsets are visited out of order, so the current page must come from offset / 320, for
    // example 640 / 320 = 2, and not from counting scrolls.
    for (int page : {2, 1, 3}) {
        guide->scrollView->setContentOffset(Point{320.0 * page, 0});
        EXPECT_EQ(guide->pageControl->currentPage, page);
    }
    // Only the last page takes a tap: page 2 has no recognizers, and the remover count stays 0
    // until page 3 is tapped.
    EXPECT_TRUE(guide->pages[2]->gestureRecognizers().empty());
    EXPECT_EQ(remover->removed, 0);
    ASSERT_TRUE(ui.tap(guide->pages[3]));
    EXPECT_EQ(remover->removed, 1);
}

}  // namespace
