// The Home screen's banners, grid and red marks on their own, in a bare
// scroll view with a recording host instead of the Home screen: the banner
// area built once per school, its pages and taps, the nine buttons titled
// per school type, and the marks on the grid, the notice dot and the dock.
#include <gtest/gtest.h>

#include "common/Banner.h"
#include "common/LogInResult.h"
#include "home/AdViewController.h"
#include "home/HomeGrid.h"
#include "platform/Json.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UI.h"
#include "tests/home/HomeTestSupport.h"
#include "widgets/HomeBtn.h"
#include "widgets/SADock.h"

using namespace platform;
using hometest::child;
using hometest::loginReply;

namespace {

// The Home screen as the grid sees it, recorded.
struct GridHost : HomeGridHost {
    // gridWidth() reports this, and 320 matches the scroll view's width, so the placeholder and
    // banner pages come out 320 wide.
    double width = 320;
    // Each page the grid asks to show, in order; the tap test reads these back to see which banner
    // opened what.
    std::vector<std::shared_ptr<ViewController>> shown;
    double gridWidth() override { return width; }
    void showBannerPage(const std::shared_ptr<ViewController>& page) override { shown.push_back(page); }
    // These fixed codes feed the address of a type "K" banner; the tap test rebuilds the same
    // address from "P1" and "1".
    std::string bannerParentCode() const override { return "P1"; }
    std::string bannerUserType() const override { return "1"; }
};

// Builds an Advertising from a type, title and address, with content wrapping the title in a
// paragraph so each banner has body text.
std::shared_ptr<Advertising> banner(const std::string& type, const std::string& title, const std::string& url) {
    auto ad = std::make_shared<Advertising>();
    ad->type = type;
    ad->title = title;
    ad->adUrl = url;
    ad->content = "<p>" + title + "</p>";
    return ad;
}

class HomeGridPiecesTest : public hometest::HomeTest {
protected:
    // Looks a button up by its tag rather than its position, giving nullptr when no button has
    // that tag.
    std::shared_ptr<HomeBtn> button(int tag) {
        for (auto& b : grid->gridButtons)
            if (b->tag == tag) return b;
        return nullptr;
    }
    // Keeps the parsed login reply in result and hands back its students in reply order.
    std::vector<std::shared_ptr<Student>> children(Json kids) {
        result = LogInResult::loginResultWithDict(loginReply(std::move(kids)));
        return result->result->students;
    }
    // How many banner areas the scroll view holds.
    int bannerAreas() const {
        int n = 0;
        for (auto& v : scroll->subviews())
            if (v == grid->AdImageView || v == grid->adPlaceholderView) ++n;
        return n;
    }

