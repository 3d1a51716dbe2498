// The school timetable and its kindergarten variant against the
// application-server peer, and the timetable's JSON text.
#include <gtest/gtest.h>

#include "classlife/CourseTableViewController.h"
#include "classlife/KCourseTableViewController.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

// parseCurriculum reads the timetable's JSON text into periods; lesson(i) gives "" past the end of
// a period's list.
TEST(CurriculumTest, TheTimetablesJsonTextIsReadAgain) {
    struct Case {
        const char* text;
        std::size_t periods;
        const char* firstLesson;
        const char* fifthLesson;
    } cases[] = {
        {R"([{"startTime": "08:00", "endTime": "08:40", "list": ["语文", "数学", "英语", "体育", "美术"]}])", 1, "语文",
         "美术"},
        {R"([{"startTime": "08:00", "endTime": "08:40", "list": ["语文", "数学"]}])", 1, "语文", ""},
        {R"([{"startTime": "08:00"}, 3, {"list": [1, "音乐"]}])", 2, "", ""},
        {R"({"startTime": "08:00"})", 0, "", ""},
        {"not json", 0, "", ""},
        {"", 0, "", ""},
    };
    // In the mixed array, 3 is not an object and is dropped, leaving two periods. The number 1 in
    // a list reads as "", so the first lesson is empty. An object, invalid text or empty text all
    // give no periods.
    for (const auto& c : cases) {
        auto periods = parseCurriculum(c.text);
        ASSERT_EQ(periods.size(), c.periods) << c.text;
        if (periods.empty()) continue;
        EXPECT_EQ(periods[0].lesson(0), c.firstLesson) << c.text;
        EXPECT_EQ(periods[0].lesson(4), c.fifthLesson) << c.text;
        EXPECT_EQ(periods[0].lesson(99), "") << c.text;
    }
    // "1" and "2" have fixed term names, and any other value is put into the pattern as it stands,
    // so "3" gives 第3学期.
    EXPECT_EQ(termName("1"), "第一学期");
    EXPECT_EQ(termName("2"), "第二学期");
    EXPECT_EQ(termName("3"), "第3学期");
}

class CourseTableTest : public classlifetest::ClassLifeTest {
protected:
    // The grade and class names set here are the prefix of the title the screen shows.
    std::shared_ptr<CourseTableViewController> school() {
        auto s = std::make_shared<CourseTableViewController>();
        s->student = child;
        s->classCode = "C1";
        s->gradeName = "三年级";
        s->className = "(1)班";
        return s;
    }
    // The second period has only two lessons. curriculum travels as JSON text inside the reply,
    // the form parseCurriculum reads.
    static Json timetable() {
        Json periods = Json::array(
            {{{"startTime", "08:00"}, {"endTime", "08:40"}, {"list", {"语文", "数学", "英语", "体育", "美术"}}},
             {{"startTime", "08:50"}, {"endTime", "09:30"}, {"list", {"数学", "语文"}}}});
        return ok({{"year", "2026"}, {"term", "1"}, {"curriculum", toJsonText(periods)}});
    }
};

