// Transport throughput: frame encode and decode, and publish-acknowledge
// round trips through the real channel against the local TMTP peer, beside a
// raw TCP echo round trip on the same loopback as the baseline.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/TmtpPacket.h"
#include "support/PlatformFixture.h"
#include "support/messaging/LoopbackServer.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace {

void BM_FrameEncode(benchmark::State& state) {
    std::string payload(static_cast<std::size_t>(state.range(0)), 'p');
    uint16_t id = 0;
    for (auto _ : state) {
        CTmtpPublish p(++id, payload.data(), payload.size(), "p_msg", "user-42", 1, 0, nullptr);
        benchmark::DoNotOptimize(p.GetData());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameEncode)->Arg(64)->Arg(1024)->Arg(16384);

void BM_FrameDecode(benchmark::State& state) {
    std::string payload(static_cast<std::size_t>(state.range(0)), 'p');
    std::string frame = testsupport::TmtpPeer::frame(
        0x32, std::string(8, 'x') + testsupport::TmtpPeer::be32(1) + testsupport::TmtpPeer::str("s_msg") +
                  testsupport::TmtpPeer::str("u") + testsupport::TmtpPeer::be16(1) + payload);
    CircularBuffer ring;
    std::unique_ptr<TmtpInPacket> pending;
    for (auto _ : state) {
        ring.Write(frame.data(), frame.size());
        std::unique_ptr<TmtpInPacket> out;
        uint16_t partial = 0;
        ReadTmtpPackage(ring, pending, out, partial);
        UnscrambleTmtpPackage(*out);
        benchmark::DoNotOptimize(out->body.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_FrameDecode)->Arg(64)->Arg(1024)->Arg(16384);

class WaitCallback : public ICallback {
public:
    int Callme(const char*, uint32_t) override { return 0; }
    void Error(int code, const char*) override {
        std::lock_guard<std::mutex> g(m);
        last = code;
        done = true;
        cv.notify_one();
    }
    void wait() {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return done; });
        done = false;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int last = -1;
};

void BM_PublishAckRoundTrip(benchmark::State& state) {
    std::string dir = testsupport::makeTempDir("bench-tmtp");
    testsupport::TmtpPeer tmtp;
    testsupport::NaviPeer navi;
    tmtp.start();
    navi.start();
    navi.setServers("127.0.0.1:" + std::to_string(tmtp.port()), "127.0.0.1:1");
    platform::fs_util::writeFileAtomically(dir + "/setting", navi.settingFile());
    WaitCallback connectCb;
    auto ch = CreateAChannel("bench", dir, "dev", "key", "tok", &connectCb);
    connectCb.wait();
    WaitCallback pub;
    std::string payload(100, 'm');
    for (auto _ : state) {
        SendPublish(ch, "p_msg", "peer", 1, 0, payload.data(), static_cast<uint32_t>(payload.size()), &pub);
        pub.wait();
        if (pub.last != 0) state.SkipWithError("publish failed");
    }
    state.SetItemsProcessed(state.iterations());
    DestroyChannel(4);
    while (tmtp_state::runningThreads() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    tmtp.stop();
    navi.stop();
    platform::fs_util::removeAll(dir);
}
BENCHMARK(BM_PublishAckRoundTrip)->UseRealTime();

void BM_RawTcpEchoRoundTrip(benchmark::State& state) {
    uint16_t port = 0;
    int lfd = testsupport::listenLoopback(0, port);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    std::thread echo([lfd] {
        int c = ::accept(lfd, nullptr, nullptr);
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            ::send(c, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        }
        ::close(c);
    });
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    char msg[130] = {};
    char back[130];
    for (auto _ : state) {
        ::send(fd, msg, sizeof msg, MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < sizeof msg) {
            ssize_t n = ::recv(fd, back + got, sizeof back - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
    echo.join();
    ::close(lfd);
}
BENCHMARK(BM_RawTcpEchoRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
