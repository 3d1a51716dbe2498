// The score list and the score detail against the application-server peer.
#include <gtest/gtest.h>

#include "classlife/TestScoresDetailViewController.h"
#include "classlife/TestScoresViewController.h"
#include "platform/UserDefaults.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

// Shared helpers for the score screens. They read each row's three labels and build a list screen
// for the test child.
class TestScoresTest : public classlifetest::ClassLifeTest {
protected:
    // Renders every row of the list through its cell and joins title, date and score with "|", so
    // a whole table can be compared at once.
    std::vector<std::string> scoreRows(TestScoresViewController& s) {
        std::vector<std::string> out;
        for (int r = 0; r < s.myTableView->numberOfRows(0); ++r) {
            auto cell = std::dynamic_pointer_cast<TestScoreTableViewCell>(s.myTableView->cellForRow({0, r}));
            out.push_back(cell->testTitleLabel->text + "|" + cell->testDetailLabel->text + "|" +
                          cell->testScoreLabel->text);
        }
        return out;
    }
    // The list is bound to student code S1, which is why the request carries "stuCode":"S1" and
    // the refresh key ends in _S1.
    std::shared_ptr<TestScoresViewController> list() {
        auto s = std::make_shared<TestScoresViewController>();
        s->student = child;
        s->stuCode = "S1";
        return s;
    }
};

// Builds one exam record. The result may be a number or a string, and every exam shares one exam
// time and an empty teacher note.
Json exam(const char* code, const char* subject, const char* name, Json result) {
    return {{"examCode", code}, {"sbjName", subject}, {"examName", name}, {"examTime", "2026-11-20 09:00:00"},
            {"result", result}, {"tchNote", ""}};
}

TEST_F(TestScoresTest, TheListFiltersBySubjectInTheReplysOrderAndOpensTheDetail) {
    peer.queueReply("EXAMRESULES", PeerReply::close());
    show(list());
    ASSERT_TRUE(replied("EXAMRESULES", "EXAMRESULES"));
    // The request carries the parent code, the student code, the school type and a lastTime field,
    // in this key order.
    EXPECT_EQ(
        packets("EXAMRESULES").at(0),
        R"({"requestType":"EXAMRESULES","parentCode":"P1","stuCode":"S1","schType":"S","lastTime":"2000-12-23 09:05:29"})");
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    // A failed load leaves the results unseen: the Home tab keeps its red mark.
    EXPECT_FALSE(UserDefaults::standard().stringForKey("ExamResultRefeshLastTime_S1"));

    // The three results mix a number (95), a numeric string ("88") and a grade ("A"). The rows
    // below show all three as plain text.
    peer.queueReply("EXAMRESULES",
                    PeerReply::json(ok(Json::array({exam("E1", "数学", "期中", 95), exam("E2", "语文", "期中", "88"),
                                                    exam("E3", "数学", "单元测", "A")}))));
    auto screen = list();
    show(screen);
    ASSERT_TRUE(replied("EXAMRESULES", "EXAMRESULES", 2));
    // A successful load records the refresh time under the per-student key. That stored time is
    // what marks the results as seen.
    EXPECT_EQ(UserDefaults::standard().stringForKey("ExamResultRefeshLastTime_S1"), "2026-12-12 09:30:00");
    EXPECT_EQ(nav->navigationBar()->title(), "成绩册");
    EXPECT_TRUE(ui.sees("李小明    三年级(1)班"));
    // Rows keep the reply's order. The title is "[subject]name" and the middle column is only the
    // date part of examTime.
    EXPECT_EQ(scoreRows(*screen), (std::vector<std::string>{"[数学]期中|2026-11-20|95", "[语文]期中|2026-11-20|88",
                                                            "[数学]单元测|2026-11-20|A"}));
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    EXPECT_TRUE(screen->choose);
    // The filter lists each subject once, in the order first seen, although 数学 appears twice in
    // the reply.
    EXPECT_EQ(screen->chooseList, (std::vector<std::string>{"数学", "语文"}));
    EXPECT_EQ(screen->chooseView->frame(), Rect(220, 0, 100, 120));
    // Row 0 of the chooser shows everything, and row i picks chooseList[i − 1]. Tapping row 1
    // keeps only the two 数学 exams; tapping row 0 below brings back all three.
    ui.tapRow(*screen->chooseView, {0, 1});
    EXPECT_EQ(scoreRows(*screen), (std::vector<std::string>{"[数学]期中|2026-11-20|95", "[数学]单元测|2026-11-20|A"}));
    EXPECT_FALSE(screen->choose);
    ui.tapRightBarButton(*nav);
    ui.tapRow(*screen->chooseView, {0, 0});
    EXPECT_EQ(scoreRows(*screen).size(), 3u);

    // The filter is opened again on purpose. Tapping a score row must close it before the detail
    // for that row (E2) is pushed.
    ui.tapRightBarButton(*nav);
    peer.queueReply("EXAMRESULE", PeerReply::json(ok({{"bing", Json::array()}})));
    ui.tapRow(*screen->myTableView, {0, 1});
    EXPECT_FALSE(screen->choose);  // closed before the detail opens
    ui.settle();
    auto detail = std::dynamic_pointer_cast<TestScoresDetailViewController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->exam->examCode, "E2");
}

