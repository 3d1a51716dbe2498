// The notice strip (pages, dots) and the school notice list driven against
// the application-server peer: the request, the saved refresh time, empty
// and refused replies, network failures and the pull that retries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Classes.h"
#include "common/HomeNotice.h"
#include "home/NoticeView.h"
#include "home/NoticeViewController.h"
#include "home/SchoolSquareTableViewCell.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "tests/home/HomeTestSupport.h"

using namespace platform;
using testsupport::PeerReply;

namespace {

// A notice of the login reply as the strip keeps it.
StripNotice notice(const std::string& content, const std::string& time) {
    // Only `content` and `createTime` vary; the code, title and writer are fixed because no strip
    // test reads them.
    return StripNotice::stripNoticeWithDict(
        {{"noticeCode", "N"}, {"content", content}, {"createTime", time}, {"title", "标题"}, {"writer", "教务处"}});
}

// NoticeView takes its notices as a shared pointer to a const vector, so each strip test wraps its
// list here and hands it over by value.
NoticeView::Notices shared(std::vector<StripNotice> list) {
    return std::make_shared<const std::vector<StripNotice>>(std::move(list));
}

// A plain screen fixture is enough because the strip is built on its own, with no signed-in family
// and no navigation.
class NoticeStripTest : public testsupport::ScreenTest {};

TEST_F(NoticeStripTest, OnePagePerNoticeAndTheDotMovesOnlyOnceAPageIsInPlace) {
    // With a 200 by 60 strip and three notices there are three pages, so the content is 3 × 200 =
    // 600 wide and the page control takes the bottom 20 points, from y 40.
    NoticeView strip(Rect(0, 0, 200, 60),
                     shared({notice("一", "2023-11-01 08:00:00"), notice("二", "2023-11-02 09:30:00"),
                             notice("三", "2023-11-03 10:00:00")}));
    EXPECT_EQ(strip.kNumberOfPages, 3);
    EXPECT_EQ(strip.pageControl->numberOfPages, 3);
    EXPECT_EQ(strip.pageControl->frame(), Rect(0, 40, 200, 20));
    EXPECT_EQ(strip.myScrollView->contentSize.width, 600);
    ASSERT_EQ(strip.viewsArray.size(), 3u);
    EXPECT_EQ(strip.viewsArray[1]->contentLabel->text, "二");
    // The time label keeps only the date part of "2023-11-02 09:30:00".
    EXPECT_EQ(strip.viewsArray[1]->createTimeLabel->text, "2023-11-02");
    // Only page 0 is in the scroll view at first.
    EXPECT_EQ(strip.myScrollView->subviews().size(), 1u);

    // An offset of 150 is most of the way to page 1, yet the dot must stay on 0; it moves only at
    // 200, a whole page width.
    strip.myScrollView->setContentOffset({150, 0});
    EXPECT_EQ(strip.pageControl->currentPage, 0);
    strip.myScrollView->setContentOffset({200, 0});
    EXPECT_EQ(strip.pageControl->currentPage, 1);
    // Once page 1 is in place, its neighbour page 2 is already built at x = 2 × 200 = 400 and
    // added to the scroll view, ready to be swiped in.
    EXPECT_EQ(strip.viewsArray[2]->frame(), Rect(400, 0, 200, 60));
    EXPECT_EQ(strip.viewsArray[2]->superview(), strip.myScrollView.get());
    // Bouncing past either end keeps the dot on a page that exists.
    strip.myScrollView->setContentOffset({-50, 0});
    EXPECT_EQ(strip.pageControl->currentPage, 0);
    strip.myScrollView->setContentOffset({700, 0});
    EXPECT_EQ(strip.pageControl->currentPage, 2);
}

// A child with thousands of notices: only the page in place and its
// neighbours exist, whether the strip is swiped page by page or jumps.
TEST_F(NoticeStripTest, ThousandsOfNoticesCostThePagesAroundTheOneInPlace) {
    std::vector<StripNotice> many;
    // 5000 pages of width 200 make a content width of 1,000,000.
    for (int i = 0; i < 5000; ++i) many.push_back(notice("通知 " + std::to_string(i), "2023-11-01 08:00:00"));
    NoticeView strip(Rect(0, 0, 200, 60), shared(std::move(many)));
    EXPECT_EQ(strip.kNumberOfPages, 5000);
    EXPECT_EQ(strip.myScrollView->contentSize.width, 200.0 * 5000);
    // viewsArray holds one slot per page but only built pages are non-null, so counting the set
    // slots counts the views that exist.
    const auto builtPages = [&] {
        return std::count_if(strip.viewsArray.begin(), strip.viewsArray.end(), [](const auto& v) { return v; });
    };
    EXPECT_LE(builtPages(), 3);
    // The sequence steps forward one page at a time, steps back, then jumps to the middle, the
    // last page and the first. After each move the page in place must exist at x = 200 × page with
    // its own text, and at most three views may be alive, so pages left behind must be released.
    for (int page : {1, 2, 3, 4, 3, 2, 2500, 4999, 0}) {
        SCOPED_TRACE(page);
        strip.myScrollView->setContentOffset({200.0 * page, 0});
        EXPECT_EQ(strip.pageControl->currentPage, page);
        // `at` makes an index outside the array fail the test instead of reading past it.
        const auto& shown = strip.viewsArray.at(static_cast<std::size_t>(page));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->superview(), strip.myScrollView.get());
        EXPECT_EQ(shown->frame(), Rect(200.0 * page, 0, 200, 60));
        EXPECT_EQ(shown->contentLabel->text, "通知 " + std::to_string(page));
        EXPECT_LE(builtPages(), 3);
        EXPECT_LE(strip.myScrollView->subviews().size(), 3u);
    }
}

