#include "support/PlatformFixture.h"

#include <stdlib.h>

#include "platform/AppHome.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

namespace testsupport {

std::string makeTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

void PlatformTest::SetUp() {
    clock_ = platform::useManualClock();
    home_ = makeTempDir();
    platform::AppHome::setHome(home_);
    platform::RunLoop::main().adoptCurrentThread();
    platform::RunLoop::main().reset();
    platform::UserDefaults::standard().reload();
    platform::NotificationCenter::defaultCenter().reset();
    platform::NotificationCenter::defaultCenter().setRecording(true);
}

void PlatformTest::TearDown() {
    platform::RunLoop::main().reset();
    platform::NotificationCenter::defaultCenter().reset();
    platform::NotificationCenter::defaultCenter().setRecording(false);
    platform::UserDefaults::standard().reload();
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

std::shared_ptr<platform::Image> plainPicture(int width, int height, std::uint8_t shade) {
    return platform::Image::fromRgb(width, height,
                                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, shade));
}

}  // namespace testsupport
