// Transport throughput: frame encode and decode, and publish-acknowledge
// round trips through the real channel against the TMTP peer in its
// benchmark mode (blocking read, nothing recorded). Beside it, in the same
// run: a raw client speaking the same frames to the same peer with the
// channel's thread structure (the caller writes the frame to the socket
// itself and waits; an I/O thread polls the socket and a wake-up descriptor,
// reads the acknowledgement and wakes the caller), and a plain TCP echo
// between two threads as the physical floor. The
// end-to-end figure (save, publish, acknowledge, mark sent) lives in
// CoreBench.cpp of this program.
//
// Run pinned, with repetitions, from a folder on the disk (the end-to-end
// figures put the store on /dev/shm and in the current folder or
// $ZORVO_BENCH_DIR):
//   taskset -c 6,7 build/bench/bench/bench_transport --benchmark_repetitions=5
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/BenchSupport.h"

#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/TmtpPacket.h"
#include "support/PlatformFixture.h"
#include "support/messaging/LoopbackServer.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace {

// Measures building one PUBLISH frame per iteration. ++id gives each packet its own id, and
// DoNotOptimize on the encoded bytes keeps the construction from being dropped. Throughput counts
// only the payload: at Arg(1024), a million iterations report 1,024,000,000 bytes.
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

// Measures cutting and unscrambling one incoming frame built with the test peer's helpers from
// eight filler bytes, a 32-bit field, two strings, a 16-bit field and the payload. Throughput here
// counts the whole frame, so its bytes per second do not line up exactly with the encode figure.
void BM_FrameDecode(benchmark::State& state) {
    std::string payload(static_cast<std::size_t>(state.range(0)), 'p');
    std::string frame = testsupport::TmtpPeer::frame(
        0x32, std::string(8, 'x') + testsupport::TmtpPeer::be32(1) + testsupport::TmtpPeer::str("s_msg") +
                  testsupport::TmtpPeer::str("u") + testsupport::TmtpPeer::be16(1) + payload);
    // The ring and pending slot live outside the loop, as in a real reader. One complete frame is
    // written per iteration, so each read call has a whole frame to cut.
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

// Turns the channel's Error callback into a blocking wait: the caller sleeps in wait() until Error
// delivers a code. Here it is used both for the connect result and for each publish's result.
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
        // The predicate covers an Error that arrives before wait() starts, since done stays true
        // until it is consumed here. Resetting it lets the same object wait again for the next
        // result.
        cv.wait(lk, [&] { return done; });
        done = false;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // Code from the most recent Error; -1 until the first one arrives.
    int last = -1;
};

