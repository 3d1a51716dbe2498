// What one new message costs the open chat screen, by how many rows it
// already shows: 10 and 10,000 text messages held (received earlier in the
// same visit), then one more received while the list sits at its bottom
// (the row added, laid out and scrolled to). The ratio between the two says
// whether the cost follows the rows held (target: the same, <= 1.1).
//
// ChatVisit/N: one visit of an open chat (the Message tab beneath it, as a
// parent opens it) in which N texts from the teacher arrive one by one, each
// through the kit's receive path (the application's delegate, the
// notification the screens observe, the main loop), and the terminal front
// end lists the screen after each (as it prints a screen that changed). The
// processor time of the whole process per received text at the visit's
// start (texts 100 to 300) and at its end (the last 200): first_ms and
// last_ms, and first_over_last (target >= 0.9: a text costs at the end of
// a long visit what it cost at its start); the resident size before the
// first text and its growth by the last (rss_growth_MB).
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/TerminalFrontEnd.h"
#include "bench/BenchSupport.h"
#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKConversionDataSource.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/lib/TKTextMessage.h"
#include "platform/ui/NavigationController.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// A shown chat with the teacher outside a test.
class OpenChat : public testsupport::ScreenTest {
public:
    OpenChat() { SetUp(); }
    ~OpenChat() override {
        window_.reset();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        TearDown();
    }
    void TestBody() override {}

    void open() {
        window_ = makeWindow();
        chat = std::make_shared<TKChatViewController>();
        chat->conversationType = 1;
        chat->currentTarget = "T1";
        chat->currentTargetName = "王芳";
        window_->setRootViewController(std::make_shared<NavigationController>(chat));
        ui.settle();
    }
    // The chat pushed over the Message tab, with the kit's facade set up as
    // the application sets it (its receive path reaches both screens).
    void openFromTheMessageTab() {
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        TKIM::initWithAppKey("key1", std::nullopt);
        window_ = makeWindow();
        auto nav = std::make_shared<NavigationController>(std::make_shared<TKChatListViewController>());
        window_->setRootViewController(nav);
        ui.settle();
        chat = std::make_shared<TKChatViewController>();
        chat->conversationType = 1;
        chat->currentTarget = "T1";
        chat->currentTargetName = "王芳";
        nav->pushViewController(chat, false);
        ui.settle();
    }
    // Runs what the main loop has pending.
    void run() { ui.run(); }
    // A text from the teacher, a second after the one before.
    std::shared_ptr<TKMessage> next() {
        ++id;
        auto m = TKMessage::initWithType(1, "T1", 2, id,
                                         TKTextMessage::messageWithContent("收到，谢谢！" + std::to_string(id)));
        m->senderUserId = "T1";
        m->receivedTime = m->sentTime = 1'700'000'000'000 + id * 1000;
        return m;
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<TKChatViewController> chat;
    std::int64_t id = 0;
};

void NewMessageInAnOpenChat(benchmark::State& state) {
    OpenChat s;
    s.open();
    for (std::int64_t i = 0; i < state.range(0); ++i) s.chat->onReceivedMessage(s.next());
    std::size_t held = s.chat->messages().size();
    for (auto _ : state) {
        // Each round adds one row: the rows held grow by the iterations,
        // a small part of 10,000 and the same for both sizes.
        s.chat->onReceivedMessage(s.next());
    }
    state.counters["rows"] = static_cast<double>(held);
}
BENCHMARK(NewMessageInAnOpenChat)->Arg(10)->Arg(10000)->Iterations(500)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// The processor time the whole process has used, in seconds.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ChatVisit(benchmark::State& state) {
    // The start of the visit: its texts 100 to 300 (the first hundred
    // warm the process up); its end: the last 200.
    constexpr std::int64_t kWarmUp = 100, kWindow = 200;
    const std::int64_t texts = state.range(0);
    double first = 0, last = 0, before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            OpenChat s;
            s.openFromTheMessageTab();
            std::ostringstream printed;
            TerminalFrontEnd front(printed);
            front.screenText();
            malloc_trim(0);
            before = benchsupport::residentMB();
            state.ResumeTiming();
            double start = processSeconds();
            for (std::int64_t i = 0; i < texts; ++i) {
                if (i == kWarmUp) start = processSeconds();
                if (i == kWarmUp + kWindow) first = (processSeconds() - start) / kWindow;
                if (i == texts - kWindow) start = processSeconds();
                TKIM::sharedTKIM()->responseOnReceived(s.next(), 0, {});
                s.run();
                benchmark::DoNotOptimize(front.screenText());
            }
            last = (processSeconds() - start) / kWindow;
            state.PauseTiming();
            malloc_trim(0);
            after = benchsupport::residentMB();
            if (s.chat->messages().size() != static_cast<std::size_t>(texts))
                state.SkipWithError("a text was not listed");
        }
        state.ResumeTiming();
    }
    state.counters["first_ms"] = first * 1000;
    state.counters["last_ms"] = last * 1000;
    state.counters["first_over_last"] = last > 0 ? first / last : 0;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_growth_MB"] = after - before;
}
BENCHMARK(ChatVisit)->Arg(4000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchsupport::runBenchmarks(argc, argv,
                                       {{"a new message at 10,000 rows over at 10 rows", "NewMessageInAnOpenChat/10000",
                                         "NewMessageInAnOpenChat/10", "<= 1.1"}});
}