TEST_F(NoticeStripTest, PlacingAPageOutsideTheStripDoesNothing) {
    NoticeView strip(Rect(0, 0, 200, 60), shared({notice("一", "2023-11-01 08:00:00")}));
    // In a one-page strip only page 0 is valid, so both -1 and 1 must add nothing to the scroll
    // view.
    strip.loadScrollViewWithPage(-1);
    strip.loadScrollViewWithPage(1);
    EXPECT_EQ(strip.myScrollView->subviews().size(), 1u);
    // An empty brace list gives a null Notices pointer; scrolling this strip must not fail, and it
    // has no pages.
    NoticeView empty(Rect(0, 0, 200, 60), {});
    empty.myScrollView->setContentOffset({100, 0});
    EXPECT_EQ(empty.kNumberOfPages, 0);
    // Notices set later rebuild nothing: a page beyond them shows empty.
    NoticeView fewer(Rect(0, 0, 200, 60),
                     shared({notice("一", "2023-11-01 08:00:00"), notice("二", "2023-11-02 08:00:00"),
                             notice("三", "2023-11-03 08:00:00")}));
    fewer.setNotices(shared({}));
    fewer.myScrollView->setContentOffset({400, 0});
    // Scrolling to 400 reaches page 2, which is still built but finds no third notice in the new
    // empty list; page 1, built while showing page 0, keeps its old text.
    ASSERT_TRUE(fewer.viewsArray.at(2));
    EXPECT_EQ(fewer.viewsArray[2]->contentLabel->text, "");
    EXPECT_EQ(fewer.viewsArray[1]->contentLabel->text, "二");
}