TEST_F(CourseTableTest, TheGridShowsEveryPeriodAndHighlightsToday) {
    // 2026-12-12 is a Saturday: nothing is highlighted; the Monday after is.
    for (int day : {12, 14}) {
        // One clock time falls on a Saturday and the other on the following Monday. Only the
        // Monday should highlight a column.
        clock_->set(dateFromComponents({2026, 12, day, 9, 30, 0}));
        peer.queueReply("FINDSCHEDULE", PeerReply::json(timetable()));
        auto screen = school();
        show(screen);
        // The peer's reply count runs across loop passes, so the second pass waits for a total of
        // two.
        ASSERT_TRUE(replied("FINDSCHEDULE", "FINDSCHEDULE", day == 12 ? 1 : 2));
        EXPECT_EQ(packets("FINDSCHEDULE").back(),
                  R"({"requestType":"FINDSCHEDULE","classCode":"C1","parentCode":"P1"})");
        // The title joins grade, class, year, "学年" and termName("1").
        EXPECT_TRUE(ui.sees("三年级(1)班2026学年第一学期"));
        // Cells are tagged 10000 × row + column: row 1, column 5 is tag 10005. Column 0 holds the
        // period's time span.
        auto cell = [&](int r, int c) {
            return std::dynamic_pointer_cast<Label>(screen->scrollView->viewWithTag(10000 * r + c));
        };
        ASSERT_TRUE(cell(1, 0) && cell(2, 5));
        EXPECT_EQ(cell(1, 0)->text, "08:00 - 08:40");
        EXPECT_EQ(cell(1, 5)->text, "美术");
        EXPECT_EQ(cell(2, 2)->text, "语文");
        EXPECT_EQ(cell(2, 3)->text, "");  // a short period: the missing days empty
        // Column 1 is Monday: its text is white only when the clock's day is a Monday, and column
        // 2 never is here.
        EXPECT_EQ(cell(1, 1)->textColor == Color::whiteColor(), day == 14) << day;
        EXPECT_EQ(cell(1, 2)->textColor == Color::whiteColor(), false);
        // Six columns share 320 − 10 points: 310 / 6 ≈ 51.67 each.
        EXPECT_DOUBLE_EQ(cell(1, 1)->frame().width(), (320.0 - 10) / 6);
        // 3 × 47 + 130 + 50 = 321 points of content for this two-period table.
        EXPECT_DOUBLE_EQ(screen->scrollView->contentSize.height, 3 * 47 + 130 + 50);
    }
}

// Refusal code "49" shows the no-timetable text with scrolling off and no overlay. A closed
// connection shows the network-failure overlay instead.
TEST_F(CourseTableTest, NoTimetableRefusalsAndFailures) {
    peer.queueReply("FINDSCHEDULE", PeerReply::json(refused("49", "没有课程表")));
    auto none = school();
    show(none);
    ASSERT_TRUE(replied("FINDSCHEDULE", "FINDSCHEDULE"));
    EXPECT_TRUE(ui.sees("本学期还没有课程表"));
    EXPECT_FALSE(none->scrollView->scrollEnabled);
    EXPECT_EQ(ui.hudText(), "");

    peer.queueReply("FINDSCHEDULE", PeerReply::close());
    show(school());
    // The peer counts replies across both screens in this test, hence 2.
    ASSERT_TRUE(replied("FINDSCHEDULE", "FINDSCHEDULE", 2));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
}

TEST_F(CourseTableTest, TheKindergartenTableListsThePeriodsAndItsFailureHidesTheOverlay) {
    peer.queueReply("FINDSCHEDULE", PeerReply::json(timetable()));
    auto screen = std::make_shared<KCourseTableViewController>();
    screen->student = kindergartenKid;
    screen->classCode = "C2";
    screen->className = "星星";
    screen->year = 2026;
    screen->term = 1;
    show(screen);
    // The kindergarten screen's reply is awaited under "httpLogInFormat", not under the request
    // type as the school screen's is.
    ASSERT_TRUE(replied("FINDSCHEDULE", "httpLogInFormat"));
    EXPECT_EQ(packets("FINDSCHEDULE").at(0), R"({"requestType":"FINDSCHEDULE","classCode":"C2","parentCode":"P1"})");
    ASSERT_EQ(screen->myTableView->numberOfRows(0), 4);
    // The title uses the screen's numeric year and term as they stand, so term 1 shows "第1学期"
    // rather than the school screen's termName text.
    EXPECT_TRUE(ui.sees("星星2026学年第1学期"));
    EXPECT_TRUE(ui.sees("时间") && ui.sees("内容"));
    EXPECT_TRUE(ui.sees("08:50-09:30")) << ui.dump();
    EXPECT_EQ(ui.hudText(), "");

    peer.queueReply("FINDSCHEDULE", PeerReply::close());
    auto failed = std::make_shared<KCourseTableViewController>();
    failed->student = kindergartenKid;
    show(failed);
    ASSERT_TRUE(replied("FINDSCHEDULE", "httpLogInFormat", 2));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    // One second after the failure, the overlay has gone.
    ui.advance(1.0);
    EXPECT_EQ(ui.hudText(), "");  // the overlay does not stay up
}

}  // namespace
