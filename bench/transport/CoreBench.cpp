// Messages sent and acknowledged end to end through the messaging core, the
// transport and the store against the TMTP peer in its benchmark mode: each
// message is saved as sending, published by a CMessageCommand, acknowledged,
// and marked sent in the store before the next one goes. Part of
// bench_transport, whose main prints this figure against the channel's
// publish-acknowledge rate (BM_PublishAckRoundTrip) of the same run.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/BenchSupport.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "support/PlatformFixture.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace {

class Waiter : public ConnectAckListener, public PublishAckListener {
public:
    void OnConnectAck(int code, const char*) override { signal(code); }
    void OnPublishAck(int status) override { signal(status); }
    int wait() {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [&] { return done_; });
        done_ = false;
        return last_;
    }

private:
    void signal(int code) {
        std::lock_guard<std::mutex> g(m_);
        last_ = code;
        done_ = true;
        cv_.notify_one();
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    int last_ = -1;
};

void BM_CoreSendAckStore(benchmark::State& state) {
    // The store in the benchmarks' one database folder (memory-backed by
    // default), like the store benchmarks.
    std::string dir = benchsupport::benchFolder("bench-core");
    // The core opens stores only under the application home.
    platform::AppHome::setHome(dir);
    platform::fs_util::createDirectories(dir + "/local");
    platform::fs_util::createDirectories(dir + "/db");
    testsupport::TmtpPeer tmtp;
    testsupport::NaviPeer navi;
    tmtp.setBenchmarkMode(true);
    tmtp.setUserId("alice");
    tmtp.start();
    navi.start();
    navi.setServers("127.0.0.1:" + std::to_string(tmtp.port()), "127.0.0.1:1");
    platform::fs_util::writeFileAtomically(dir + "/local/setting", navi.settingFile());
    {
        TokaloClient client;
        client.InitClient("key", "bench", "dev", dir + "/local", dir + "/db");
        Waiter waiter;
        client.Connect("tok-a", &waiter);
        if (waiter.wait() != 0) state.SkipWithError("connect failed");
        std::string content = "{\"content\":\"" + std::string(64, 'm') + "\"}";
        int64_t n = 0;
        for (auto _ : state) {
            std::string text = content + std::to_string(++n);
            int64_t id = client.Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt, text,
                                                    std::nullopt, 0, 1, 10, 0, 0);
            client.SendMessage("bob", 1, 3, "TK:TxtMsg", text, "", id, &waiter);
            if (waiter.wait() != 0) state.SkipWithError("publish failed");
        }
        state.SetItemsProcessed(state.iterations());
        client.Disconnect(4);
        while (tmtp_state::runningThreads() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tmtp.stop();
    navi.stop();
    platform::fs_util::removeAll(dir);
}
BENCHMARK(BM_CoreSendAckStore)->UseRealTime();

}  // namespace
