// The month page and the month pager on the manual clock.
#include <gtest/gtest.h>

#include "classlife/STCalendarView.h"
#include "platform/Dates.h"
#include "platform/NotificationCenter.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// Records each tap and long press as "y/m/d" text, so the test can check which day and month the
// pager passed on.
class Days : public STCalendarViewDelegate {
public:
    std::vector<std::string> taps, presses;
    void cellPressed(STCalendarCell&, int y, int m, int d) override { taps.push_back(text(y, m, d)); }
    void longCellPressed(STCalendarCell&, int y, int m, int d) override { presses.push_back(text(y, m, d)); }
    static std::string text(int y, int m, int d) {
        return std::to_string(y) + "/" + std::to_string(m) + "/" + std::to_string(d);
    }
};

class MonthCalendarTest : public testsupport::ScreenTest {
protected:
    // Every test day is taken at 10:00.
    double day(int y, int m, int d) { return dateFromComponents(DateComponents{y, m, d, 10, 0, 0}); }
    // The shown day numbers, row by row ("." for a hidden button).
    static std::vector<std::string> grid(const STBaseCalendar& page) {
        // Six rows of seven cells, with Sunday in column 0.
        std::vector<std::string> rows;
        for (int r = 0; r < 6; ++r) {
            std::string row;
            for (int c = 0; c < 7; ++c) {
                auto cell = page.cellAt(r, c);
                row += (c ? " " : "") + (cell->hidden ? std::string(".") : *cell->titleForState(StateNormal));
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(MonthCalendarTest, TheGridStartsInTheFirstsWeekdayColumnAndHoldsTheMonthsDays) {
    struct Case {
        int year, month;
        const char* firstRow;
        const char* lastRow;
        int days;
    };
    // The first row's leading dots count the weekday of the 1st. A Saturday start puts 1 in column
    // 6, then 2–8, 9–15, 16–22 and 23–29 fill four rows, and 30 and 31 spill into the sixth. A
    // 28-day Sunday start fills four rows exactly.
    const Case cases[] = {
        {2015, 2, "1 2 3 4 5 6 7", ". . . . . . .", 28},    // starts on a Sunday, 28 days: four rows
        {2016, 2, ". 1 2 3 4 5 6", ". . . . . . .", 29},    // leap February from Monday
        {2015, 8, ". . . . . . 1", "30 31 . . . . .", 31},  // Saturday start, 31 days: all six rows
        {2026, 4, ". . . 1 2 3 4", ". . . . . . .", 30},    // Wednesday
        {2026, 12, ". . 1 2 3 4 5", ". . . . . . .", 31},   // Tuesday
        {2027, 1, ". . . . . 1 2", "31 . . . . . .", 31},   // Friday
        {2025, 5, ". . . . 1 2 3", ". . . . . . .", 31},    // Thursday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        auto page = std::make_shared<STBaseCalendar>(Rect(0, 0, 302, 350));
        // Any day of the month lays out the whole month; the 15th is used for every case.
        page->setDate(day(c.year, c.month, 15));
        auto rows = grid(*page);
        EXPECT_EQ(rows.front(), c.firstRow);
        EXPECT_EQ(rows.back(), c.lastRow);
        // Counting visible cells checks that exactly the month's days are shown and every other
        // cell is hidden.
        int shown = 0;
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 7; ++col) shown += page->cellAt(r, col)->hidden ? 0 : 1;
        EXPECT_EQ(shown, c.days);
        EXPECT_NE(page->cellForDay(c.days), nullptr);
        char title[8];
        std::snprintf(title, sizeof title, "%04d-%02d", c.year, c.month);
        // The header is the year and zero-padded month, e.g. month 2 shows as "-02".
        EXPECT_EQ(page->dateLabel->text, title);
    }

    // Geometry: tags and frames of the corner buttons.
    auto page = std::make_shared<STBaseCalendar>(Rect(0, 0, 302, 350));
    // Tags are 1000 + 10 × row + column, so row 5, column 6 is 1056.
    EXPECT_EQ(page->cellAt(0, 0)->tag, 1000);
    EXPECT_EQ(page->cellAt(5, 6)->tag, 1056);
    // Column pitch is 42.5 + 25/12 ≈ 44.58, so column 6 starts at 267.5. Row pitch is 31.5 + 25/12
    // ≈ 33.58, so row 5 starts at 76.5 + 167.92 ≈ 244.42.
    EXPECT_DOUBLE_EQ(page->cellAt(5, 6)->frame().x(), 6 * (42.5 + 25.0 / 12));
    EXPECT_DOUBLE_EQ(page->cellAt(5, 6)->frame().y(), 76.5 + 5 * (31.5 + 25.0 / 12));
}

TEST_F(MonthCalendarTest, TodayAndTheMarkedDaysShowOnlyInTheirMonth) {
    clock_->set(day(2026, 12, 12));
    auto page = std::make_shared<STBaseCalendar>(Rect(0, 0, 302, 350));
    // The notification is posted after the page is built but before setDate, so the page must
    // already be listening. Only the marked date inside the shown month gets a red point.
    NotificationCenter::defaultCenter().post("hwTime", {},
                                             {{"hwTime", std::vector<std::string>{"2026-12-03", "2026-11-03"}}});
    page->setDate(day(2026, 12, 1));
    for (int d = 1; d <= 31; ++d) {
        SCOPED_TRACE(d);
        auto cell = page->cellForDay(d);
        ASSERT_NE(cell, nullptr);
        // Only the clock's own day gets a background image.
        EXPECT_EQ(cell->backgroundImageForState(StateNormal) != nullptr, d == 12);
        EXPECT_EQ(!cell->redPoint->hidden, d == 3);
        // No green point appears in any case.
        EXPECT_TRUE(cell->greenPoint->hidden);
    }
    auto november = std::make_shared<STBaseCalendar>(Rect(0, 0, 302, 350));
    november->setDate(day(2026, 11, 20));
    EXPECT_EQ(november->cellForDay(12)->backgroundImageForState(StateNormal), nullptr);
    EXPECT_TRUE(november->cellForDay(3)->redPoint->hidden);  // it heard no "hwTime" yet
}

TEST_F(MonthCalendarTest, ThePagerTurnsAcrossTheYearWithACurlAndPassesDaysOn) {
    clock_->set(day(2026, 12, 12));
    auto window = makeWindow();
    auto pager = STCalendarView::create(Rect(5, 91, 310, 350));
    auto days = std::make_shared<Days>();
    pager->delegate = days;
    window->addSubview(pager);
    // Running the UI loop lets the pager build its first page for the clock's month.
    ui.run();
    EXPECT_EQ(pager->currentView->dateLabel->text, "2026-12");

    View::clearAnimations();
    // Turning forward from December crosses into January of the next year.
    ui.tap(pager->currentView->rightArrow);
    EXPECT_EQ(pager->currentView->dateLabel->text, "2027-01");
    // After the turn only one page remains under the pager; the old page is removed.
    ASSERT_EQ(pager->subviews().size(), 1u);
    auto turns = View::animations();
    ASSERT_FALSE(turns.empty());
    // A forward turn is recorded as a 0.5-second "nextView" animation, and a backward turn as
    // "preView".
    EXPECT_EQ(turns.back().name, "nextView");
    EXPECT_DOUBLE_EQ(turns.back().duration, 0.5);

    ui.tap(pager->currentView->leftArrow);
    ui.tap(pager->currentView->leftArrow);
    EXPECT_EQ(pager->currentView->dateLabel->text, "2026-11");
    EXPECT_EQ(View::animations().back().name, "preView");
    // From the November page, eleven more backward turns cross the year boundary to the December a
    // year before the start.
    for (int i = 0; i < 11; ++i) ui.tap(pager->currentView->leftArrow);
    EXPECT_EQ(pager->currentView->dateLabel->text, "2025-12");

    // The tap and the long press pass the current page's year and month with the day. Only the
    // first long-press record is checked.
    ui.tap(pager->currentView->cellForDay(9));
    ui.longPress(pager->currentView->cellForDay(31));
    EXPECT_EQ(days->taps, std::vector<std::string>{"2025/12/9"});
    ASSERT_FALSE(days->presses.empty());
    EXPECT_EQ(days->presses.front(), "2025/12/31");
}

}  // namespace
