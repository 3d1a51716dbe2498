// The parenting garden and the school square against the application-server
// peer (the square on a temporary cache database).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/Classes.h"
#include "common/ZorvoDBClient.h"
#include "platform/TextMetrics.h"
#include "platform/UserDefaults.h"
#include "schoollife/Home_sch_InactiveController.h"
#include "schoollife/SchoolSquareViewController.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

// Builds a garden article with a fixed author and creation time. The list shows that time as
// month-day and hour:minute followed by the author.
Json gardenArticle(const std::string& title, const std::string& html) {
    return {{"homelandTitle", title},
            {"homelandContent", html},
            {"createName", "张老师"},
            {"createTime", "2026-12-10 08:05:00"}};
}

// Builds a square post for school SCH1, with the content derived from the title.
Json post(const std::string& code, const std::string& type, const std::string& title) {
    return {{"schPostCode", code},       {"postType", type},  {"title", title},
            {"content", title + "内容"}, {"schCode", "SCH1"}, {"createTime", "2026-12-10 08:00:00"}};
}

class GardenAndSquareTest : public testsupport::SignedInTest {};

TEST_F(GardenAndSquareTest, TheGardenPagesUnderPageShowsTextWithoutTagsAndSavesEachGoodRefresh) {
    // The class's enrolYear is sent as the request's year.
    kindergartenKid->classes->enrolYear = "2014";
    peer.queueReply(
        "FINDHOMELAND",
        PeerReply::json(
            ok({{"pg", {gardenArticle("阅读习惯", "<p>每天读 <b>15 分钟</b>&amp;</p><script>x()</script>")}}})));
    auto garden = std::make_shared<Home_sch_InactiveController>();
    garden->student = kindergartenKid;
    showInStack(garden);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDHOMELAND", "FINDHOMELAND"));
    // The kindergarten child's school SCH2 and class C2 go in the packet, starting at page "1".
    EXPECT_EQ(
        packets("FINDHOMELAND").at(0),
        R"({"requestType":"FINDHOMELAND","schCode":"SCH2","classCode":"C2","year":"2014","page":"1","parentCode":"P1"})");
    EXPECT_TRUE(ui.sees("阅读习惯"));
    EXPECT_TRUE(ui.sees("12-10   08:05   张老师"));
    // A good load stores a refresh time under a key that ends with the class code.
    EXPECT_TRUE(UserDefaults::standard().stringForKey("HomeLandRefeshLastTime_C2").has_value());

    ui.tapRow(*garden->myTableView, {0, 0});
    ui.settle();
    auto detail = std::dynamic_pointer_cast<Home_sch_InactiveDetail2>(top());
    ASSERT_TRUE(detail);
    // The detail page has the script removed. Its web view has a positive height, and the scroll
    // content ends where the web view ends.
    EXPECT_EQ(detail->contentWebView->pageHTML().find("<script"), std::string::npos);
    EXPECT_GT(detail->contentWebView->frame().height(), 0);
    EXPECT_EQ(detail->scrollView->contentSize.height, detail->contentWebView->frame().maxY());
    ui.tapBack(*nav);
    ui.settle();

    // A refused pull keeps the rows and the list still takes pulls.
    peer.queueReply("FINDHOMELAND", PeerReply::json(refused("系统繁忙")));
    ui.pullToRefresh(*garden->myTableView);
    ASSERT_TRUE(replied("FINDHOMELAND", "FINDHOMELAND", 2));
    EXPECT_EQ(ui.hudText(), "系统繁忙");
    // After the refused pull, the one row from the first load stays and the table still scrolls.
    EXPECT_EQ(garden->list->count(), 1u);
    EXPECT_TRUE(garden->myTableView->scrollEnabled);
}

