// The media transport against real UDP peers on 127.0.0.1: the UDP socket
// transport (binding, filters, the 30 s no-traffic watch on the manual
// clock) and the framing transport (session map, framing on the wire, the
// checks on what arrives, the relay header, the callback modes, the
// multi-party registration and credential answer).
#include <gtest/gtest.h>

#include <atomic>

#include "support/Eventually.h"
#include "support/MediaRelayPeer.h"
#include "support/PlatformFixture.h"
#include "tests/velk4ios/MediaTestSupport.h"
#include "velk4ios/FXExternalTransport.h"
#include "velk4ios/FXUdpTransportImpl.h"

using mediatest::Bytes;
using mediatest::Peer;
using mediatest::RecordingNetwork;
using mediatest::TraceLines;
using testsupport::eventually;

namespace {

// Stores every RTP and RTCP payload in arrival order. The mutex guards the list because the
// transport delivers from another thread than the one polling count().
class Receiver final : public UdpTransportData {
public:
    void IncomingRTPPacket(const std::uint8_t* data, std::size_t length, const char*, std::uint16_t) override {
        std::lock_guard lock(mutex_);
        got_.emplace_back(data, data + length);
    }
    void IncomingRTCPPacket(const std::uint8_t* data, std::size_t length, const char* ip, std::uint16_t port) override {
        IncomingRTPPacket(data, length, ip, port);
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return got_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Bytes> got_;
};

// Transports made by FXUdpTransportImpl::Create are released through its Destroy, never through
// delete.
struct UdpDeleter {
    void operator()(FXUdpTransportImpl* t) const { FXUdpTransportImpl::Destroy(t); }
};
using Udp = std::unique_ptr<FXUdpTransportImpl, UdpDeleter>;

Udp makeUdp() {
    return Udp(FXUdpTransportImpl::Create(-1, 1));
}

// The port a transport bound (the system's choice for port 0).
std::uint16_t boundPort(FXUdpTransportImpl* udp) {
    char ip[64], multicast[64];
    std::uint16_t port = 0;
    udp->GetReceiveSocketInfo(ip, port, multicast);
    return port;
}

}  // namespace

class UdpTransportTest : public testsupport::PlatformTest {};

TEST_F(UdpTransportTest, BindingATakenPortFailsAndLeavesTheTransportIdle) {
    Peer taken;
    Receiver receiver;
    Udp udp = makeUdp();
    // The peer already holds this port, so binding fails with kFailedToBindPort. Receiving cannot
    // start afterwards, and that call reports kStartReceiveError.
    EXPECT_EQ(udp->InitializeReceiveSockets(&receiver, taken.port(), "127.0.0.1"), -1);
    EXPECT_EQ(udp->LastError(), FXUdpTransport::kFailedToBindPort);
    EXPECT_FALSE(udp->IsReceiving());
    EXPECT_EQ(udp->StartReceiving(8), -1);
    EXPECT_EQ(udp->LastError(), FXUdpTransport::kStartReceiveError);
}

TEST_F(UdpTransportTest, FiltersDropOtherSendersAndThePortFilterForgetsTheSender) {
    Receiver receiver;
    Udp udp = makeUdp();
    ASSERT_EQ(udp->InitializeReceiveSockets(&receiver, 0, "127.0.0.1"), 0);
    std::uint16_t port = boundPort(udp.get());
    ASSERT_NE(port, 0);
    ASSERT_EQ(udp->StartReceiving(8), 0);
    Peer peer;
    peer.sendTo(port, {1, 2, 3});
    ASSERT_TRUE(eventually([&] { return receiver.count() == 1; }));
    char ip[64];
    std::uint16_t senderPort = 0;
    udp->GetRemoteSocketInfo(ip, senderPort);
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(senderPort, peer.port());

    TraceLines trace;
    // A port filter for any other port blocks the peer. It also clears the recorded sender, so the
    // remote ip reads empty.
    udp->SetPortFilter(static_cast<std::uint16_t>(peer.port() + 1));
    peer.sendTo(port, {4});
    ASSERT_TRUE(eventually([&] { return trace.contains("blocked by filter incoming from port"); }));
    udp->GetRemoteSocketInfo(ip, senderPort);
    EXPECT_STREQ(ip, "");
    udp->SetPortFilter(0);
    // An IP filter for another address blocks the peer. A null filter removes it, so datagram 6
    // becomes the second one received.
    ASSERT_EQ(udp->SetIPFilter("127.0.0.2"), 0);
    peer.sendTo(port, {5});
    ASSERT_TRUE(eventually([&] { return trace.contains("blocked by IP filter"); }));
    ASSERT_EQ(udp->SetIPFilter(nullptr), 0);
    peer.sendTo(port, {6});
    ASSERT_TRUE(eventually([&] { return receiver.count() == 2; }));
    EXPECT_EQ(receiver.count(), 2u);

    // IPv6 cannot be enabled here, and the failure is recorded as kIpVersion6Error.
    EXPECT_EQ(udp->EnableIPv6(), -1);
    EXPECT_EQ(udp->LastError(), FXUdpTransport::kIpVersion6Error);
}

TEST_F(UdpTransportTest, SendingGoesToTheLastDestinationAndRtcpOfTheTransportSideIsDropped) {
    Receiver receiver;
    Udp udp = makeUdp();
    ASSERT_EQ(udp->InitializeReceiveSockets(&receiver, 0, "127.0.0.1"), 0);
    std::uint16_t port = boundPort(udp.get());
    ASSERT_NE(port, 0);
    Peer first, second;
    ASSERT_EQ(udp->SetSendIP("127.0.0.1"), 0);
    ASSERT_EQ(udp->SetSendPort(first.port()), 0);
    // The invalid address is refused with kIpAddressInvalid. The next send still reaches the first
    // peer, so the earlier destination is kept.
    EXPECT_EQ(udp->SetSendIP("not an address"), FXUdpTransport::kIpAddressInvalid);
    Bytes got;
    EXPECT_EQ(udp->SendDatagram("ab", 2, true), 2);
    ASSERT_TRUE(first.receive(&got));
    EXPECT_EQ(got, (Bytes{'a', 'b'}));
    // An explicit port sends this one datagram to the second peer.
    EXPECT_EQ(udp->SendDatagram("c", 1, false, second.port()), 1);
    ASSERT_TRUE(second.receive(&got));
    // The RTCP send reports all 3 bytes as sent.
    EXPECT_EQ(udp->SendRTCPPacket(0, "xyz", 3), 3);
    EXPECT_EQ(udp->SendPacket(0, "d", 1), 1);
    ASSERT_TRUE(first.receive(&got));
    EXPECT_EQ(got, (Bytes{'d'}));  // the RTCP packet never went out
}

TEST_F(UdpTransportTest, TheNoTrafficWatchFiresOncePerSilentPeriod) {
    TraceLines trace;
    std::atomic<int> silent{0};
    RecordingNetwork network;
    // The framing transport owns the UDP transport. The first lambda passed to StartTransport is
    // called each time a 30 s period passes without traffic.
    FXExternalTransport transport(nullptr, &network, nullptr, nullptr, nullptr, 0, false);
    Peer relay;
    ASSERT_EQ(transport.StartTransport(
                  0, "127.0.0.1", 0, "127.0.0.1", relay.port(), [&] { ++silent; }, nullptr),
              0);
    std::uint16_t port = transport.localPort();
    FXUdpTransportImpl* udp = transport.udpTransport();
    // A period has been checked once the watch waits a whole period again;
    // the watch calls out just after that.
    auto checked = [&](int expected) {
        // TimeUntilNextProcess returns to 30000 once the next period has begun. The callback
        // follows, so both conditions are polled together.
        return eventually([&] { return udp->TimeUntilNextProcess() == 30000 && silent == expected; });
    };

    advance(30);
    EXPECT_TRUE(checked(1));
    // 29.9 s more is still inside the second period, so the count stays 1. The extra 0.1 s
    // completes it.
    advance(29.9);
    EXPECT_EQ(silent, 1);
    advance(0.1);
    EXPECT_TRUE(checked(2));

    // Datagrams of 2 to 24 bytes are not traffic ...
    const std::uint64_t before = udp->AcceptedDatagrams();
    // Each 6-byte datagram has a header claiming 65535 bytes and is rejected as a wrong header. It
    // is counted as accepted but not as traffic, so the following period still fires.
    for (int i = 0; i < 3; ++i) relay.sendTo(port, Bytes{0x01, 0xFF, 0xFF, 0, 0, 0});
    ASSERT_TRUE(eventually([&] { return trace.contains("wrong media packet header"); }));
    // All three taken in (the trace writes a line of one kind once a second,
    // so it cannot tell when the last one came).
    ASSERT_TRUE(eventually([&] { return udp->AcceptedDatagrams() == before + 3; }));
    advance(30);
    EXPECT_TRUE(checked(3));
    // ... one of 1 byte is, and keeps the watch quiet for its period.
    relay.sendTo(port, Bytes(1, 0x03));
    ASSERT_TRUE(eventually([&] { return udp->AcceptedDatagrams() == before + 4; }));
    // The 1-byte datagram counted as traffic, so this period stays quiet (still 3). The next
    // silent period brings 4.
    advance(30);
    EXPECT_TRUE(checked(3));
    advance(30);
    EXPECT_TRUE(checked(4));
}

// The framing transport, started in mode 0 (or 1) towards a far-end socket.
class FramingTest : public testsupport::PlatformTest {
protected:
    // Builds a framing transport delivering into network_, started towards far_ in the given mode.
    // It records the bound local port for the far end to send to, then enables receiving and
    // sending.
    std::unique_ptr<FXExternalTransport> Start(int mode, bool multi = false, const std::uint8_t* key = nullptr) {
        auto t =
            std::make_unique<FXExternalTransport>(network_.video(), &network_, nullptr, nullptr, nullptr, mode, multi);
        EXPECT_EQ(t->StartTransport(mode, "127.0.0.1", 0, "127.0.0.1", far_.port(), nullptr, key), 0);
        port_ = t->localPort();
        t->StartRecv();
        t->StartSend();
        return t;
    }

