// Pictures a hostile server or peer sends, against the application-server
// peer on 127.0.0.1: what they cost the process at most in resident size
// and how long they hold the main loop.
//
// ServerPictures/<kind>/<pictures>: a class circle's pictures (a post's
// nine, or three posts' 27), each at its own address, asked for by as many
// 90-point image views through the image
// cache, until every view has been answered. Kinds: "camera" (a baseline
// 8000 x 8000 camera original), "progressive" (a valid progressive
// 8192 x 8192 picture, about 0.8 MB), "scans300" (a flat 4096 x 4096
// picture repeating a cheap scan to 300 scans), "sampled3x1" (an
// 8192 x 8192 picture with its brightness sampled 3 x 1), "bound31MB" (a
// picture at the bounds, 64 scans and nearly 64 MB of coefficients, its
// body padded to 31 MB). Counters: the peak resident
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
#include "platform/Clock.h"
#include "platform/HttpClient.h"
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
        case 2:
            return testsupport::manyScansJpeg(4096, 4096, 300);
        case 3:
            return testsupport::sampledJpeg(8192, 8192, 3, 1);
        default: {
            std::string bound = testsupport::manyScansJpeg(4720, 4720, 64);
            bound.resize(31u << 20, '\0');
            return bound;
        }
    }
}

void ServerPictures(benchmark::State& state) {
    const auto picture = std::make_shared<const std::string>(pictureOfKind(static_cast<int>(state.range(0))));
    const int count = static_cast<int>(state.range(1));
    for (auto _ : state) {
        PictureSession s;
        testsupport::AppServerPeer peer;
        if (!peer.start()) {
            state.SkipWithError("the peer did not start");
            break;
        }
        // Served from the one body without a copy per request: the peer runs
        // in this process, and its copies would count as the app's.
        peer.serveReply("/portalis/upload/camera/", testsupport::PeerReply::shared(picture, "image/jpeg"));
        ImageCache::shared().clear();
        std::vector<std::shared_ptr<ImageView>> views;
        for (int i = 0; i < count; ++i) views.push_back(std::make_shared<ImageView>(Rect(0, 0, 90, 90)));
        int answered = 0, shown = 0;
        const double before = residentMB();
        resetPeakResident();
        for (int i = 0; i < count; ++i)
            ImageCache::shared().setImage(views[static_cast<std::size_t>(i)],
                                          peer.url("/portalis/upload/camera/" + std::to_string(i) + ".jpg"),
                                          "moren3.png", [&](const std::shared_ptr<Image>& image) {
                                              ++answered;
                                              shown += image ? 1 : 0;
                                          });
        double stall = 0;
        const auto start = Steady::now();
        while (answered < count && msSince(start) < 600000) {
            const auto turn = Steady::now();
            RunLoop::main().runPending();
            stall = std::max(stall, msSince(turn));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (answered < count) {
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
    ->ArgNames({"kind", "pictures"})
    ->Args({0, 9})
    ->Args({1, 9})
    ->Args({2, 9})
    ->Args({3, 9})
    ->Args({4, 9})
    ->Args({4, 27})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// SlowLinkPhoto: one 581 KB photo from a server sending 8 KB a second
// (real time), asked for by a 90-point view; the seconds until it is
// answered and whether it shows.
void SlowLinkPhoto(benchmark::State& state) {
    const auto picture = std::make_shared<const std::string>(testsupport::largeJpeg(1400, 1400));
    for (auto _ : state) {
        PictureSession s;
        testsupport::AppServerPeer peer;
        if (!peer.start()) {
            state.SkipWithError("the peer did not start");
            break;
        }
        // 581 KB: the picture padded after its end.
        auto body = std::make_shared<std::string>(*picture);
        body->resize(581u * 1024, '\0');
        peer.serveReply("/portalis/upload/camera/", testsupport::PeerReply::slow(body, 1024, 1.0 / 8));
        ImageCache::shared().clear();
        setClock(std::make_shared<SystemClock>());  // the link runs in real time
        auto view = std::make_shared<ImageView>(Rect(0, 0, 90, 90));
        bool answered = false, shown = false;
        const auto start = Steady::now();
        ImageCache::shared().setImage(view, peer.url("/portalis/upload/camera/1.jpg"), "moren3.png",
                                      [&](const std::shared_ptr<Image>& image) {
                                          answered = true;
                                          shown = image != nullptr;
                                      });
        while (!answered && msSince(start) < 120000) {
            RunLoop::main().runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        state.counters["answered_s"] = msSince(start) / 1000;
        state.counters["shown"] = shown ? 1 : 0;
        ImageCache::waitForDecoding();
        ImageCache::shared().clear();
    }
}
BENCHMARK(SlowLinkPhoto)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// RequestBehindSlowPictures: four pictures announced at 16 MiB arriving
// slowly (1 KB a second each), then a request to the application server
// (time-out 5 s, deadline 30 s, as the server client sends it) whose
// 233-byte reply is sent at once; the milliseconds until its reply or
// failure, and whether it was answered.
void RequestBehindSlowPictures(benchmark::State& state) {
    for (auto _ : state) {
        PictureSession s;
        setClock(std::make_shared<SystemClock>());  // the link runs in real time
        testsupport::AppServerPeer peer;
        if (!peer.start()) {
            state.SkipWithError("the peer did not start");
            break;
        }
        auto big = std::make_shared<const std::string>(16u << 20, '\0');
        peer.serveReply("/portalis/upload/camera/", testsupport::PeerReply::slow(big, 1024, 1.0));
        peer.setReply("GETHOMEWORKS", testsupport::PeerReply::text(std::string(233, ' ')));
        ImageCache::shared().clear();
        std::vector<std::shared_ptr<ImageView>> views;
        for (int i = 0; i < 4; ++i) {
            views.push_back(std::make_shared<ImageView>(Rect(0, 0, 90, 90)));
            ImageCache::shared().setImage(
                views.back(), peer.url("/portalis/upload/camera/" + std::to_string(i) + ".jpg"), "moren3.png");
        }
        const auto settle = Steady::now();
        while (msSince(settle) < 1000) {
            RunLoop::main().runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        auto request = HttpRequest::make(peer.url("/portalis/inface"));
        request->addPostValue("PACKET", R"({"requestType":"GETHOMEWORKS"})");
        request->setTimeout(5);
        request->setDeadline(30);
        bool done = false, answered = false;
        request->setCompletionHandler([&](HttpResponse&) { done = answered = true; });
        request->setFailureHandler([&](const HttpError&) { done = true; });
        const auto start = Steady::now();
        request->start();
        while (!done && msSince(start) < 60000) {
            RunLoop::main().runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.counters["reply_ms"] = msSince(start);
        state.counters["answered"] = answered ? 1 : 0;
        peer.stop();
        ImageCache::shared().clear();
    }
}
BENCHMARK(RequestBehindSlowPictures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
