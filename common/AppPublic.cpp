/*
 * Formats server times as relative "time ago" text or as "yyyy-MM-dd HH:mm", scales sizes and
 * image names for a 568-point-high screen, and stores or clears the remembered login values in the
 * user defaults.
 */
#include "common/AppPublic.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/CustomMethod.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"

namespace {

bool isTallScreen() {
    // The test is an exact match on 568, so any other height counts as not tall.
    return platform::Screen::bounds().height() == 568;
}

std::string withCount(const char* format, std::int64_t n) {
    char buf[64];
    // n is cast to long so that it matches the %ld in each format.
    std::snprintf(buf, sizeof buf, format, static_cast<long>(n));
    return buf;
}

}  // namespace

std::string AppPublic::getFormateDateSinceNow(const std::string& dateStr) {
    auto date = platform::parseDate(serverTimePrefix(dateStr), "yyyy-MM-dd HH:mm:ss");
    if (!date) return "";
    double seconds = platform::clock().now() - *date;
    // The negated test also sends NaN and negative spans (future times) to "刚刚".
    if (!(seconds >= 60)) return "刚刚";
    auto minutes = static_cast<std::int64_t>(std::floor(seconds / 60));
    if (minutes < 60) return withCount("%ld分钟前", minutes);
    // The thresholds are in minutes: 1440 is a day, 43200 is 30 days and 518400 is 360 days. For
    // example, 90 minutes gives "1小时前".
    if (minutes < 1440) return withCount("%ld小时前", minutes / 60);
    if (minutes < 43200) return withCount("%ld天前", minutes / 1440);
    if (minutes < 518400) return withCount("%ld月前", minutes / 43200);
    return withCount("%ld年前", minutes / 518400);
}

double AppPublic::getRealHeight(double value) {
    // For example, 100 becomes 100 × 568 / 480 ≈ 118.3.
    return isTallScreen() ? value * 568 / 480 : value;
}

std::string AppPublic::getImageNameByNormalName(const std::string& name) {
    return isTallScreen() ? name + "_5.png" : name + ".png";
}

std::string AppPublic::getRealTime(const std::optional<std::string>& dateStr) {
    if (!dateStr) return "";
    // A text that does not parse arrives here as no value and gives "".
    return getRealTimeByDate(platform::parseDate(*dateStr, "yyyy-MM-dd HH:mm:ss"));
}

std::string AppPublic::getRealTime(double date) {
    return getRealTimeByDate(date);
}

std::string AppPublic::getRealTimeByDate(std::optional<double> date) {
    if (!date) return "";
    return platform::formatDate(*date, "yyyy-MM-dd HH:mm");
}

void AppPublic::saveUserInfo(const std::string& userPhone, const std::string& userPsw, bool isRemember) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("userPhone", userPhone);
    defaults.setString("userPsw", userPsw);
    defaults.setBool("isRemember", isRemember);
    defaults.synchronize();
}

void AppPublic::clearSecret() {
    auto& defaults = platform::UserDefaults::standard();
    // Only the password is cleared; the phone and "isRemember" keep their values.
    defaults.setString("userPsw", "");
    defaults.synchronize();
}