    RecordingNetwork network_;
    Peer far_;
    std::uint16_t port_ = 0;
};

// Steps in order: register local channel 3 with id 1, again with id 1 (-1), then with id 2. The
// entry now holds 2, since unregistering with 9 fails and with 2 succeeds. The remote unregister
// with type 2 fails and with type 1 succeeds. Registering remote channel 3 again is then accepted.
TEST_F(FramingTest, TheSessionMapKeepsOneEntryPerChannelAndClearsIdsOnly) {
    TraceLines trace;
    FXExternalTransport t(nullptr, &network_, nullptr, nullptr, nullptr, 0, false);
    struct Step {
        int op;  // 0 register local, 1 register remote, 2 unregister local, 3 unregister remote
        int type, channel, id, result;
    } steps[] = {
        {0, 1, 3, 1, 0}, {0, 1, 3, 1, -1}, {0, 1, 3, 2, 0},  {1, 1, 3, 5, 0}, {2, 1, 3, 9, -1},
        {2, 1, 3, 2, 0}, {2, 1, 3, 2, -1}, {3, 2, 3, 5, -1}, {3, 1, 3, 5, 0}, {1, 1, 3, 5, 0},
    };
    for (const Step& s : steps) {
        int r = s.op == 0   ? t.RegisterLocalChannel(s.type, s.channel, s.id)
                : s.op == 1 ? t.RegisterRemoteChannel(s.type, s.channel, s.id)
                : s.op == 2 ? t.UnRegisterLocalChannel(s.type, s.channel, s.id)
                            : t.UnRegisterRemoteChannel(s.type, s.channel, s.id);
        EXPECT_EQ(r, s.result) << s.op << " " << s.id;
    }
    EXPECT_TRUE(trace.contains("already exsit"));
    EXPECT_TRUE(trace.contains("not exsit"));
    // The two-person framing transport reports 27 bytes of overhead.
    EXPECT_EQ(t.TransportOverhead(), 27);
}

TEST_F(FramingTest, PacketsGoOutInTheTwoPersonFrame) {
    TraceLines trace;
    auto t = Start(0);
    t->RegisterLocalChannel(FXExternalTransport::kAudio, 0, 1);
    t->RegisterLocalChannel(FXExternalTransport::kVideo, 4, 1);
    t->RegisterRemoteChannel(FXExternalTransport::kAudio, 7, 9);  // a receiving channel's own RTCP
    // Each frame is a first byte, then the payload length as two bytes (0x00 0x04), then the
    // payload unchanged. The first byte differs by audio or video, RTP or RTCP, and session id:
    // remote channel 7 with id 9 gives 0x49 for its RTCP.
    const Bytes rtp = {0x80, 0x7C, 0x12, 0x34};
    struct Case {
        int audio, channel;
        bool rtcp;
        std::uint8_t first;
    } cases[] = {{1, 0, false, 0x01}, {1, 0, true, 0x41}, {0, 4, false, 0x81}, {0, 4, true, 0xC1}, {1, 7, true, 0x49}};
    for (const Case& c : cases) {
        Transport* send = t->GetSendTransport(c.audio);
        int n = c.rtcp ? send->SendRTCPPacket(c.channel, rtp.data(), rtp.size())
                       : send->SendPacket(c.channel, rtp.data(), rtp.size());
        EXPECT_EQ(n, 4);
        Bytes got;
        ASSERT_TRUE(far_.receive(&got));
        EXPECT_EQ(got, (Bytes{c.first, 0x00, 0x04, 0x80, 0x7C, 0x12, 0x34}));
    }
    // A packet too large for the frame is refused, never sent unframed.
    Bytes big(1500, 0x80);
    EXPECT_EQ(t->GetSendTransport(1)->SendPacket(0, big.data(), big.size()), 0);
    // The next small packet arrives as exactly 7 bytes, so nothing of the refused 1500-byte packet
    // reached the far end.
    t->GetSendTransport(1)->SendPacket(0, rtp.data(), rtp.size());
    Bytes got;
    ASSERT_TRUE(far_.receive(&got));
    EXPECT_EQ(got.size(), 7u);
    // An unknown channel and a stopped transport send nothing.
    EXPECT_EQ(t->GetSendTransport(1)->SendPacket(99, rtp.data(), rtp.size()), 0);
    EXPECT_TRUE(trace.containsError("cannot find session id both in register local and remote"));
    // After StopSend, packets return 0, and nothing reaches the far end within 100 ms.
    t->StopSend();
    EXPECT_EQ(t->GetSendTransport(1)->SendRTCPPacket(0, rtp.data(), rtp.size()), 0);
    EXPECT_TRUE(trace.contains("not sending!"));
    EXPECT_FALSE(far_.receive(&got, 100));
}

TEST_F(FramingTest, ArrivingFramesAreCheckedAndGoToTheChannelOfTheirSession) {
    TraceLines trace;
    auto t = Start(0);
    t->RegisterRemoteChannel(FXExternalTransport::kAudio, 2, 1);
    t->RegisterLocalChannel(FXExternalTransport::kAudio, 5, 3);
    t->RegisterRemoteChannel(FXExternalTransport::kVideo, 6, 1);
    // Of these five datagrams only the RTCP one and the video one are delivered. The header-only
    // claim and the short frame fail the header check, and session 3 has no remote channel.
    far_.sendTo(port_, {0x01, 0xFF, 0xFF});              // 3 bytes claiming 65535
    far_.sendTo(port_, {0x01, 0x00, 0x05, 1, 2});        // shorter than it says
    far_.sendTo(port_, {0x03, 0x00, 0x01, 9});           // session 3 is only local
    far_.sendTo(port_, {0x41, 0x00, 0x02, 7, 8, 0xEE});  // audio RTCP, one trailing byte
    far_.sendTo(port_, {0x81, 0x00, 0x01, 5});           // video RTP
    ASSERT_TRUE(eventually([&] { return network_.count() == 2; }));
    auto d = network_.deliveries();
    EXPECT_FALSE(d[0].video);
    EXPECT_TRUE(d[0].rtcp);
    EXPECT_EQ(d[0].channel, 2);
    // Only the two bytes the length names are delivered. The trailing 0xEE is dropped.
    EXPECT_EQ(d[0].data, (Bytes{7, 8}));
    EXPECT_TRUE(d[1].video);
    EXPECT_EQ(d[1].channel, 6);
    EXPECT_TRUE(trace.containsError("wrong media packet header"));
    EXPECT_TRUE(trace.containsError("cannot find channel id for session_id(3)"));
}

TEST_F(FramingTest, TheRelayHeaderWrapsEveryFrameInModeOne) {
    TraceLines trace;
    auto t = Start(1);
    t->RegisterLocalChannel(FXExternalTransport::kAudio, 0, 1);
    t->RegisterRemoteChannel(FXExternalTransport::kAudio, 0, 1);
    const Bytes rtp = {0x80, 0x7C, 0, 1};
    ASSERT_EQ(t->GetSendTransport(1)->SendPacket(0, rtp.data(), rtp.size()), 4);
    Bytes got;
    ASSERT_TRUE(far_.receive(&got));
    // Mode 1 puts a 24-byte relay header before the 7-byte frame, 31 bytes in all. Bytes 8 to 15
    // are not checked. The header's last two bytes hold the frame length, 7.
    ASSERT_EQ(got.size(), 31u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), (Bytes{0x00, 0x07, 0x00, 0x0B, 0x21, 0x12, 0xA4, 0x42}));
    EXPECT_EQ(Bytes(got.begin() + 16, got.begin() + 24), (Bytes{9, 10, 11, 12, 0x00, 0x13, 0x00, 0x07}));
    EXPECT_EQ(Bytes(got.begin() + 24, got.end()), (Bytes{0x01, 0x00, 0x04, 0x80, 0x7C, 0, 1}));

