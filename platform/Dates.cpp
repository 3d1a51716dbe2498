/*
 * Formats and parses local dates with a small set of date-pattern letters, through the C library's
 * localtime_r and mktime, so every result follows the TZ that setTimeZone() installs. formatDate
 * and parseDate walk a pattern the same way. Quoted text is literal and two quotes together are
 * one quote. Other non-letters stand for themselves, and a run of one letter is one field. The
 * component helpers convert between seconds and calendar fields, and addingMonths and startOfDay
 * are built on them. The weekday and morning/afternoon words come from fixed tables shared by both
 * directions.
 */
#include "platform/Dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/ThreadSafety.h"

namespace platform {

namespace {

Mutex g_tzMutex;

std::tm localTm(double date, int* millis) {
    double whole = std::floor(date);
    // The fractional second becomes 0 to 999 milliseconds: 12.3456 gives 346.
    if (millis) *millis = static_cast<int>(std::lround((date - whole) * 1000)) % 1000;
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    // Converts in the process time zone as last set through TZ.
    localtime_r(&t, &tm);
    return tm;
}

std::size_t runLength(std::string_view p, std::size_t i) {
    std::size_t n = 1;
    while (i + n < p.size() && p[i + n] == p[i]) ++n;
    return n;
}

bool isPatternLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* kWeekdayLong[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
const char* kWeekdayShort[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};

std::string pad(int v, std::size_t width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(width), v);
    return buf;
}

}  // namespace

void setTimeZone(const std::string& ianaName) {
    // The mutex serialises setenv and tzset against the getenv in timeZoneName.
    MutexLock g(g_tzMutex);
    ::setenv("TZ", ianaName.c_str(), 1);
    ::tzset();
}

std::string timeZoneName() {
    MutexLock g(g_tzMutex);
    const char* tz = std::getenv("TZ");
    // An unset or empty TZ is reported as "localtime".
    return tz && *tz ? tz : "localtime";
}

std::string formatDate(double date, std::string_view p) {
    int millis = 0;
    std::tm tm = localTm(date, &millis);
    std::string out;
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            std::size_t j = p.find('\'', i + 1);
            if (j == std::string_view::npos) j = p.size();
            // Two quotes together write one quote; an unclosed quote takes the rest of the pattern
            // as literal text.
            if (j == i + 1)
                out.push_back('\'');
            else
                out.append(p.substr(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        if (!isPatternLetter(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t n = runLength(p, i);
        switch (c) {
            case 'y':
                // yy gives the last two digits (2024 gives 24); any other run pads the full year
                // to n digits, so a single y gives 2024.
                out += n == 2 ? pad((tm.tm_year + 1900) % 100, 2) : pad(tm.tm_year + 1900, n);
                break;
            case 'M':
                out += pad(tm.tm_mon + 1, n);
                break;
            case 'd':
                out += pad(tm.tm_mday, n);
                break;
            case 'H':
                out += pad(tm.tm_hour, n);
                break;
            case 'h':
                // On the 12-hour clock, hours 0 and 12 both show 12, and 13 shows 1.
                out += pad(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, n);
                break;
            case 'm':
                out += pad(tm.tm_min, n);
                break;
            case 's':
                out += pad(tm.tm_sec, n);
                break;
            case 'S':
                // Milliseconds are always made three digits and then cut, so 456 with S gives 4
                // and with SS gives 45.
                out += pad(millis, 3).substr(0, n);
                break;
            case 'a':
                out += tm.tm_hour < 12 ? "上午" : "下午";
                break;
            case 'E':
                // tm_wday counts from Sunday as 0, the order of both tables.
                out += n >= 4 ? kWeekdayLong[tm.tm_wday] : kWeekdayShort[tm.tm_wday];
                break;
            default:
                // Letters without a meaning here are copied as they stand.
                out.append(p.substr(i, n));
                break;
        }
        i += n;
    }
    return out;
}

std::optional<double> parseDate(std::string_view text, std::string_view p) {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millis = 0;
    bool pm = false, hasAmPm = false;
    std::size_t t = 0;
    auto number = [&](std::size_t minDigits, std::size_t maxDigits, int* out) {
        std::size_t start = t;
        while (t < text.size() && t - start < maxDigits && text[t] >= '0' && text[t] <= '9') ++t;
        // The field fails when it has fewer digits than required; it reads at most maxDigits, so
        // it never runs into the next field.
        if (t - start < minDigits) return false;
        *out = std::atoi(std::string(text.substr(start, t - start)).c_str());
        return true;
    };
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            std::size_t j = p.find('\'', i + 1);
            if (j == std::string_view::npos) j = p.size();
            std::string_view lit = j == i + 1 ? std::string_view("'") : p.substr(i + 1, j - i - 1);
            if (text.substr(t, lit.size()) != lit) return std::nullopt;
            t += lit.size();
            i = j + 1;
            continue;
        }
        if (!isPatternLetter(c)) {
            if (t >= text.size() || text[t] != c) return std::nullopt;
            ++t;
            ++i;
            continue;
        }
        std::size_t n = runLength(p, i);
        // A field followed directly by another field takes exactly its width.
        bool fixed = i + n < p.size() && isPatternLetter(p[i + n]);
        std::size_t maxDigits = fixed ? n : (c == 'y' ? 4 : c == 'S' ? 3 : 2);
        std::size_t minDigits = fixed ? n : 1;
        bool ok = true;
        switch (c) {
            case 'y':
                // yy takes exactly two digits and adds 2000; other year runs accept up to at least
                // four digits.
                ok = number(n == 2 ? 2 : minDigits, n == 2 ? 2 : std::max<std::size_t>(maxDigits, 4), &year);
                if (ok && n == 2) year += 2000;
                break;
            case 'M':
                ok = number(minDigits, maxDigits, &month);
                break;
            case 'd':
                ok = number(minDigits, maxDigits, &day);
                break;
            case 'H':
            case 'h':
                ok = number(minDigits, maxDigits, &hour);
                break;
            case 'm':
                ok = number(minDigits, maxDigits, &minute);
                break;
            case 's':
                ok = number(minDigits, maxDigits, &second);
                break;
            case 'S':
                ok = number(minDigits, maxDigits, &millis);
                break;
            case 'a':
                hasAmPm = true;
                // Each marker is two three-byte UTF-8 characters, hence 6 bytes.
                if (text.substr(t, 6) == "上午")
                    t += 6;
                else if (text.substr(t, 6) == "下午") {
                    t += 6;
                    pm = true;
                } else
                    ok = false;
                break;
            case 'E': {
                ok = false;
                for (int w = 0; w < 7 && !ok; ++w) {
                    // E to EEE match the short names and EEEE or longer the long ones; the first
                    // name found at the current place wins, and the weekday is not checked against
                    // the date.
                    std::string_view name = n >= 4 ? kWeekdayLong[w] : kWeekdayShort[w];
                    if (text.substr(t, name.size()) == name) {
                        t += name.size();
                        ok = true;
                    }
                }
                break;
            }
            default:
                if (text.substr(t, n) != p.substr(i, n))
                    ok = false;
                else
                    t += n;
        }
        if (!ok) return std::nullopt;
        i += n;
    }
    // Text left over after the pattern makes the parse fail.
    if (t != text.size()) return std::nullopt;
    // With a marker, 12 in the morning becomes hour 0, and 12 in the afternoon stays 12 (0 + 12).
    if (hasAmPm) hour = (hour % 12) + (pm ? 12 : 0);
    // The day is checked against the month's real length, so 2023-02-29 fails; a second of 60 is
    // let through.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 60) {
        return std::nullopt;
    }
    DateComponents dc{year, month, day, hour, minute, second, 0};
    // Milliseconds are added after mktime, which works in whole seconds.
    return dateFromComponents(dc) + millis / 1000.0;
}

DateComponents dateComponents(double date) {
    std::tm tm = localTm(date, nullptr);
    // weekday runs from 1 for Sunday to 7 for Saturday.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday + 1};
}

double dateFromComponents(const DateComponents& c) {
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

double addingMonths(double date, int months) {
    DateComponents c = dateComponents(date);
    // Years and months become one month index so that carries work: November 2024 plus 3 gives
    // 24288 + 10 + 3 = 24301, that is 2025 and month 2.
    int index = c.year * 12 + (c.month - 1) + months;
    c.year = index / 12;
    c.month = index % 12 + 1;
    // The day is clamped, so January 31 plus one month gives February 28 or 29.
    c.day = std::min(c.day, daysInMonth(c.year, c.month));
    // The input's fraction of a second is carried over to the result.
    return dateFromComponents(c) + (date - std::floor(date));
}

double startOfDay(double date) {
    DateComponents c = dateComponents(date);
    // The time is rebuilt through mktime, so midnight gets whatever daylight-saving state applies
    // on that date.
    c.hour = c.minute = c.second = 0;
    return dateFromComponents(c);
}

}  // namespace platform
