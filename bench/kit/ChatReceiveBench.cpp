// What one new message costs the open chat screen, by how many rows it
// already shows: 10 and 10,000 text messages held (received earlier in the
// same visit), then one more received while the list sits at its bottom
// (the row added, laid out and scrolled to). The ratio between the two says
// whether the cost follows the rows held (target: the same, <= 1.1).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKConversionDataSource.h"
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

}  // namespace

int main(int argc, char** argv) {
    return benchsupport::runBenchmarks(argc, argv,
                                       {{"a new message at 10,000 rows over at 10 rows", "NewMessageInAnOpenChat/10000",
                                         "NewMessageInAnOpenChat/10", "<= 1.1"}});
}