    // A header with no frame is rejected. Setting the stored length to 8 gives a length error
    // against the 31 bytes received. Only the unchanged copy is delivered.
    far_.sendTo(port_, Bytes(got.begin(), got.begin() + 24));  // header only
    Bytes offByOne = got;
    offByOne[23] = 8;
    far_.sendTo(port_, offByOne);
    far_.sendTo(port_, got);
    ASSERT_TRUE(eventually([&] { return network_.count() == 1; }));
    EXPECT_EQ(network_.deliveries()[0].data, rtp);
    EXPECT_TRUE(trace.containsError("wrong stun header,d_len(24)"));
    EXPECT_TRUE(trace.containsError("wrong stun packet length,media_len(8),src_len(31)"));
}

TEST_F(FramingTest, CallbackModesHandOnFramedOrRawPackets) {
    std::vector<std::pair<std::pair<int, int>, Bytes>> sent;
    auto callback = [&](int kind, int rtcp, const void* data, int length) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        sent.push_back({{kind, rtcp}, Bytes(p, p + length)});
        return -5;  // not looked at
    };
    const Bytes rtp = {0x80, 0, 0, 1};
    // Mode 2 fails to start a socket with these ports. Once sending is enabled, it still hands the
    // framed packet to the callback.
    FXExternalTransport framed(nullptr, &network_, nullptr, nullptr, callback, 2, false);
    EXPECT_EQ(framed.StartTransport(2, "127.0.0.1", 1, "127.0.0.1", 2, nullptr, nullptr), -1);
    framed.StartRecv();
    framed.StartSend();
    framed.RegisterLocalChannel(FXExternalTransport::kAudio, 0, 1);
    EXPECT_EQ(framed.GetSendTransport(1)->SendPacket(0, rtp.data(), rtp.size()), 4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, (Bytes{0x01, 0, 4, 0x80, 0, 0, 1}));

    FXExternalTransport raw(nullptr, &network_, nullptr, nullptr, callback, 3, false);
    // Mode 3 hands packets on whether or not sending was started.
    EXPECT_EQ(raw.GetSendTransport(0)->SendRTCPPacket(0, rtp.data(), rtp.size()), 4);
    ASSERT_EQ(sent.size(), 2u);
    // In mode 3 the callback gets the unframed payload. Its first argument here is 0, the value
    // given to GetSendTransport, and its second is 1 for RTCP.
    EXPECT_EQ(sent[1].first, (std::pair<int, int>{0, 1}));
    EXPECT_EQ(sent[1].second, rtp);
    raw.StartRecv();
    raw.RegisterRemoteChannel(FXExternalTransport::kAudio, 4, 1);
    // A raw incoming packet for session 1 goes to channel 4, the remote channel registered for
    // that session.
    raw.OnIncomingOriginalPacket(1, 1, 0, rtp.data(), rtp.size());
    ASSERT_EQ(network_.count(), 1u);
    EXPECT_EQ(network_.deliveries()[0].channel, 4);
}

