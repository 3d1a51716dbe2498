/*
 * Resets process-wide state between tests and gives PlatformTest its setup. Each ProcessReset
 * object adds its function to one shared multimap keyed by layer order, and resetProcessState()
 * calls them in that order. PlatformTest installs a manual clock, a fresh home folder and the main
 * loop on this thread, then runs every reset, both in SetUp and in TearDown.
 */
#include "support/PlatformFixture.h"

#include <stdlib.h>
#include <time.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/AppHome.h"
#include "platform/Dates.h"
#include "platform/DeviceInfo.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"

namespace testsupport {

namespace {

// Held in a function-local static so ProcessReset objects in other files can register during
// static initialisation, whatever the order of files. The multimap iterates by ascending Order
// (Shell 0 first, Platform 4 last), and keeps the order of registration among equal keys.
std::multimap<ProcessReset::Order, std::function<void()>>& resets() {
    static std::multimap<ProcessReset::Order, std::function<void()>> all;
    return all;
}

// The time zone the program started with (TZ, or the system's when unset).
const std::optional<std::string>& startTimeZone() {
    // Read once, on the first call.
    static const std::optional<std::string> zone = [] {
        const char* tz = std::getenv("TZ");
        return tz ? std::optional<std::string>(tz) : std::nullopt;
    }();
    return zone;
}

// Puts the platform back to its start: a 320 by 568 screen, and the starting zone. With no TZ at
// start, it unsets TZ and calls tzset() so the C library reads the system zone again.
const ProcessReset platformReset(ProcessReset::Order::Platform, [] {
    platform::Screen::setBounds({0, 0, 320, 568});
    if (auto zone = startTimeZone()) {
        platform::setTimeZone(*zone);
    } else {
        ::unsetenv("TZ");
        ::tzset();
    }
    platform::NetworkReachability::reset();
    platform::DeviceInfo::reset();
    platform::RunLoop::main().reset();
    platform::NotificationCenter::defaultCenter().reset();
    platform::UserDefaults::standard().reload();
    platform::Image::setScanObserver(nullptr);
});

}  // namespace

// Reading the start zone here captures TZ during static initialisation, before any test has run.
ProcessReset::ProcessReset(Order order, std::function<void()> reset) {
    startTimeZone();
    resets().emplace(order, std::move(reset));
}

void resetProcessState() {
    for (auto& [order, reset] : resets()) reset();
}

// mkdtemp replaces the six X's in place, so the default makes "/tmp/zorvo-test-" plus six random
// characters. Failure gives "".
std::string makeTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// The reset runs after the clock, the home and the loop are in place. Notification recording
// starts only after it.
void PlatformTest::SetUp() {
    clock_ = platform::useManualClock();
    home_ = makeTempDir();
    platform::AppHome::setHome(home_);
    platform::RunLoop::main().adoptCurrentThread();
    resetProcessState();
    platform::NotificationCenter::defaultCenter().setRecording(true);
}

void PlatformTest::TearDown() {
    resetProcessState();
    platform::NotificationCenter::defaultCenter().setRecording(false);
    // The home is removed only after the reset has run.
    platform::fs_util::removeAll(home_);
}

bool PlatformTest::runUntil(const std::function<bool()>& done, double t) {
    return platform::RunLoop::main().runUntil(done, t);
}

void PlatformTest::runPending() {
    platform::RunLoop::main().runPending();
}

void PlatformTest::advance(double seconds) {
    platform::RunLoop::main().advance(seconds);
}

double PlatformTest::now() const {
    return clock_->now();
}

// The size is widened to size_t before multiplying: 2 by 3 pixels give 18 bytes.
std::shared_ptr<platform::Image> plainPicture(int width, int height, std::uint8_t shade) {
    return platform::Image::fromRgb(width, height,
                                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, shade));
}

}  // namespace testsupport
