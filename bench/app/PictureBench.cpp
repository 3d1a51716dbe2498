// Pictures a hostile server or peer sends, against the application-server
// peer on 127.0.0.1: what they cost the process at most in resident size
// and how long they hold the main loop.
//
// ServerPictures/<kind>: a class-circle post's nine pictures, each at its
// own address, asked for by nine 90-point image views through the image
// cache, until every view has been answered. Kinds: "camera" (a baseline
// 8000 x 8000 camera original), "progressive" (a valid progressive
// 8192 x 8192 picture, about 0.8 MB), "scans300" (a flat 4096 x 4096
// picture repeating a cheap scan to 300 scans). Counters: the peak resident
// size above the level before the views asked (the peak is reset first),
// in MB; the main loop's longest stall (the longest single turn of the
// loop, in real time), in ms; the pictures shown.
//
// ChatThumbnailReopen: a picture message whose thumbnail repeats a cheap
// scan to 4,000 scans (a flat 4096 x 4096 picture, about 170 KB), read back
// as the store gives it on each opening of its chat (the content decoded
// from its stored body) twice; the first and the second opening'
// time in ms, and the peak above the level before, in MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/detail/Base64.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/ui/ImageCache.h"
#include "support/AppServerPeer.h"
#include "support/LargePicture.h"
#include "support/ScreenDriver.h"

using namespace platform;
using benchsupport::peakResidentMB;
using benchsupport::resetPeakResident;
using benchsupport::residentMB;

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The screen fixture (manual clock, fresh UI state) set up outside a test.
class PictureSession : public testsupport::ScreenTest {
public:
    PictureSession() { SetUp(); }
    ~PictureSession() override { TearDown(); }
    void TestBody() override {}
};

std::string pictureOfKind(int kind) {
    switch (kind) {
        case 0:
            return testsupport::largeJpeg(8000, 8000);
        case 1:
            return testsupport::progressiveJpeg(8192, 8192);
        default:
            return testsupport::manyScansJpeg(4096, 4096, 300);
    }
}

void ServerPictures(benchmark::State& state) {
    const auto picture = std::make_shared<const std::string>(pictureOfKind(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        PictureSession s;
        testsupport::AppServerPeer peer;
        if (!peer.start()) {
            state.SkipWithError("the peer did not start");
            break;
        }
        peer.servePrefix("/portalis/upload/camera/", picture, "image/jpeg");
        ImageCache::shared().clear();
        std::vector<std::shared_ptr<ImageView>> views;
        for (int i = 0; i < 9; ++i) views.push_back(std::make_shared<ImageView>(Rect(0, 0, 90, 90)));
        int answered = 0, shown = 0;
        const double before = residentMB();
        resetPeakResident();
        for (int i = 0; i < 9; ++i)
            ImageCache::shared().setImage(views[static_cast<std::size_t>(i)],
                                          peer.url("/portalis/upload/camera/" + std::to_string(i) + ".jpg"),
                                          "moren3.png", [&](const std::shared_ptr<Image>& image) {
                                              ++answered;
                                              shown += image ? 1 : 0;
                                          });
        double stall = 0;
        const auto start = Steady::now();
        while (answered < 9 && msSince(start) < 600000) {
            const auto turn = Steady::now();
            RunLoop::main().runPending();
            stall = std::max(stall, msSince(turn));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (answered < 9) {
            state.SkipWithError("the pictures were not answered");
            break;
        }
        state.counters["picture_KB"] = static_cast<double>(picture->size()) / 1024.0;
        state.counters["peak_above_before_MB"] = peakResidentMB() - before;
        state.counters["longest_stall_ms"] = stall;
        state.counters["all_answered_ms"] = msSince(start);
        state.counters["shown"] = shown;
        ImageCache::waitForDecoding();
        ImageCache::shared().clear();
    }
}
BENCHMARK(ServerPictures)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void ChatThumbnailReopen(benchmark::State& state) {
    const std::string thumbnail = testsupport::manyScansJpeg(4096, 4096, 4000);
    const std::string stored =
        toJsonText(Json{{"content", tkdetail::base64Encode(thumbnail)}, {"imageUri", "http://app/upload/chat/1.jpg"}});
    for (auto _ : state) {
        const double before = residentMB();
        resetPeakResident();
        double opening[2] = {0, 0};
        bool shown = false;
        for (double& ms : opening) {
            const auto start = Steady::now();
            TKImageMessage message;
            message.decodeWithData(stored);
            ms = msSince(start);
            shown = message.thumbnailImage != nullptr;
        }
        state.counters["thumbnail_KB"] = static_cast<double>(thumbnail.size()) / 1024.0;
        state.counters["first_open_ms"] = opening[0];
        state.counters["second_open_ms"] = opening[1];
        state.counters["peak_above_before_MB"] = peakResidentMB() - before;
        state.counters["shown"] = shown ? 1 : 0;
    }
}
BENCHMARK(ChatThumbnailReopen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
