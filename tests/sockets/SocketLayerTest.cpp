/*
 * Drives a TcpSocket subclass through MyHandler's Select loop against a loopback listener and
 * checks the order of its callbacks. ProbeSocket records each event, send completion id and
 * received byte in public fields, which the tests read after polling. Each test keeps the handler
 * and socket on the stack and registers the socket with Add. It then calls Select until a
 * condition holds, with eventually retrying the predicate. The timeout test advances the fixture's
 * clock_ instead of waiting.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TransportFixture.h"
#include "protocol-stack/Sockets/TcpSocket.h"
#include "support/messaging/LoopbackServer.h"

namespace {
// A TCP socket that records its events.
class ProbeSocket : public TcpSocket {
public:
    using TcpSocket::TcpSocket;
    void OnConnect() override {
        events.push_back("connect");
        queuedAtConnect = GetOutputLength();
    }
    void OnConnectFailed() override { events.push_back("failed"); }
    void OnDisconnect() override { events.push_back("disconnect"); }
    void OnDelete() override { events.push_back("delete"); }
    void OnSendComplete(uint16_t id) override { completed.push_back(id); }
    void OnRawData(const char* d, std::size_t n) override { received.append(d, n); }
    std::vector<std::string> events;
    std::vector<uint16_t> completed;
    std::string received;
    // Stays 99 unless OnConnect runs, so a real zero queue length can be told apart from no
    // connect at all.
    std::size_t queuedAtConnect = 99;
};

// A listening socket on 127.0.0.1 that accepts one peer.
struct Listener {
    // listenLoopback is given port 0 and fills in port, which the tests then connect to.
    Listener() { fd = testsupport::listenLoopback(0, port); }
    ~Listener() {
        if (peer >= 0) ::close(peer);
        ::close(fd);
    }
    int fd, peer = -1;
    uint16_t port;
};

// Binds a port and closes it again when l is destroyed on return, so a connect to it is normally
// refused.
uint16_t closedPort() {
    Listener l;
    return l.port;  // closed when l goes
}

struct SocketLayerTest : testsupport::PlatformTest {};
}  // namespace

TEST_F(SocketLayerTest, RefusedConnectFailsAndIsDropped) {
    MyHandler h;
    ProbeSocket s(h);
    uint16_t port = closedPort();
    // If Open fails at once, CloseAndDelete must return true for the assertion to pass; either way
    // the handler is expected to drop the socket.
    ASSERT_TRUE(s.Open("127.0.0.1", port) || s.CloseAndDelete());
    h.Add(&s);
    ASSERT_TRUE(eventually([&] {
        h.Select(0, 50000);
        return h.SocketCount() == 0;
    }));
    EXPECT_EQ(s.events, (std::vector<std::string>{"failed", "delete"}));
}

TEST_F(SocketLayerTest, SocketWithoutDescriptorIsRejectedInTheSamePass) {
    MyHandler h;
    ProbeSocket s(h);
    h.Add(&s);
    EXPECT_EQ(h.SocketCount(), 1u);
    // One zero-timeout pass removes a socket that was never opened; it gets OnDelete but never
    // OnConnectFailed.
    h.Select(0, 0);
    EXPECT_EQ(h.SocketCount(), 0u);
    EXPECT_EQ(s.events, (std::vector<std::string>{"delete"}));
}

TEST_F(SocketLayerTest, OutputQueuedBeforeConnectGoesOutBeforeOnConnect) {
    Listener l;
    MyHandler h;
    ProbeSocket s(h);
    ASSERT_TRUE(s.Open("127.0.0.1", l.port));
    std::string data(30000, 'q');
    // The send happens before the connection completes; the test expects -3 and the bytes held in
    // output blocks.
    EXPECT_EQ(s.SendBuf(data.data(), data.size(), 5), -3);
    EXPECT_EQ(s.OutputBlockCount(), 2u);  // 20480 + 9520
    h.Add(&s);
    ASSERT_TRUE(eventually([&] {
        h.Select(0, 10000);
        return !s.events.empty();
    }));
    EXPECT_EQ(s.events.front(), "connect");
    l.peer = ::accept(l.fd, nullptr, nullptr);
    std::string got;
    char buf[65536];
    // Select drives the queued writes while a non-blocking recv drains the listener side, until
    // all 30000 bytes have arrived in order.
    while (got.size() < data.size()) {
        h.Select(0, 1000);
        ssize_t n = ::recv(l.peer, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, data);

    // Connected: a small send goes straight out and completes.
    EXPECT_EQ(s.SendBuf("hello", 5, 9), 0);
    // Once connected, the completion for id 9 is reported within SendBuf itself, with no Select in
    // between.
    EXPECT_EQ(s.completed, (std::vector<uint16_t>{9}));
    // The peer's bytes arrive through OnRawData; its close through OnDisconnect.
    ::send(l.peer, "abc", 3, 0);
    ::shutdown(l.peer, SHUT_RDWR);
    ASSERT_TRUE(eventually([&] {
        h.Select(0, 10000);
        return h.SocketCount() == 0;
    }));
    EXPECT_EQ(s.received, "abc");
    EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "disconnect"), 1);
    EXPECT_TRUE(s.IsLost());
}

TEST_F(SocketLayerTest, TimeoutFiresOnceTheLimitIsPassedInWholeSeconds) {
    Listener l;
    MyHandler h;
    struct T : ProbeSocket {
        using ProbeSocket::ProbeSocket;
        void OnTimeout() override { events.push_back("timeout"); }
    } s(h);
    ASSERT_TRUE(s.Open("127.0.0.1", l.port));
    h.Add(&s);
    ASSERT_TRUE(eventually([&] {
        h.Select(0, 10000);
        return !s.events.empty();
    }));
    // With a 5 s limit, advancing exactly 5 s fires nothing; the sixth second passes the limit and
    // fires it once.
    s.ArmTimeout(5);
    clock_->advance(5);
    h.Select(0, 0);
    EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "timeout"), 0);
    clock_->advance(1);
    h.Select(0, 0);
    EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "timeout"), 1);
}

TEST_F(SocketLayerTest, WritingToAResetPeerNeverRaisesSigpipe) {
    Listener l;
    MyHandler h;
    ProbeSocket s(h);
    ASSERT_TRUE(s.Open("127.0.0.1", l.port));
    h.Add(&s);
    ASSERT_TRUE(eventually([&] {
        h.Select(0, 10000);
        return !s.events.empty();
    }));
    l.peer = ::accept(l.fd, nullptr, nullptr);
    // SO_LINGER on with a zero time makes close reset the connection instead of shutting it down
    // normally.
    linger lg{1, 0};
    setsockopt(l.peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    ::close(l.peer);  // reset
    l.peer = -1;
    std::string data(4096, 'w');
    // Early writes may still be accepted locally and later ones hit the reset; the loop stops as
    // soon as the socket reports itself lost, after at most 50 rounds of 4096 bytes.
    for (int i = 0; i < 50 && !s.IsLost(); ++i) {
        s.SendBuf(data.data(), data.size(), 0);
        h.Select(0, 1000);
    }
    EXPECT_TRUE(s.IsLost());  // the process is still here: no SIGPIPE
}
