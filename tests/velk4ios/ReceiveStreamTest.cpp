// What the receive path makes of packets that are not the far end's stream
// as it should be: a stranger's SSRC among the stream, a new SSRC that keeps
// coming, packets far behind playout, and junk. Everything arrives as real
// UDP datagrams from the relay's address and port into a session's transport
// and engine; the test plays the relay and the far end (a tone encoded as the
// far end's engine encodes it) and ticks the receiving engine by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "tests/velk4ios/MediaTestSupport.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/engine/AudioCodecs.h"
#include "velk4ios/engine/AudioDevice.h"
#include "velk4ios/engine/Rtp.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFarEnd = 0x5EED0001;
constexpr int kSilk = 22;          // codec list index: payload type 124, 20 ms frames
constexpr double kToneRms = 5657;  // of the far end's tone, 8000 / sqrt(2)

// The two-person frame of session 1 around an RTP or RTCP packet.
Bytes framed(bool rtcp, const Bytes& packet) {
    Bytes d{static_cast<std::uint8_t>(rtcp ? 0x41 : 0x01), static_cast<std::uint8_t>(packet.size() >> 8),
            static_cast<std::uint8_t>(packet.size() & 0xff)};
    d.insert(d.end(), packet.begin(), packet.end());
    return d;
}

Bytes rtpPacket(std::uint8_t payloadType, std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t ssrc,
                const Bytes& payload) {
    Bytes p(rtp::kHeaderSize);
    rtp::WriteHeader(p.data(), payloadType, false, sequence, timestamp, ssrc);
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from; i < to; ++i) e += double(s[i]) * s[i];
    return to > from ? std::sqrt(e / double(to - from)) : 0;
}

// One call's receiving side: a session whose transport takes datagrams from
// the relay's address and port only, the relay (the test's socket), and the
// far end's stream of a 440 Hz tone in 20 ms frames.
class Call {
public:
    // One 20 ms frame of the far end's tone, as its engine sends it.
    struct Frame {
        std::uint16_t sequence;
        std::uint32_t timestamp;
        Bytes payload;
    };

    Call() {
        session_ = std::make_unique<MediaSession>();
        EXPECT_EQ(session_->Init(nullptr, 0), 0);
        device_ = std::make_shared<SyntheticAudioDevice>(16000);
        session_->voiceEngine()->SetAudioDevice(device_);
        EXPECT_EQ(session_->CreateLocalAudioChannel(1, 0, 1), 0);
        EXPECT_EQ(session_->StartTransport(0, "127.0.0.1", 0, "127.0.0.1", relay_.port(), nullptr, nullptr), 0);
        channel_ = session_->CreateRemoteAudioChannel(1, 0, 1);
        EXPECT_GE(channel_, 0);
        EXPECT_EQ(session_->SetRxNsMode(0, 0), 0);  // a steady tone is what it would learn as noise
        EXPECT_EQ(session_->StartRecvRemoteAudio(1), 0);
        encoder_ = audiocodecs::MakeEncoder(audiocodecs::List()[kSilk]);
        EXPECT_NE(encoder_, nullptr);
    }