TEST_F(TestScoresTest, NoResultsShowTheEmptyTextAndDropTheFilter) {
    // For this operation, code "01" means "no results". The screen shows its own empty text
    // instead of the server's message.
    peer.queueReply("EXAMRESULES", PeerReply::json(refused("01", "暂无成绩")));
    auto screen = list();
    show(screen);
    ASSERT_TRUE(replied("EXAMRESULES", "EXAMRESULES"));
    EXPECT_TRUE(ui.sees("暂无测验成绩"));
    // With nothing to filter, the filter button is removed and the table stops scrolling.
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem);
    EXPECT_FALSE(screen->myTableView->scrollEnabled);
    EXPECT_EQ(ui.hudText(), "");
    // "None yet" is an answer: the results count as seen.
    EXPECT_EQ(UserDefaults::standard().stringForKey("ExamResultRefeshLastTime_S1"), "2026-12-12 09:30:00");

    // The stored time is cleared so that the check below sees only what the next load writes.
    UserDefaults::standard().removeObjectForKey("ExamResultRefeshLastTime_S1");
    // Any other refusal code shows the server's message in the HUD, keeps the filter button and
    // stores no time.
    peer.queueReply("EXAMRESULES", PeerReply::json(refused("09", "系统维护")));
    auto other = list();
    show(other);
    ASSERT_TRUE(replied("EXAMRESULES", "EXAMRESULES", 2));
    EXPECT_EQ(ui.hudText(), "系统维护");
    EXPECT_TRUE(other->navigationItem().rightBarButtonItem);
    EXPECT_FALSE(UserDefaults::standard().stringForKey("ExamResultRefeshLastTime_S1"));
}

TEST_F(TestScoresTest, TheRowShowsTheDayCutByCharacters) {
    // The date is the first ten characters, not bytes. "2016年5月20日 08:00" keeps
    // 2,0,1,6,年,5,月,2,0,日. Shorter texts are kept whole and an empty time stays empty.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"2016年5月20日 08:00", "2016年5月20日"},  // ten bytes would cut 年 in two
        {"二〇一六年五月二十日上午", "二〇一六年五月二十日"},
        {"2026-11-20 09:00:00", "2026-11-20"},
        {"5月20日", "5月20日"},
        {"", ""},
    };
    Json exams = Json::array();
    // Each case becomes its own exam that differs only in examTime, so row i must show case i's
    // cut date.
    for (auto& [time, shown] : cases) {
        Json e = exam("E", "数学", "期中", 90);
        e["examTime"] = time;
        exams.push_back(e);
    }
    peer.queueReply("EXAMRESULES", PeerReply::json(ok(exams)));
    auto screen = list();
    show(screen);
    ASSERT_TRUE(replied("EXAMRESULES", "EXAMRESULES"));
    auto rows = scoreRows(*screen);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rows[i], std::string("[数学]期中|") + cases[i].second + "|90") << cases[i].first;
}

