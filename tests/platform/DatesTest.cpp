/*
 * Checks the date helpers with the time zone set to Shanghai: formatting and strict parsing by
 * pattern, and calendar arithmetic such as leap years and month steps that clamp the day.
 */
#include <gtest/gtest.h>

#include "platform/Dates.h"

using namespace platform;

namespace {

class DatesTest : public ::testing::Test {
protected:
    // The zone is fixed so the expected texts do not depend on the machine's zone.
    void SetUp() override { setTimeZone("Asia/Shanghai"); }
};

TEST_F(DatesTest, FormatsAndParsesThePatternsInTheDeviceTimeZone) {
    // 2015-03-01 08:05:09 in Shanghai (UTC+8).
    double t = 1425168309;
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2015-03-01 08:05:09"}, {"yyyy-MM-dd", "2015-03-01"},
        {"yyyyMMddHHmmss", "20150301080509"},           {"MM月dd日 HH:mm", "03月01日 08:05"},
        {"yyyy年M月d日 EEEE", "2015年3月1日 星期日"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDate(t, c.pattern), c.text) << c.pattern;
    }
    EXPECT_EQ(parseDate("2015-03-01 08:05:09", "yyyy-MM-dd HH:mm:ss").value(), t);
    EXPECT_EQ(parseDate("20150301080509", "yyyyMMddHHmmss").value(), t);
    // A date-only pattern parses to local midnight, which is 08:05:09 earlier than t.
    EXPECT_EQ(parseDate("2015-03-01", "yyyy-MM-dd").value(), t - (8 * 3600 + 5 * 60 + 9));
}

TEST_F(DatesTest, RefusesTextThatIsNotADate) {
    // Parsing is strict: an impossible day, a missing time part and trailing text are all refused.
    for (const char* bad : {"", "2015-02-30 00:00:00", "2015-03-01", "2015-13-01 00:00:00", "abcd-03-01 00:00:00",
                            "2015-03-01 08:05:09 extra"}) {
        EXPECT_FALSE(parseDate(bad, "yyyy-MM-dd HH:mm:ss").has_value()) << bad;
    }
}

TEST_F(DatesTest, CalendarArithmetic) {
    EXPECT_EQ(daysInMonth(2016, 2), 29);
    // 2100 is divisible by 100 but not by 400, so its February has 28 days.
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2015, 4), 30);
    double jan31 = parseDate("2015-01-31 10:00:00", "yyyy-MM-dd HH:mm:ss").value();
    // Adding months keeps the time and clamps the day to the target month's length: January 31
    // plus one month gives February 28.
    EXPECT_EQ(formatDate(addingMonths(jan31, 1), "yyyy-MM-dd HH:mm:ss"), "2015-02-28 10:00:00");
    EXPECT_EQ(formatDate(addingMonths(jan31, -2), "yyyy-MM-dd"), "2014-11-30");
    EXPECT_EQ(dateComponents(jan31).weekday, 7);  // a Saturday
}

}  // namespace