    // The far end's next frame (sequence and timestamp of its stream).
    Frame next() {
        std::vector<std::int16_t> pcm(320);
        for (auto& s : pcm) {
            s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * double(toneAt_++) / 16000));
        }
        Bytes out(1500);
        int n = encoder_->Encode(pcm.data(), out.data(), out.size());
        EXPECT_GT(n, 2);
        out.resize(static_cast<std::size_t>(std::max(n, 0)));
        Frame f{sequence, timestamp, out};
        ++sequence;
        timestamp += 320;
        return f;
    }
    // An RTP packet from the relay's address.
    void send(const Bytes& packet) { relay_.sendTo(port(), framed(false, packet)); }

    // 20 ms of the call: the far end's frame under `ssrc`, the datagrams
    // `extra` adds, then two ticks of playout. Playout ticks once all of
    // them have gone through the engine: a sender report sent last tells
    // (the transport hands datagrams over in order). Only the followed
    // stream's reports count, and after this step's datagrams that is the
    // one followed before or the step's `ssrc`: a report goes under each.
    template <typename Extra>
    void step(std::uint32_t ssrc, Extra extra) {
        const std::uint32_t followed = remoteSsrc();
        Frame f = next();
        send(rtpPacket(124, f.sequence, f.timestamp, ssrc, f.payload));
        extra(f);
        ++fence_;
        for (std::uint32_t sender : {followed, ssrc}) {
            Bytes report(64);
            report.resize(rtp::WriteSenderReport(report.data(), sender, 0, 0, fence_, 0, nullptr));
            relay_.sendTo(port(), framed(true, report));
        }
        ASSERT_TRUE(testsupport::eventually([&] {
            SenderInfo info;
            return rtcp()->GetRemoteRTCPSenderInfo(channel_, &info) == 0 && info.senderPacketCount == fence_;
        }));
        session_->voiceEngine()->Process10ms();
        session_->voiceEngine()->Process10ms();
    }
    void step(std::uint32_t ssrc = kFarEnd) {
        step(ssrc, [](const Frame&) {});
    }

    // A frame of a tone of `hz` (0: silence) coded by another sender's
    // encoder: a forger's voice.
    Bytes strangerFrame(double hz) {
        if (!strangerEncoder_) strangerEncoder_ = audiocodecs::MakeEncoder(audiocodecs::List()[kSilk]);
        std::vector<std::int16_t> pcm(320);
        for (auto& s : pcm)
            s = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * double(strangerAt_++) / 16000));
        Bytes out(1500);
        int n = strangerEncoder_->Encode(pcm.data(), out.data(), out.size());
        out.resize(static_cast<std::size_t>(std::max(n, 0)));
        return out;
    }
    // An RTCP sender report of `ssrc` counting `packets`.
    void sendReport(std::uint32_t ssrc, std::uint32_t packets) {
        Bytes report(64);
        report.resize(rtp::WriteSenderReport(report.data(), ssrc, 0, 0, packets, 0, nullptr));
        relay_.sendTo(port(), framed(true, report));
    }
    SenderInfo senderInfo() {
        SenderInfo info{};
        rtcp()->GetRemoteRTCPSenderInfo(channel_, &info);
        return info;
    }

    CallStatistics statistics() {
        CallStatistics stats;
        rtcp()->GetRTCPStatistics(channel_, stats);
        return stats;
    }
    unsigned remoteSsrc() {
        unsigned ssrc = 0;
        rtcp()->GetRemoteSSRC(channel_, ssrc);
        return ssrc;
    }
    unsigned discarded() {
        unsigned average = 0, max = 0, discarded = 0;
        rtcp()->GetRTPStatistics(channel_, average, max, discarded);
        return discarded;
    }
    // The RMS of the quietest 200 ms played from `fromSeconds` on.
    double quietest(double fromSeconds) {
        std::vector<std::int16_t> played = device_->Played();
        double least = 1e9;
        for (auto at = static_cast<std::size_t>(fromSeconds * 16000); at + 3200 <= played.size(); at += 3200) {
            least = std::min(least, rms(played, at, at + 3200));
        }
        return least;
    }

    std::uint16_t sequence = 1000;
    std::uint32_t timestamp = 50000;

private:
    std::uint16_t port() { return session_->transport()->localPort(); }
    VoERTP_RTCP* rtcp() { return VoERTP_RTCP::GetInterface(session_->voiceEngine()); }

    testsupport::UdpPeer relay_;
    std::unique_ptr<MediaSession> session_;
    std::shared_ptr<SyntheticAudioDevice> device_;
    int channel_ = -1;
    std::unique_ptr<AudioEncoder> encoder_, strangerEncoder_;
    long toneAt_ = 0, strangerAt_ = 0;
    std::uint32_t fence_ = 0;
};

using Frame = Call::Frame;

class ReceiveStreamTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        VoiceEngine::SetManualTicks(true);
    }
    void TearDown() override {
        VoiceEngine::SetManualTicks(false);
        PlatformTest::TearDown();
    }
};

TEST_F(ReceiveStreamTest, AStrangersSsrcAmongTheStreamLeavesPlayoutAndStatisticsAlone) {
    Call call;
    for (int i = 0; i < 50; ++i) call.step();
    // For two seconds a stranger at the relay's address sends a stream of
    // its own between the far end's packets.
    std::uint16_t strangerSequence = 7;
    for (int i = 0; i < 100; ++i) {
        call.step(kFarEnd, [&](const Frame& f) {
            call.send(rtpPacket(124, strangerSequence++, f.timestamp * 3 + 17, 0xBAD, f.payload));
        });
    }
    for (int i = 0; i < 50; ++i) call.step();
    EXPECT_EQ(call.remoteSsrc(), kFarEnd);
    EXPECT_GT(call.quietest(0.3), 0.3 * kToneRms) << "playout fell silent";
    CallStatistics stats = call.statistics();
    EXPECT_EQ(stats.packetsReceived, 200u);
    EXPECT_EQ(stats.cumulativeLost, 0u);
    EXPECT_EQ(call.discarded(), 100u);
}

