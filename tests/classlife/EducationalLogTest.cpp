// The educational log screen against the application-server peer.
#include <gtest/gtest.h>

#include "classlife/EducationalLogController.h"
#include "platform/UserDefaults.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

// Both tests use the kindergarten child, so requests and saved keys carry class code C2.
class EducationalLogTest : public classlifetest::ClassLifeTest {
protected:
    std::shared_ptr<EducationalLogController> screen() {
        auto s = std::make_shared<EducationalLogController>();
        s->student = kindergartenKid;
        return s;
    }
};

// One log record, with logId sent as text; the default createTime feeds the "03-07   08:30" line.
Json log(const std::string& content, const std::string& time = "2026-03-07 08:30:00") {
    return {{"content", content}, {"createTime", time}, {"creater", "张老师"}, {"classCode", "C2"}, {"logId", "L1"}};
}

TEST_F(EducationalLogTest, CardsPagesAndTheRedMarksTime) {
    Json ten = Json::array();
    // The first record's content is empty, so its row takes the 97-point minimum height.
    for (int i = 0; i < 10; ++i) ten.push_back(log(i == 0 ? "" : "今天我们学习了第" + std::to_string(i) + "首儿歌"));
    // Two pages are queued in order: ten records for page 1, then one record for page 2.
    peer.queueReply("GETCLASSLOGS", PeerReply::json(ok({{"classLogs", ten}})));
    peer.queueReply("GETCLASSLOGS", PeerReply::json(ok({{"classLogs", Json::array({log("第二页")})}})));
    auto s = screen();
    show(s);
    ui.advance(0.5);  // the first page is asked half a second after the screen is built
    ASSERT_TRUE(replied("GETCLASSLOGS", "GETCLASSLOGS"));
    // Page 1 sends pageNumber as the text "1", while the page-2 request below sends the number 2.
    EXPECT_EQ(packets("GETCLASSLOGS").at(0),
              R"({"requestType":"GETCLASSLOGS","classCode":"C2","pageNumber":"1","parentCode":"P1"})");
    EXPECT_EQ(nav->navigationBar()->title(), "教育日志");
    // A good first page saves the manual clock's current time under "ClassLogRefeshLastTime_" plus
    // the class code.
    EXPECT_EQ(UserDefaults::standard().stringForKey("ClassLogRefeshLastTime_C2"), "2026-12-12 09:30:00");
    ASSERT_EQ(s->myTableView->numberOfRows(0), 10);
    EXPECT_EQ(s->myTableView->rectForRow({0, 0}).height(), 97);  // an empty text
    // createTime is shown as month-day, three spaces, then hour:minute.
    EXPECT_TRUE(ui.sees("03-07   08:30"));
    EXPECT_TRUE(ui.sees("今天我们学习了第1首儿歌"));
    auto cell = std::dynamic_pointer_cast<EducationalLogCell>(s->myTableView->cellForRow({0, 1}));
    ASSERT_TRUE(cell);
    // The card's bottom edge matches the row height, so the row's height is sized to its card.
    EXPECT_EQ(cell->card->frame().maxY(), s->myTableView->rectForRow({0, 1}).height());
    EXPECT_EQ(cell->nameLabel->text, "张老师");

    // Pulling up asks for page 2, and its one record grows the table from 10 to 11 rows.
    ui.pullUp(*s->myTableView);
    ASSERT_TRUE(replied("GETCLASSLOGS", "GETCLASSLOGS", 2));
    ui.settle();
    EXPECT_EQ(packets("GETCLASSLOGS").at(1),
              R"({"requestType":"GETCLASSLOGS","classCode":"C2","pageNumber":2,"parentCode":"P1"})");
    EXPECT_EQ(s->myTableView->numberOfRows(0), 11);
}

// The mark is saved only by a good reply: first a refusal and then a closed connection leave the
// key unset, and a later good refresh sets it.
TEST_F(EducationalLogTest, ARefusedFirstPageKeepsTheMarkAndStaysRefreshable) {
    peer.queueReply("GETCLASSLOGS", PeerReply::json(refused("暂无日志")));
    auto s = screen();
    show(s);
    ui.advance(0.5);  // the first page is asked half a second after the screen is built
    ASSERT_TRUE(replied("GETCLASSLOGS", "GETCLASSLOGS"));
    EXPECT_EQ(ui.hudText(), "暂无日志");
    EXPECT_TRUE(ui.sees("暂未发布教育日志"));
    EXPECT_FALSE(UserDefaults::standard().stringForKey("ClassLogRefeshLastTime_C2"));
    ui.settle();  // the message holds the screen while it shows

    peer.queueReply("GETCLASSLOGS", PeerReply::close());
    ui.pullToRefresh(*s->myTableView);
    ASSERT_TRUE(replied("GETCLASSLOGS", "GETCLASSLOGS", 2));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    EXPECT_FALSE(UserDefaults::standard().stringForKey("ClassLogRefeshLastTime_C2"));
    ui.settle();

    peer.queueReply("GETCLASSLOGS", PeerReply::json(ok({{"classLogs", Json::array({log("雪人")})}})));
    ui.pullToRefresh(*s->myTableView);
    ASSERT_TRUE(replied("GETCLASSLOGS", "GETCLASSLOGS", 3));
    EXPECT_EQ(s->myTableView->numberOfRows(0), 1);
    EXPECT_FALSE(ui.sees("暂未发布教育日志"));
    EXPECT_TRUE(UserDefaults::standard().stringForKey("ClassLogRefeshLastTime_C2"));
}

// A good reply with an empty list still saves the time. Only a refusal or a failure leaves the key
// unset.
TEST_F(EducationalLogTest, AGoodEmptyFirstPageCountsAsSeen) {
    peer.queueReply("GETCLASSLOGS", PeerReply::json(ok({{"classLogs", Json::array()}})));
    auto s = screen();
    show(s);
    ui.advance(0.5);
    ASSERT_TRUE(replied("GETCLASSLOGS", "GETCLASSLOGS"));
    EXPECT_EQ(s->myTableView->numberOfRows(0), 0);
    EXPECT_EQ(ui.hudText(), "");
    // Nothing new is the server's answer: the Home tab's red mark goes.
    EXPECT_EQ(UserDefaults::standard().stringForKey("ClassLogRefeshLastTime_C2"), "2026-12-12 09:30:00");
}

}  // namespace
