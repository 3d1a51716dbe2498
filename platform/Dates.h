// Dates as the application shows and sends them: formatting and parsing with
// date patterns ("yyyy-MM-dd HH:mm:ss", "yyyyMMddHHmmss", "MM月dd日", …) in
// the device time zone, and Gregorian calendar arithmetic.
//
// A date is seconds since 1970-01-01 UTC (double), as platform::clock()
// gives it. Pattern letters: yyyy yy (year), MM M (month), dd d (day),
// HH H (hour 0-23), hh h (hour 1-12), mm m (minute), ss s (second),
// SSS (milliseconds), a (上午/下午), EEEE/EEE/E (weekday: 星期日… / 周日…).
// Text in single quotes and every other character stand for themselves.
//
// The device time zone is the process's (TZ or /etc/localtime); tests fix it
// with setTimeZone(). Thread contract: formatting and parsing may run on any
// thread; setTimeZone() belongs to start-up and test set-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

void setTimeZone(const std::string& ianaName);
// The device time zone's name ("localtime" when the process follows the system's).
std::string timeZoneName();

std::string formatDate(double date, std::string_view pattern);
// Nothing when `text` does not match `pattern` or names no real date.
std::optional<double> parseDate(std::string_view text, std::string_view pattern);

struct DateComponents {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 5;  // 1 = Sunday … 7 = Saturday
};

DateComponents dateComponents(double date);
// The date of the given local year, month, day and time (weekday ignored;
// out-of-range values roll over as on the calendar).
double dateFromComponents(const DateComponents& c);
int daysInMonth(int year, int month);
// The same local day and time `months` later (the day kept within the month).
double addingMonths(double date, int months);
double startOfDay(double date);

}  // namespace platform
