/*
 * Implements the kit's helpers over the platform clock, date formatting, resource paths and
 * reachability. Both time texts share one calendar-day test against the clock's current time, and
 * picture lookups check the bundle path first. The call-running flag is an atomic, so it needs no
 * lock.
 */
#include "messaging/kit/TKKitUtility.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "messaging/lib/TKReachability.h"
#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "platform/Dates.h"

namespace {

std::atomic<bool> g_voipRunning{false};

// The test compares formatted day strings, not elapsed seconds, so 23:59 yesterday and 00:01 today
// fall on different days; yesterday is found by formatting now minus 86400 s.
std::string timeText(std::int64_t seconds, const char* otherwise) {
    double date = static_cast<double>(seconds);
    double now = platform::clock().now();
    std::string day = platform::formatDate(date, "yyyy-MM-dd");
    if (day == platform::formatDate(now, "yyyy-MM-dd")) return platform::formatDate(date, "HH':'mm");
    if (day == platform::formatDate(now - 86400, "yyyy-MM-dd")) return platform::formatDate(date, "昨天' 'HH':'mm");
    return platform::formatDate(date, otherwise);
}

}  // namespace

std::string TKKitUtility::ConvertMessageTime(std::int64_t secondsSince1970) {
    return timeText(secondsSince1970, "yyyy-MM-dd");
}

std::string TKKitUtility::ConvertChatMessageTime(std::int64_t secondsSince1970) {
    return timeText(secondsSince1970, "yyyy-MM-dd' 'HH':'mm");
}

std::optional<std::string> TKKitUtility::bundleFile(const std::string& file, const std::string& bundle) {
    // A file of the bundle or of a folder inside it ("voip/end_btn_normal.png"), never outside.
    if (file.empty() || file.front() == '/' || file.find("..") != std::string::npos) return std::nullopt;
    return platform::AppHome::resourcePath(bundle + "/" + file);
}

std::shared_ptr<platform::Image> TKKitUtility::imageNamed(const std::string& name, const std::string& bundle) {
    // The bundle check only validates the name and builds a path; the picture is then loaded by
    // Image::named from the bare file name.
    if (!bundleFile(name + ".png", bundle)) return nullptr;
    return platform::Image::named(name + ".png");
}

std::shared_ptr<platform::Image> TKKitUtility::createImageWithColor(const platform::Color& color) {
    // Each channel is clamped to 0..1, scaled by 255 and rounded; for example, 0.5 gives 128 and
    // 1.2 gives 255.
    auto clamp = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return platform::Image::fromRgb(1, 1, {clamp(color.r), clamp(color.g), clamp(color.b)});
}

bool TKKitUtility::netWorkAvailable() {
    // The watcher is created on the first call and reused after that; a null watcher counts as no
    // network.
    static std::shared_ptr<TKReachability> watcher = TKReachability::reachabilityForInternetConnection();
    return watcher && watcher->currentReachabilityStatus() > TKNotReachable;
}

void TKKitUtility::setVoipRunning(bool running) {
    g_voipRunning = running;
}

bool TKKitUtility::getIsVoipRunningOrNot() {
    return g_voipRunning;
}