// Reuses the Home fixture's signed-in peer, window and driver, but roots the navigation at the
// notice list instead of the Home tab.
class NoticeListTest : public hometest::HomeTest {
protected:
    void openList() {
        window = makeWindow();
        auto reply = LogInResult::loginResultWithDict(hometest::loginReply(hometest::twoChildren()));
        list = std::make_shared<NoticeViewController>();
        // Child A1 has class CL1, and together with school SC1 this chooses both the saved-time
        // key `_SC1_CL1` and the request's school and class codes.
        list->student = reply->result->students[0];
        list->schoolCode = "SC1";
        nav = std::make_shared<NavigationController>(list);
        window->setRootViewController(nav);
        ui.run();
    }
    // Lets the automatic first load go out and come back.
    void firstLoad() {
        // The first load does not leave at open (the request count is still 0), so 0.5 s of clock
        // lets it go out. The wait for `_reloading` to clear lets the reply arrive, and the final
        // run lets the table and HUD update.
        ui.advance(0.5);
        ASSERT_TRUE(runUntil([&] { return !list->_reloading; }));
        ui.run();
    }
    // Builds a success reply ("00") with `n` rows whose days run 01, 02 and so on; the single "0"
    // prefix keeps the date well formed only for n up to 9.
    static Json notices(int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"title", "通知" + std::to_string(i)},
                            {"content", "内容"},
                            {"createTime", "2023-11-0" + std::to_string(i + 1) + " 08:00:00"}});
        return {{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", list}};
    }
    // Empty until a load that returned rows has stored the time under the key for SC1 and CL1.
    std::optional<std::string> saved() {
        return UserDefaults::standard().stringForKey("HomeWorkRefeshLastTime_SC1_CL1");
    }

    std::shared_ptr<NoticeViewController> list;
};