// The far end starts its channel afresh: its old stream stops, and a new
// SSRC with its own numbering is played once the old one has been silent
// for a second (the packets before are dropped, as a forger's would be).
TEST_F(ReceiveStreamTest, ANewSsrcIsPlayedOnceTheStreamHasBeenSilentForASecond) {
    Call call;
    for (int i = 0; i < 50; ++i) call.step();
    constexpr std::uint32_t kRestarted = 0x5EED0002;
    call.sequence = 3;
    call.timestamp = 900000;
    for (int i = 1; i < 50; ++i) {
        call.step(kRestarted);
        ASSERT_EQ(call.remoteSsrc(), kFarEnd) << "after " << i << " packets";
    }
    call.step(kRestarted);
    EXPECT_EQ(call.remoteSsrc(), kRestarted);
    EXPECT_EQ(call.statistics().packetsReceived, 1u);  // the new sender's statistics start with it
    for (int i = 0; i < 145; ++i) call.step(kRestarted);
    EXPECT_EQ(call.statistics().packetsReceived, 146u);
    EXPECT_EQ(call.statistics().cumulativeLost, 0u);
    EXPECT_EQ(call.discarded(), 49u);
    // Sound again within a fifth of a second of the change, and from then on.
    EXPECT_GT(call.quietest(2.0 + 0.2), 0.3 * kToneRms);
}

// A forger at the relay's address with a new SSRC: five packets back to
// back, then one beside each of the far end's. While the far end's stream
// keeps coming, the forger's (silence) is never played, however long it
// sends, and its sender reports do not count; once the far end has been
// silent for a second the forger is all there is, and is played.
TEST_F(ReceiveStreamTest, AForgersStreamIsNotPlayedWhileTheStreamIsAlive) {
    constexpr std::uint32_t kForger = 0xF0F0F0F0;
    Call call;
    for (int i = 0; i < 50; ++i) call.step();
    std::uint16_t forged = 100;
    std::uint32_t forgedTime = 7777;
    auto forge = [&] {
        call.send(rtpPacket(124, forged++, forgedTime, kForger, call.strangerFrame(0)));
        forgedTime += 320;
    };
    call.step(kFarEnd, [&](const Frame&) {
        for (int k = 0; k < 5; ++k) forge();
        call.sendReport(kForger, 999999);
    });
    for (int i = 0; i < 150; ++i) call.step(kFarEnd, [&](const Frame&) { forge(); });
    EXPECT_EQ(call.remoteSsrc(), kFarEnd);
    EXPECT_GT(call.quietest(0.3), 0.3 * kToneRms) << "the forger's silence was played";
    EXPECT_EQ(call.statistics().packetsReceived, 201u);
    EXPECT_EQ(call.statistics().cumulativeLost, 0u);
    EXPECT_EQ(call.discarded(), 155u);
    EXPECT_NE(call.senderInfo().senderPacketCount, 999999u);
}

TEST_F(ReceiveStreamTest, PacketsFarBehindPlayoutDoNotMuteIt) {
    struct Case {
        const char* name;
        int perStep;  // late packets after each of the far end's frames
        int steps;
    };
    for (const Case& c : {Case{"among the stream", 3, 50}, Case{"in one burst", 150, 1}}) {
        SCOPED_TRACE(c.name);
        Call call;
        for (int i = 0; i < 50; ++i) call.step();
        // 150 of the far end's own packets from ten seconds back.
        for (int i = 0; i < c.steps; ++i) {
            call.step(kFarEnd, [&](const Frame& f) {
                for (int k = 0; k < c.perStep; ++k) {
                    call.send(rtpPacket(124, static_cast<std::uint16_t>(f.sequence - 500 + k),
                                        f.timestamp - 160000 + 320u * static_cast<unsigned>(k), kFarEnd, f.payload));
                }
            });
        }
        for (int i = 0; i < 150; ++i) call.step();
        EXPECT_EQ(call.remoteSsrc(), kFarEnd);
        EXPECT_GT(call.quietest(0.3), 0.3 * kToneRms) << "playout fell silent";
        // Late packets still count as received, and as discarded; the
        // jitter the statistics report is the stream's.
        CallStatistics stats = call.statistics();
        EXPECT_EQ(stats.packetsReceived, unsigned(50 + c.steps + 150 + 150));
        EXPECT_EQ(call.discarded(), 150u);
        EXPECT_LT(stats.jitterSamples, 16000u / 10);
    }
}