// Times one publish and its acknowledgement through the real channel. Each iteration waits for the
// result before sending the next, so at most one publish is in flight and the figure is round-trip
// latency, not pipelined throughput.
void BM_PublishAckRoundTrip(benchmark::State& state) {
    std::string dir = testsupport::makeTempDir("bench-tmtp");
    testsupport::TmtpPeer tmtp;
    testsupport::NaviPeer navi;
    tmtp.setBenchmarkMode(true);
    tmtp.start();
    navi.start();
    navi.setServers("127.0.0.1:" + std::to_string(tmtp.port()), "127.0.0.1:1");
    // The navigation peer's setting file goes into the folder before CreateAChannel is given that
    // folder.
    platform::fs_util::writeFileAtomically(dir + "/setting", navi.settingFile());
    WaitCallback connectCb;
    auto ch = CreateAChannel("bench", dir, "dev", "key", "tok", &connectCb);
    // Blocks until the connect callback reports, so the timed loop starts on a connected channel;
    // the connect code itself is not checked.
    connectCb.wait();
    WaitCallback pub;
    std::string payload(100, 'm');
    for (auto _ : state) {
        SendPublish(ch, "p_msg", "peer", 1, 0, payload.data(), static_cast<uint32_t>(payload.size()), &pub);
        pub.wait();
        if (pub.last != 0) state.SkipWithError("publish failed");
    }
    state.SetItemsProcessed(state.iterations());
    // Teardown order matters: the channel's threads are polled every 5 ms until none run, and only
    // then do the peers stop and the folder get removed.
    DestroyChannel(4);
    while (tmtp_state::runningThreads() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    tmtp.stop();
    navi.stop();
    platform::fs_util::removeAll(dir);
}
// Real time is used because the work happens on the channel's and the peers' threads, not only on
// the timed thread's CPU.
BENCHMARK(BM_PublishAckRoundTrip)->UseRealTime();

// The channel's work without the channel, in the channel's thread structure:
// the caller registers the acknowledgement it waits for, encodes the
// PUBLISH and writes it to the socket itself under a send lock (what the
// socket does not take is queued for the I/O thread, woken through an
// eventfd); the I/O thread polls the socket and the eventfd, reads, cuts the
// PUBACK with the transport's frame reader, finds the waiting entry and wakes
// the caller.
class RawTmtpClient {
public:
    // Connects a TCP socket with Nagle's algorithm off, so each small frame leaves at once. It
    // then creates a non-blocking eventfd for wake-ups and starts the I/O thread last, once both
    // descriptors exist. A failed connect is only recorded in connected_.
    explicit RawTmtpClient(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        io_ = std::thread([this] { Run(); });
    }
    // stop_ is set before Wake so the I/O thread's poll returns at once instead of after its 1000
    // ms timeout. The thread is joined before the descriptors it polls are closed.
    ~RawTmtpClient() {
        stop_ = true;
        Wake();
        io_.join();
        ::close(fd_);
        ::close(wake_);
    }
    bool connected() const { return connected_; }
    // Publishes and waits for the acknowledgement; its status.
    int Publish(const std::string& payload) {
        // The waiting id is registered and done_ cleared before the frame goes out. An
        // acknowledgement that arrives before this thread reaches the wait below still finds its
        // entry.
        uint16_t id = 0;
        {
            std::lock_guard<std::mutex> g(waitMutex_);
            id = ++id_;
            waiting_ = id;
            done_ = false;
        }
        CTmtpPublish packet(id, payload.data(), payload.size(), "p_msg", "peer", 1, 0, nullptr);
        {
            std::lock_guard<std::mutex> g(sendMutex_);
            const char* bytes = reinterpret_cast<const char*>(packet.GetData());
            std::size_t size = packet.GetSize();
            // Bytes go straight to the socket only when nothing is queued, which keeps frame bytes
            // in order. MSG_DONTWAIT keeps the caller from blocking, and MSG_NOSIGNAL turns a
            // closed peer into an error return instead of SIGPIPE.
            ssize_t n = unsent_.empty() ? ::send(fd_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT) : 0;
            std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
            // Whatever the socket did not take is queued: for a 150-byte frame of which send takes
            // 100, the last 50 bytes are appended. A -1 from send counts as 0 written, so the
            // whole frame is queued. Waking the I/O thread makes it re-read the queue and ask for
            // POLLOUT.
            if (written < size) {
                unsent_.append(bytes + written, size - written);
                Wake();
            }
        }
        std::unique_lock<std::mutex> lk(waitMutex_);
        // Sleeps until the I/O thread sets done_ for this id; status_ then holds the
        // acknowledgement's status field.
        cv_.wait(lk, [&] { return done_; });
        return status_;
    }

private:
    // Adds 1 to the eventfd counter so a poll on it reports readable.
    void Wake() {
        uint64_t one = 1;
        ssize_t r = ::write(wake_, &one, sizeof one);
        (void)r;
    }
    // The ring and pending slot persist across passes of this loop, so a frame split over several
    // recv calls is put together before it is cut.
    void Run() {
        CircularBuffer ring;
        std::unique_ptr<TmtpInPacket> pending, in;
        char buf[8192];
        while (!stop_) {
            bool wantsWrite = false;
            {
                std::lock_guard<std::mutex> g(sendMutex_);
                // Read under the send lock on each pass, so POLLOUT is asked for only while bytes
                // are queued; otherwise poll would return at once on any writable socket.
                wantsWrite = !unsent_.empty();
            }
            pollfd p[2] = {{fd_, static_cast<short>(POLLIN | (wantsWrite ? POLLOUT : 0)), 0}, {wake_, POLLIN, 0}};
            // The one-second timeout bounds how long stop_ can go unseen. Timeouts and errors just
            // start the next pass.
            if (::poll(p, 2, 1000) <= 0) continue;
            if (p[1].revents & POLLIN) {
                uint64_t v;
                // Reading the eventfd resets its counter to zero, so it stops reporting readable.
                ssize_t r = ::read(wake_, &v, sizeof v);
                (void)r;
            }
            if (p[0].revents & POLLOUT) {
                std::lock_guard<std::mutex> g(sendMutex_);
                ssize_t n = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                // Only what the socket took is erased; the rest waits for the next POLLOUT.
                if (n > 0) unsent_.erase(0, static_cast<std::size_t>(n));
            }
            if (p[0].revents & POLLIN) {
                ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) continue;
                ring.Write(buf, static_cast<std::size_t>(n));
                uint16_t partial = 0;
                // Cuts every complete frame the recv made available, not just one, so several
                // acknowledgements arriving in one read are all handled.
                while (ReadTmtpPackage(ring, pending, in, partial) == TMTP_READ_PACKET) {
                    UnscrambleTmtpPackage(*in);
                    TmtpReader r(*in);
                    uint16_t id = 0, status = 0;
                    uint32_t time = 0;
                    // Only frames of type 4 whose body reads as a 16-bit id, a 32-bit time and a
                    // 16-bit status are considered; the time is read only to reach the status.
                    if (in->type == 4 && r.ReadU16(id) && r.ReadU32(time) && r.ReadU16(status)) {
                        std::lock_guard<std::mutex> g(waitMutex_);
                        // An acknowledgement for an id no longer awaited is skipped, and continue
                        // moves on to the next frame in the ring.
                        if (id != waiting_) continue;
                        status_ = status;
                        done_ = true;
                        cv_.notify_one();
                    }
                }
            }
        }
    }

    // Both descriptors start at -1 and are set in the constructor.
    int fd_ = -1, wake_ = -1;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::thread io_;
    std::mutex sendMutex_;
    std::string unsent_;
    std::mutex waitMutex_;
    std::condition_variable cv_;
    uint16_t id_ = 0;
    // Id of the publish currently awaiting its acknowledgement, guarded by waitMutex_ together
    // with done_ and status_.
    uint16_t waiting_ = 0;
    bool done_ = false;
    int status_ = -1;
};