TEST_F(GardenAndSquareTest, ThePlainTextDetailShowsTheArticleAsSentInLabelsNineTenthsWide) {
    const std::string html =
        "<p>每天读 <b>15 分钟</b>，睡前十分钟的故事时间最适合全家一起读书。</p><script>x()</script>";
    // The three titles are short, long enough to wrap, and empty. The title height t changes with
    // each, and every frame below follows it.
    for (const std::string& title :
         {std::string("阅读习惯"), std::string("如何培养孩子的阅读习惯：从绘本开始，一步一步走进文字的世界"),
          std::string()}) {
        auto detail = std::make_shared<Home_sch_InactiveDetail>();
        detail->home_sch = Home_sch_inactive::Home_sch_inactiveWithDict(gardenArticle(title, html));
        showInStack(detail);
        ui.settle();
        EXPECT_EQ(nav->navigationBar()->title(), "详情");
        // The content width f is nine tenths of the view width v, centred with a margin x of
        // (v−f)/2. For a v of 320, that gives f 288 and x 16.
        const double v = detail->view()->frame().width(), f = 0.9 * v, x = (v - f) / 2;
        const double t = measureText(title, Font::boldSystem(17), {f, 100000}, LineBreakMode::CharWrap).height;
        const double c = measureText(html, Font::system(15), {f, 100000}, LineBreakMode::CharWrap).height;
        EXPECT_EQ(detail->titleLabel->frame(), Rect(x, 10, f, t)) << title;
        EXPECT_EQ(detail->titleLabel->text, title);
        // The frames stack from t: the creation label at t+16 with height 15, the divider at t+40,
        // and the content at t+47. The scroll height t+c+75 leaves 28 below the content.
        EXPECT_EQ(detail->createLabel->frame(), Rect(x, t + 16, f, 15));
        EXPECT_EQ(detail->createLabel->text, "12-10   08:05   张老师");
        EXPECT_EQ(detail->fenGeXian->frame(), Rect(10, t + 40, v - 20, 1));
        // The text as it came, markup and all: a label shows it and runs nothing.
        EXPECT_EQ(detail->contentLabel->text, html);
        EXPECT_EQ(detail->contentLabel->frame(), Rect(x, t + 47, f, c));
        EXPECT_EQ(detail->contentLabel->textColor, Color::rgb(76, 76, 73));
        EXPECT_EQ(detail->scrollView->contentSize, Size(v, t + c + 75));
        EXPECT_TRUE(ui.sees("12-10   08:05   张老师"));
    }
}

TEST_F(GardenAndSquareTest, TheSquareMergesNewPostsWithoutDuplicatesAndItsCacheKeepsWhatItShows) {
    // Seeds the cache with X and Y for SCH1, so opening shows them without asking the server.
    ZorvoDBClient::sharedClient().setSchoolPostToDB({SchoolPost::schoolPostWithDict(post("X", "N", "旧通知X")),
                                                     SchoolPost::schoolPostWithDict(post("Y", "N", "旧通知Y"))});
    auto open = [&] {
        auto square = std::make_shared<SchoolSquareViewController>();
        square->student = schoolKid;
        square->schoolCode = "SCH1";
        showInStack(square);
        ui.settle();
        return square;
    };
    auto square = open();
    EXPECT_TRUE(packets("FINDSCHOOLPOST").empty());
    EXPECT_EQ(square->dataList.size(), 2u);

    // A, B new; C of another type; Y again, changed.
    peer.queueReply("FINDSCHOOLPOST",
                    PeerReply::json(ok(Json::array({post("A", "N", "通知A"), post("B", "N", "通知B"),
                                                    post("C", "P", "其他C"), post("Y", "N", "通知Y（改）")}))));
    ui.pullToRefresh(*square->myTableView);
    ASSERT_TRUE(replied("FINDSCHOOLPOST", "FINDSCHOOLPOST"));
    // With no refresh time stored yet, the pull sends lastTime as the epoch start, along with the
    // student's and parent's codes.
    EXPECT_EQ(
        packets("FINDSCHOOLPOST").at(0),
        R"({"requestType":"FINDSCHOOLPOST","schoolCode":"SCH1","lastTime":"1970-01-01 00:00:00","studentCode":"S1","parentCode":"P1"})");
    auto titles = [](const std::vector<std::shared_ptr<SchoolPost>>& posts) {
        std::vector<std::string> out;
        for (auto& p : posts) out.push_back(p->title);
        return out;
    };
    // C, of another post type, is left out. Y appears once, in its changed version. The new posts
    // come before X in the order shown.
    const std::vector<std::string> shown{"通知Y（改）", "通知B", "通知A", "旧通知X"};
    EXPECT_EQ(titles(square->dataList), shown);

    // Opened again, the same posts show from the cache.
    auto again = open();
    auto reopened = titles(again->dataList);
    std::sort(reopened.begin(), reopened.end());
    auto expected = shown;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reopened, expected);

    // An empty answer on an empty school: the text, and the table still takes pulls.
    ZorvoDBClient::sharedClient().deleteSchoolPostWithSchoolCode("SCH1");
    peer.queueReply("FINDSCHOOLPOST", PeerReply::json(ok(Json::array())));
    auto empty = open();
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDSCHOOLPOST", "FINDSCHOOLPOST", 2));
    ui.settle();
    EXPECT_TRUE(ui.sees("暂无学校通知"));
    EXPECT_TRUE(empty->myTableView->scrollEnabled);
}

}  // namespace