TEST_F(TestScoresTest, TheDetailDrawsTheBandsTheDifferencesAndTheComment) {
    // Band counts 10, "20" and 10 add up to 40, which gives 25% and 50%. The band with an empty
    // result and empty bounds shows as 未分配.
    Json bands = Json::array({{{"result", "优"}, {"cn", 10}, {"minScore", 90}, {"maxScore", 100}},
                              {{"result", "良"}, {"cn", "20"}, {"minScore", 75}, {"maxScore", 89}},
                              {{"result", ""}, {"cn", 10}, {"minScore", ""}, {"maxScore", ""}}});
    // The differences from the class average are 90 − 85 = 5 and 70 − 80 = −10.
    Json exams = Json::array({{{"score", 90}, {"avgScore", 85}}, {{"score", 70}, {"avgScore", 80}}});
    peer.queueReply("EXAMRESULE", PeerReply::json(ok({{"bing", bands}, {"sbjexam", exams}})));
    auto detail = std::make_shared<TestScoresDetailViewController>();
    detail->student = child;
    detail->exam = Exam::examWithDict(exam("E1", "数学", "期中", 95));
    show(detail);
    ASSERT_TRUE(replied("EXAMRESULE", "EXAMRESULE"));
    EXPECT_EQ(packets("EXAMRESULE").at(0),
              R"({"requestType":"EXAMRESULE","stuCode":"S1","examCode":"E1","schType":"S","parentCode":"P1"})");
    // The axis texts −20, −11, −2, 6 and 15 match five points 8.75 apart across −20..15, with
    // fractions dropped. For example −11.25 shows as −11 and 6.25 as 6.
    for (const char* text : {"本次成绩比例", "优", "(90~100分)", "25%", "良", "(75~89分)", "50%", "未分配",
                             "历次成绩与班级平均分数差值折线图", "教师点评", "老师还没有对您孩子点评", "平均分", "-20",
                             "-11", "-2", "6", "15"})
        EXPECT_TRUE(ui.sees(text)) << text;
    EXPECT_EQ(detail->pieView->draw().commands.size(),
              3u + 2u * 2);  // three faces; walls (fill, shade) for the first two
    auto& line = *detail->chartView->lineChart;
    EXPECT_EQ(line.range.min, -20);
    EXPECT_EQ(line.range.max, 15);
    ASSERT_EQ(line.lineLayers.size(), 1u);
    // Only one line layer is drawn, for the differences. Its stroke end animates over 0.8 seconds.
    EXPECT_EQ(line.lineLayers[0]->strokeColor, Color::rgb(77, 186, 122));
    EXPECT_DOUBLE_EQ(line.lineLayers[0]->animations().at("strokeEndAnimation").duration, 0.8);
    EXPECT_EQ(detail->chartView->frame().width(), 300 - 10);  // two exams fit: no sideways scrolling
    // The content is 320 wide and 610 high when all three sections are shown.
    EXPECT_EQ(detail->scrollView->contentSize, Size(320, 610));
}

// Opened from a notice, the detail has only an exam code and no exam record. The request must
// still carry the parent code.
TEST_F(TestScoresTest, TheDetailOpenedFromANoticeStillSendsTheParentCode) {
    peer.queueReply("EXAMRESULE", PeerReply::json(refused("无此考试")));
    auto detail = std::make_shared<TestScoresDetailViewController>();
    detail->student = child;
    detail->examCode = "E9";
    show(detail);
    ASSERT_TRUE(replied("EXAMRESULE", "EXAMRESULE"));
    EXPECT_EQ(packets("EXAMRESULE").at(0),
              R"({"requestType":"EXAMRESULE","stuCode":"S1","examCode":"E9","schType":"S","parentCode":"P1"})");
    EXPECT_EQ(ui.hudText(), "无此考试");
    // After a refusal the HUD shows the server's message and the scroll view holding the sections
    // is never built.
    EXPECT_FALSE(detail->scrollView);
}

}  // namespace