void BM_PublishAckRawClient(benchmark::State& state) {
    testsupport::TmtpPeer tmtp;
    tmtp.setBenchmarkMode(true);
    tmtp.start();
    {
        // The client lives in an inner scope so its destructor stops the I/O thread and closes the
        // socket before the peer stops.
        RawTmtpClient client(tmtp.port());
        if (!client.connected()) state.SkipWithError("connect failed");
        std::string payload(100, 'm');
        for (auto _ : state) {
            if (client.Publish(payload) != 0) state.SkipWithError("publish failed");
        }
        state.SetItemsProcessed(state.iterations());
    }
    tmtp.stop();
}
BENCHMARK(BM_PublishAckRawClient)->UseRealTime();

// The physical floor: a 130-byte message is sent and fully echoed back over loopback TCP between
// this thread and an echo thread, with no framing or encoding.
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
        // TCP may return the echo in pieces, so reads repeat until all 130 bytes are back; a 0 or
        // an error ends the wait early.
        while (got < sizeof msg) {
            ssize_t n = ::recv(fd, back + got, sizeof back - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
    // The socket closed just above makes the echo thread's recv return 0, so it leaves its loop;
    // joining before that close would block indefinitely.
    echo.join();
    ::close(lfd);
}
BENCHMARK(BM_RawTcpEchoRoundTrip)->UseRealTime();

}  // namespace

// Hands the benchmarks to the shared runner with a list of comparisons. Each row gives a label,
// the benchmark whose figure is compared, the one it is compared against, and the expected bound
// or kind ("<= 1.2", "floor" or "measured").
int main(int argc, char** argv) {
    return benchsupport::runBenchmarks(
        argc, argv,
        {{"channel publish-ack / raw client, same threads and peer", "BM_PublishAckRoundTrip", "BM_PublishAckRawClient",
          "<= 1.2"},
         {"raw client publish-ack / plain TCP echo", "BM_PublishAckRawClient", "BM_RawTcpEchoRoundTrip", "floor"},
         {"memory/ end to end (save, publish, ack, mark sent) / channel", "memory/BM_CoreSendAckStore",
          "BM_PublishAckRoundTrip", "measured"},
         {"disk/ end to end (save, publish, ack, mark sent) / channel", "disk/BM_CoreSendAckStore",
          "BM_PublishAckRoundTrip", "measured"},
         {"memory/ end to end / plain SQLite + channel, same durable work", "memory/BM_CoreSendAckStore",
          "memory/BM_PlainSendAckSqliteLogged", "<= 1.0"},
         {"disk/ end to end / plain SQLite + channel, same durable work", "disk/BM_CoreSendAckStore",
          "disk/BM_PlainSendAckSqliteLogged", "<= 1.0"},
         {"memory/ end to end / plain SQLite marking on the ack's thread", "memory/BM_CoreSendAckStore",
          "memory/BM_PlainSendAckSqlite", "measured"},
         {"disk/ end to end / plain SQLite marking on the ack's thread", "disk/BM_CoreSendAckStore",
          "disk/BM_PlainSendAckSqlite", "measured"},
         {"memory/ backlog of 10,000 received / plain SQLite, a commit each", "memory/BM_ReceiveBacklog_Store",
          "memory/BM_ReceiveBacklog_PlainSqlite", "measured"},
         {"disk/ backlog of 10,000 received / plain SQLite, a commit each", "disk/BM_ReceiveBacklog_Store",
          "disk/BM_ReceiveBacklog_PlainSqlite", "measured"},
         {"memory/ backlog of 10,000 received / plain SQLite, batches of 100", "memory/BM_ReceiveBacklog_Store",
          "memory/BM_ReceiveBacklog_PlainSqliteBatched", "floor"},
         {"disk/ backlog of 10,000 received / plain SQLite, batches of 100", "disk/BM_ReceiveBacklog_Store",
          "disk/BM_ReceiveBacklog_PlainSqliteBatched", "floor"},
         {"memory/ backlog of 10,000 pulled / plain SQLite, batches of 100", "memory/BM_PullBacklog_Store",
          "memory/BM_ReceiveBacklog_PlainSqliteBatched", "<= 1.3"},
         {"disk/ backlog of 10,000 pulled / plain SQLite, batches of 100", "disk/BM_PullBacklog_Store",
          "disk/BM_ReceiveBacklog_PlainSqliteBatched", "<= 1.3"},
         {"disk/ plain SQLite + channel / channel", "disk/BM_PlainSendAckSqlite", "BM_PublishAckRoundTrip",
          "measured"}});
}