    GridHost host;
    // host is declared before grid, so it is already built when the grid is constructed with it.
    std::shared_ptr<HomeGrid> grid = std::make_shared<HomeGrid>(host);
    std::shared_ptr<ScrollView> scroll = make<ScrollView>(Rect(0, 0, 320, 455));
    std::shared_ptr<LogInResult> result;
};

TEST_F(HomeGridPiecesTest, TheBannerAreaIsBuiltOnceAndAdvancesOnlyWithTwoBanners) {
    // With no _ads, only a placeholder of banner height across the full width is made, and no
    // banner view.
    grid->initAdView(*scroll, grid);
    ASSERT_TRUE(grid->adPlaceholderView);
    EXPECT_FALSE(grid->AdImageView);
    EXPECT_EQ(grid->adPlaceholderView->frame(), Rect(0, 0, 320, HomeGrid::kBannerHeight));

    // With one banner the placeholder is swapped for the live view: still one area, one page.
    grid->_ads = {banner("L", "春游", "http://a/1")};
    grid->initAdView(*scroll, grid);
    ASSERT_TRUE(grid->AdImageView);
    EXPECT_FALSE(grid->adPlaceholderView);
    EXPECT_EQ(bannerAreas(), 1);
    EXPECT_EQ(grid->numberOfPages(), 1);
    grid->startOrPauseBanners(true);
    // The timer is checked only if one exists; starting then leaves its fire date at the distant
    // future, since a single page has nowhere to advance.
    if (auto timer = grid->AdImageView->animationTimer) {
        EXPECT_EQ(timer->fireDate(), Timer::kDistantFuture) << "one banner does not advance";
    }

    // With a second banner and a rebuild, the old area is removed; starting now sets the fire date
    // to the distant past, and pausing puts it back to the distant future.
    grid->_ads.push_back(banner("K", "义卖", "http://a/2"));
    grid->initAdView(*scroll, grid);
    EXPECT_EQ(bannerAreas(), 1) << "the previous area has gone";
    ASSERT_TRUE(grid->AdImageView->animationTimer);
    grid->startOrPauseBanners(true);
    EXPECT_EQ(grid->AdImageView->animationTimer->fireDate(), Timer::kDistantPast);
    grid->startOrPauseBanners(false);
    EXPECT_EQ(grid->AdImageView->animationTimer->fireDate(), Timer::kDistantFuture);

    // A page carries its banner's title; one past the end is the bare placeholder.
    auto page = std::dynamic_pointer_cast<ImageView>(grid->pageAtIndex(1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->accessibilityLabel, "义卖");
    EXPECT_EQ(page->frame().width(), 320);
    // Index 2 with two banners is past the end, yet it still yields an image view, with an empty
    // label.
    auto past = std::dynamic_pointer_cast<ImageView>(grid->pageAtIndex(2));
    ASSERT_TRUE(past);
    EXPECT_EQ(past->accessibilityLabel, "");
}

TEST_F(HomeGridPiecesTest, ATappedBannerOpensItsPageByType) {
    grid->_ads = {banner("L", "春游", "http://a/1"), banner("K", "义卖", "http://a/2"),
                  banner("X", "别的", "http://a/3")};
    grid->initAdView(*scroll, grid);
    // Taps on 0, 1, 2, 3 and -1: only 0 (type L) and 1 (type K) reach the host, because type X
    // opens nothing and 3 and -1 are out of range.
    for (int index : {0, 1, 2, 3, -1}) grid->didClickPage(*grid->AdImageView, index);
    ASSERT_EQ(host.shown.size(), 2u) << "an unknown type and a page out of range open nothing";
    // Type L opens its own address unchanged and keeps its type.
    auto plain = std::dynamic_pointer_cast<AdViewController>(host.shown[0]);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->urlStr, "http://a/1");
    EXPECT_EQ(plain->type, "L");
    auto account = std::dynamic_pointer_cast<AdViewController>(host.shown[1]);
    ASSERT_TRUE(account);
    // Type K opens an address built from its banner address, the host's parent code "P1" and the
    // user type "1".
    EXPECT_EQ(account->urlStr, AdViewController::kBannerAddress("http://a/2", "P1", "1"));
}

TEST_F(HomeGridPiecesTest, TheNineButtonsAreTitledForTheChildsSchoolType) {
    auto kids = children(hometest::twoChildren());
    grid->initFunctionBtnWithStudent(kids[0], *scroll, 215);
    ASSERT_EQ(grid->gridButtons.size(), 9u);
    // The grid backdrop spans the full width and is square, 320 by 320, starting at the given top
    // of 215.
    EXPECT_EQ(grid->downImageView->frame(), Rect(0, 215, 320, 320));
    // Each tag is 1000 times the row plus the column counted from zero, in row order, and each
    // title comes from nameList at the same position.
    const int tags[] = {1000, 1001, 1002, 2000, 2001, 2002, 3000, 3001, 3002};
    for (std::size_t n = 0; n < 9; ++n) {
        EXPECT_EQ(grid->gridButtons[n]->tag, tags[n]);
        EXPECT_EQ(grid->gridButtons[n]->nameLabel->text, grid->nameList[n]);
    }
    // Tag 2002 is at x = 2 × 320/3 ≈ 213.3 and y = 320/3 ≈ 106.7, each side ≈ 106.7.
    EXPECT_EQ(button(2002)->frame(), Rect(320.0 * 2 / 3, 320.0 / 3, 320.0 / 3, 320.0 / 3));  // row 2, column 3

    // A kindergarten child: the middle three change, the rest stay.
    grid->updateGridTitles(kids[1].get());
    // updateGridTitles retitles in place; for the type K child only 1002, 2000 and 2001 change,
    // and switching back to kids[0] restores 1002's title.
    EXPECT_EQ(button(1002)->nameLabel->text, "本周计划");
    EXPECT_EQ(button(2000)->nameLabel->text, "育儿园");
    EXPECT_EQ(button(2001)->nameLabel->text, "教育日志");
    EXPECT_EQ(button(1000)->nameLabel->text, "班级圈");
    grid->updateGridTitles(kids[0].get());
    EXPECT_EQ(button(1002)->nameLabel->text, "课程表");

    // Built for a kindergarten child from the start.
    auto kinder = std::make_shared<HomeGrid>(host);
    kinder->initFunctionBtnWithStudent(kids[1], *scroll, 0);
    EXPECT_EQ(kinder->gridButtons[2]->nameLabel->text, "本周计划");
}

TEST_F(HomeGridPiecesTest, MarksFollowEachChildsNewsOnTheGridTheNoticeDotAndTheDock) {
    // Child A is type X with a class post time; child B is type K with only a homework time.
    auto kidA = child("A1", "小明", "SC1", "X", "CL1");
    auto kidB = child("B2", "小红", "SC2", "K", "CL2");
    kidA["classPostTime"] = "2023-11-10 08:00:00";
    kidB["homeWorkTime"] = "2023-11-10 08:00:00";  // no button of a kindergarten grid shows it
    auto kids = children(Json::array({kidA, kidB}));
    grid->initFunctionBtnWithStudent(kids[0], *scroll, 215);
    // A dock with one item, whose markView shows whether any child is marked.
    auto dock = std::make_shared<SADock>(Rect(0, 519, 320, 49));
    dock->addItemWithIcon("mk_home-gray.png", "mk_home-green.png", "首页");
    auto item = dock->items().front();
    auto noticeDot = make<ImageView>(Rect(0, 0, 8, 8));

    // judgeStudent marks A for its class post and leaves B unmarked; a marked child unhides the
    // dock item's mark.
    grid->judgeStudent(kids, item);
    EXPECT_TRUE(kids[0]->isMark);
    EXPECT_FALSE(kids[1]->isMark);
    EXPECT_FALSE(item->markView->hidden);
    // For the child at index 0, only button 1000 shows a mark, the notice dot stays hidden, and
    // the grid keeps A's class post time.
    grid->hideOrDisplayMarkView(kids, 0, noticeDot);
    for (auto& b : grid->gridButtons) EXPECT_EQ(b->markImgView->hidden, b->tag != 1000) << b->tag;
    EXPECT_TRUE(noticeDot->hidden);
    EXPECT_EQ(grid->classPostTime, "2023-11-10 08:00:00");

    // The class circle saw the post: every mark goes.
    UserDefaults::standard().setString("ClassFieldRefeshLastTime_CL1", "2023-11-10 08:00:00");
    grid->judgeStudent(kids, item);
    EXPECT_TRUE(item->markView->hidden);
    grid->hideOrDisplayMarkView(kids, 0, noticeDot);
    for (auto& b : grid->gridButtons) EXPECT_TRUE(b->markImgView->hidden) << b->tag;

    // No current child: nothing is marked, and nothing breaks.
    grid->hideOrDisplayMarkView(kids, 5, noticeDot);
    grid->judgeStudent({}, nullptr);
    for (auto& b : grid->gridButtons) EXPECT_TRUE(b->markImgView->hidden) << b->tag;
}

}  // namespace