TEST_F(NoticeListTest, OpensWithTheWholeListAndSavesTheTime) {
    // An older saved time is picked up into `lastTime` at open, yet the request below still
    // carries the epoch time.
    UserDefaults::standard().setString("HomeWorkRefeshLastTime_SC1_CL1", "2023-10-01 00:00:00");
    peer.setReply("GETNOTICES", PeerReply::encodedJson(notices(2)));
    openList();
    EXPECT_EQ(nav->navigationBar()->title(), "通知");
    EXPECT_EQ(list->lastTime, "2023-10-01 00:00:00");
    // The header already shows Loading at open, before any request has gone out.
    EXPECT_EQ(list->refreshHeaderView->state(), RefreshState::Loading);
    EXPECT_EQ(peer.requestCount(), 0u);
    firstLoad();
    ASSERT_EQ(peer.requestCount(), 1u);
    // The saved time is never sent: every load asks for the whole list.
    EXPECT_EQ(
        peer.requests()[0].packet,
        R"({"requestType":"GETNOTICES","schoolCode":"SC1","parentCode":"P1","lastTime":"1970-01-01 00:00:00","classCode":"CL1"})");
    EXPECT_EQ(list->dataList.size(), 2u);
    EXPECT_TRUE(ui.sees("通知1"));
    // A successful load saves the clock's current time in the same format that the request uses.
    EXPECT_EQ(saved(), formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(list->refreshHeaderView->state(), RefreshState::Normal);
}

TEST_F(NoticeListTest, AnEmptyListChangesNothing) {
    // An empty success list stores no time, shows neither the empty text nor a HUD message, and
    // leaves the list as it was.
    peer.setReply("GETNOTICES", PeerReply::json(notices(0)));
    openList();
    firstLoad();
    EXPECT_TRUE(list->dataList.empty());
    EXPECT_FALSE(saved());
    EXPECT_FALSE(ui.sees(NoticeViewController::kEmptyText));
    EXPECT_EQ(ui.hudText(), "");
}

TEST_F(NoticeListTest, ARefusedFirstLoadSaysSoAndAPullStillRetries) {
    // Queued replies are served in order: the first load is refused with "01", and the later pull
    // gets one notice.
    peer.queueReply("GETNOTICES", PeerReply::json({{"RETURN_CODE", "01"}, {"RETURN_MSG", "学校未开通"}}));
    peer.queueReply("GETNOTICES", PeerReply::json(notices(1)));
    openList();
    firstLoad();
    EXPECT_EQ(ui.hudText(), "学校未开通");
    EXPECT_TRUE(ui.sees(NoticeViewController::kEmptyText));
    EXPECT_FALSE(saved());
    // The refusal message leaves the HUD within 0.75 s.
    ui.advance(0.75);
    EXPECT_EQ(ui.hudText(), "");

    // Holding the reply keeps the pull in flight, so `_reloading` can be seen true before the
    // reply is released.
    holdReplies();
    ui.pullToRefresh(*list->myTableView);
    EXPECT_TRUE(list->_reloading);
    releaseReplies();
    ASSERT_TRUE(runUntil([&] { return !list->_reloading; }));
    ui.run();
    EXPECT_EQ(peer.requestCount(), 2u);
    EXPECT_EQ(list->dataList.size(), 1u);
    EXPECT_FALSE(ui.sees(NoticeViewController::kEmptyText));
    EXPECT_TRUE(saved());
}

TEST_F(NoticeListTest, FailuresAfterRowsKeepTheRows) {
    // The three loads get two rows, a refusal "忙", and then a closed connection, which the list
    // reports as "网络连接失败".
    peer.queueReply("GETNOTICES", PeerReply::json(notices(2)));
    peer.queueReply("GETNOTICES", PeerReply::json({{"RETURN_CODE", "01"}, {"RETURN_MSG", "忙"}}));
    peer.queueReply("GETNOTICES", PeerReply::close());
    openList();
    firstLoad();
    auto first = saved();
    // "上次更新" tells when the list came, not when the last pull was tried.
    const std::string updated = list->refreshHeaderView->lastUpdatedLabel()->text;
    EXPECT_EQ(updated, "上次更新: " + formatDate(platform::clock().now(), "MM'-'dd HH':'mm':'ss"));
    for (const char* message : {"忙", "网络连接失败"}) {
        // Advancing one second before each pull means that an updated "上次更新" time would differ in
        // its seconds.
        ui.advance(1);
        ui.pullToRefresh(*list->myTableView);
        ASSERT_TRUE(runUntil([&] { return !list->_reloading; }));
        ui.run();
        EXPECT_EQ(ui.hudText(), message);
        EXPECT_EQ(list->dataList.size(), 2u);
        EXPECT_FALSE(ui.sees(NoticeViewController::kEmptyText));
        EXPECT_EQ(saved(), first);
        EXPECT_EQ(list->refreshHeaderView->lastUpdatedLabel()->text, updated) << message;
    }
}

TEST_F(NoticeListTest, RowsAreTheCardHeightPlusTheBadgeSpace) {
    // 400 characters make the content taller than 100, so the row height depends on the measured
    // text.
    auto longText = std::string(400, 'x');
    Json reply = notices(1);
    reply["RESULT"][0]["content"] = longText;
    peer.setReply("GETNOTICES", PeerReply::json(reply));
    openList();
    firstLoad();
    ASSERT_EQ(list->dataList.size(), 1u);
    auto& n = *list->dataList[0];
    // The card is the title height + 35 + content height + 15, summed in float precision; the row
    // is expected to be 54 taller than the card.
    double card = static_cast<float>(n.titleSize.height) + 35.0f + static_cast<float>(n.contentSize.height) + 15.0f;
    EXPECT_GT(n.contentSize.height, 100);
    EXPECT_DOUBLE_EQ(list->myTableView->rectForRow({0, 0}).height(), card + 54);
    auto cell = std::dynamic_pointer_cast<SchoolSquareTableViewCell>(list->myTableView->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->cardView->frame().height(), card);
    // The time is shown as month-day, then three spaces, then hour and minute.
    EXPECT_EQ(cell->timeLabel->text, "11-01   08:00");
    EXPECT_EQ(cell->detailLabel->frame().height(), n.contentSize.height);
}

}  // namespace