TEST_F(FramingTest, AnUnsupportedModeIsAnError) {
    FXExternalTransport t(nullptr, &network_, nullptr, nullptr, nullptr, 0, false);
    // Mode 7 fails before any socket exists, so receiving stays off and no UDP transport is
    // created.
    EXPECT_EQ(t.StartTransport(7, "127.0.0.1", 0, "127.0.0.1", far_.port(), nullptr, nullptr), -1);
    EXPECT_FALSE(t.recvEnabled());
    EXPECT_EQ(t.udpTransport(), nullptr);
}

TEST_F(FramingTest, MultiPartyRegistersWithTheRelayAndAnswersCredentialRequests) {
    TraceLines trace;
    const std::uint8_t key[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    auto t = Start(0, true, key);
    EXPECT_EQ(t->TransportOverhead(), 7);
    // The request goes out at once and again every 300 ms of the clock.
    Bytes got;
    ASSERT_TRUE(far_.receive(&got));
    // The registration request is 0x00 followed by the five key bytes. It is not repeated within
    // 50 ms of real time, only after 0.3 s of the manual clock.
    EXPECT_EQ(got, (Bytes{0x00, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_FALSE(far_.receive(&got, 50));
    advance(0.3);
    ASSERT_TRUE(far_.receive(&got));
    EXPECT_EQ(got[0], 0x00);
    // A credential request of exactly one byte is answered.
    far_.sendTo(port_, {0x03});
    ASSERT_TRUE(far_.receive(&got));
    // The answer to a 0x03 request is 0x04 followed by the key.
    EXPECT_EQ(got, (Bytes{0x04, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    far_.sendTo(port_, {0x03, 0x00});
    // An answer with another key is no registration; ours is.
    far_.sendTo(port_, {0x01, 0xA1, 0xA2, 0xA3, 0xA4, 0x00});
    ASSERT_TRUE(eventually([&] { return trace.contains("FXMediaPacketMulti::Parse() fail"); }));
    EXPECT_FALSE(t->registered());
    far_.sendTo(port_, {0x01, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
    ASSERT_TRUE(eventually([&] { return t->registered(); }));

    // Media: a local id goes out as the source; a remote-only channel's id
    // as source and destination.
    t->RegisterLocalChannel(FXExternalTransport::kAudio, 0, 0x01020304);
    t->RegisterRemoteChannel(FXExternalTransport::kAudio, 1, 9);
    const Bytes rtp = {0x80, 1};
    // Drain any registration requests still queued, so the next receive gets the media frame.
    while (far_.receive(&got, 50)) {
    }
    t->GetSendTransport(1)->SendPacket(0, rtp.data(), rtp.size());
    ASSERT_TRUE(far_.receive(&got));
    EXPECT_EQ(got, (Bytes{0x00, 1, 2, 3, 4, 0, 2, 0x80, 1}));
    t->GetSendTransport(1)->SendRTCPPacket(1, rtp.data(), rtp.size());
    ASSERT_TRUE(far_.receive(&got));
    // RTCP on remote-only channel 1 carries its id 9 twice, as source and as destination, each as
    // four bytes.
    EXPECT_EQ(got, (Bytes{0x41, 0, 0, 0, 9, 0, 0, 0, 9, 0, 2, 0x80, 1}));
    // Arriving media finds its channel by source id; a short header is dropped.
    far_.sendTo(port_, {0x01, 0, 0, 0, 9, 0, 0});
    far_.sendTo(port_, {0x00, 0, 0, 0, 9, 0, 1, 0x55});
    ASSERT_TRUE(eventually([&] { return network_.count() == 1; }));
    EXPECT_EQ(network_.deliveries()[0].channel, 1);
}