// Packets of the stream's own SSRC ten seconds behind or ahead of it, one
// beside each of its packets from the very first on (before playout has
// begun): dropped without moving the stream's place or its jitter.
TEST_F(ReceiveStreamTest, PacketsFarBehindOrAheadFromTheFirstPacketOnLeaveTheStreamAlone) {
    for (int direction : {-1, 1}) {
        SCOPED_TRACE(direction < 0 ? "ten seconds behind" : "ten seconds ahead");
        Call call;
        for (int i = 0; i < 200; ++i) {
            call.step(kFarEnd, [&](const Frame& f) {
                call.send(rtpPacket(124, static_cast<std::uint16_t>(f.sequence + direction * 500),
                                    f.timestamp + static_cast<std::uint32_t>(direction * 160000), kFarEnd, f.payload));
            });
        }
        EXPECT_EQ(call.remoteSsrc(), kFarEnd);
        EXPECT_GT(call.quietest(0.3), 0.3 * kToneRms) << "playout fell silent";
        CallStatistics stats = call.statistics();
        EXPECT_LT(stats.jitterSamples, 16000u / 10);
        EXPECT_EQ(stats.cumulativeLost, 0u);
        // Late ones count as received (as late duplicates would); ahead ones
        // never were the stream's.
        EXPECT_EQ(stats.packetsReceived, direction < 0 ? 400u : 200u);
        EXPECT_EQ(call.discarded(), 200u);
    }
}

TEST_F(ReceiveStreamTest, AStreamWhoseTimestampsJumpForGoodIsPlayedAfreshAfterASecond) {
    for (int direction : {-1, 1}) {
        SCOPED_TRACE(direction < 0 ? "ten seconds back" : "ten seconds ahead");
        Call call;
        for (int i = 0; i < 50; ++i) call.step();
        call.timestamp += static_cast<std::uint32_t>(direction * 160000);  // and on from there
        for (int i = 0; i < 150; ++i) call.step();
        EXPECT_EQ(call.remoteSsrc(), kFarEnd);
        // Dropped for a second, then played. Those dropped ahead count as
        // lost: they never reached the statistics.
        const unsigned dropped = call.discarded();
        EXPECT_EQ(call.statistics().packetsReceived, direction < 0 ? 200u : 200u - dropped);
        EXPECT_EQ(call.statistics().cumulativeLost, direction < 0 ? 0u : dropped);
        EXPECT_GE(call.discarded(), 50u);
        EXPECT_LE(call.discarded(), 55u);
        EXPECT_GT(call.quietest(2.0 + 0.2), 0.3 * kToneRms) << "playout stayed silent";
    }
}

TEST_F(ReceiveStreamTest, JunkFromTheRelaysAddressStaysOffStandardErrorAndBoundedInTheTrace) {
    Call call;
    mediatest::TraceLines trace;  // after the session's start, which sets the filter
    std::mt19937 random(11);
    for (int i = 0; i < 50; ++i) call.step();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 250; ++i) {
        call.step(kFarEnd, [&](const Frame& f) {
            Bytes bytes(random() % 200);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            // Another SSRC, any payload type the engine decodes, any bytes.
            const std::uint8_t types[] = {0, 8, 103, 107, 120, 124};
            call.send(rtpPacket(types[random() % 6], static_cast<std::uint16_t>(random()),
                                static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()), bytes));
            // The stream's SSRC with its timestamp off the frame grid.
            call.send(rtpPacket(124, f.sequence, f.timestamp + 1 + random() % 600, kFarEnd, f.payload));
            // The stream's SSRC with 10 ms frames.
            call.send(rtpPacket(107, f.sequence, f.timestamp + 160, kFarEnd, bytes));
        });
    }
    for (int i = 0; i < 25; ++i) call.step();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("warning"), std::string::npos) << errors.substr(0, 300);
    EXPECT_EQ(call.remoteSsrc(), kFarEnd);
    EXPECT_GT(call.quietest(0.3), 0.3 * kToneRms) << "playout fell silent";
    EXPECT_TRUE(trace.contains("packet of another stream, "));
    EXPECT_LE(trace.count("packets dropped"), 30);
}

}  // namespace
