// The school mien against the application-server peer and a temporary cache
// database: what the cache holds shows at once, a pull merges what the
// server sends since the last refresh, and the article pages share one file
// cache that a memory warning leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/CustomURLCache.h"
#include "common/ZorvoDBClient.h"
#include "platform/AppHome.h"
#include "platform/UserDefaults.h"
#include "schoollife/SchoolMienViewController.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

Json article(const std::string& code, const std::string& title, const std::string& time) {
    return {{"schMienCode", code}, {"title", title},    {"digest", title + "摘要"},
            {"createTime", time},  {"schCode", "SCH1"}, {"image", "upload/mien/" + code + ".jpg"}};
}

class SchoolMienTest : public testsupport::SignedInTest {
protected:
    // Opens without settling, so each test decides how long the first load may take.
    std::shared_ptr<SchoolMienViewController> open() {
        auto screen = std::make_shared<SchoolMienViewController>();
        screen->student = schoolKid;
        showInStack(screen);
        return screen;
    }
    // Reads the cached miens of SCH1, treating an absent list as empty.
    std::vector<std::string> cachedTitles() {
        std::vector<std::string> out;
        for (auto& m : ZorvoDBClient::sharedClient().getSchoolMienListWithSchoolCode("SCH1").value_or(
                 std::vector<std::shared_ptr<SchoolMien>>{}))
            out.push_back(m->title);
        return out;
    }
};

TEST_F(SchoolMienTest, APullMergesTheServersNewArticlesIntoTheCachedOnes) {
    ZorvoDBClient::sharedClient().setSchoolMienToDB(
        {SchoolMien::schoolMienWithDict(article("M1", "运动会", "2026-11-01 09:00:00")),
         SchoolMien::schoolMienWithDict(article("M2", "植树节", "2026-03-12 09:00:00"))});
    // The stored refresh time becomes the lastTime of the next pull.
    UserDefaults::standard().setString("SchoolMienRefeshLastTime_SCH1", "2026-11-02 08:00:00");
    auto screen = open();
    ui.settle();
    EXPECT_TRUE(ui.sees("运动会"));
    // A non-empty cache shows at once, and no request is sent on opening.
    EXPECT_TRUE(packets("GETSCHOOLMIENS").empty());

    // Only what is new since the last refresh comes back, and an update of M1.
    peer.queueReply("GETSCHOOLMIENS",
                    PeerReply::json(ok(Json::array({article("M3", "艺术节", "2026-12-10 10:00:00"),
                                                    article("M1", "运动会（更新）", "2026-11-01 09:00:00")}))));
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("GETSCHOOLMIENS", "GETSCHOOLMIENS"));
    EXPECT_EQ(
        packets("GETSCHOOLMIENS").at(0),
        R"({"requestType":"GETSCHOOLMIENS","schoolCode":"SCH1","parentCode":"P1","lastTime":"2026-11-02 08:00:00"})");
    std::vector<std::string> titles;
    for (auto& m : screen->dataList) titles.push_back(m->title);
    // The new M3 comes first, M1 is replaced by its update instead of duplicated, and M2 is kept,
    // which leaves three rows in the list and in the cache.
    EXPECT_EQ(titles, (std::vector<std::string>{"艺术节", "运动会（更新）", "植树节"}));
    EXPECT_EQ(cachedTitles().size(), 3u);
    // A good pull stores the current time as the new refresh time. Only its first 16 characters,
    // down to the minute, are compared.
    EXPECT_EQ(UserDefaults::standard().stringForKey("SchoolMienRefeshLastTime_SCH1").value_or("").substr(0, 16),
              "2026-12-12 09:30");

    // A refusal and a failure keep the list and the cache; the table still takes pulls.
    peer.queueReply("GETSCHOOLMIENS", PeerReply::json(refused("系统繁忙")));
    ui.settle();
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("GETSCHOOLMIENS", "GETSCHOOLMIENS", 2));
    EXPECT_EQ(ui.hudText(), "系统繁忙");
    EXPECT_EQ(screen->dataList.size(), 3u);
    EXPECT_TRUE(screen->myTableView->scrollEnabled);
}

TEST_F(SchoolMienTest, AnEmptyCacheAsksByItselfAndARefusalLeavesTheListPullable) {
    peer.queueReply("GETSCHOOLMIENS", PeerReply::json(refused("暂无数据")));
    auto screen = open();
    ui.advance(0.5);
    ASSERT_TRUE(replied("GETSCHOOLMIENS", "GETSCHOOLMIENS"));
    // With nothing cached and no stored refresh time, the first request sends the epoch start as
    // lastTime.
    EXPECT_NE(packets("GETSCHOOLMIENS").at(0).find(R"("lastTime":"1970-01-01 00:00:00")"), std::string::npos);
    ui.settle();
    // A refusal on an empty list shows the empty text instead of the server's message.
    EXPECT_TRUE(ui.sees("暂无校园风采"));
    peer.queueReply("GETSCHOOLMIENS",
                    PeerReply::json(ok(Json::array({article("M1", "运动会", "2026-11-01 09:00:00")}))));
    ui.pullToRefresh(*screen->myTableView);
    ASSERT_TRUE(replied("GETSCHOOLMIENS", "GETSCHOOLMIENS", 2));
    EXPECT_TRUE(ui.sees("运动会"));
    EXPECT_FALSE(ui.sees("暂无校园风采"));
}

TEST_F(SchoolMienTest, ArticlePagesShareOneFileCacheThatAMemoryWarningKeeps) {
    peer.servePage("/portalis/schMienDetail.html", "<html><body><p>艺术节</p></body></html>", "text/html");
    auto first = std::make_shared<SchoolSquareDetailController>();
    first->schPostCode = "M3";
    showInStack(first);
    // Waits until the first page has finished loading before the cache is inspected.
    ASSERT_TRUE(until([&] { return !first->webView->isLoading(); }));
    auto cache = URLCache::sharedURLCache();
    auto second = std::make_shared<SchoolSquareDetailController>();
    // Creating a second detail screen leaves the shared cache as the same object, and that object
    // is a CustomURLCache.
    EXPECT_EQ(URLCache::sharedURLCache(), cache);
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomURLCache>(cache));
    EXPECT_NE(first->webView->currentURL().find("schMienDetail.html?schMienCode=M3"), std::string::npos);
    // The directory is created first, so the check after the warning shows that the warning kept
    // it.
    std::filesystem::create_directories(AppHome::caches() + "/URLCACHE");
    first->didReceiveMemoryWarning();
    EXPECT_TRUE(std::filesystem::exists(AppHome::caches() + "/URLCACHE"));
}

}  // namespace
