// Two real voice engines, each on a synthetic device, connected through
// their UDP transports and a relay on 127.0.0.1: voice goes end to end, the
// receiver's statistics report what arrived, and loss and jitter injected by
// the relay show in the statistics while the audio still comes through.
// Both engines tick on the test's thread (manual ticks): 20 ms of the
// sender, then 20 ms of the receiver once the relay's packet has arrived.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "support/Eventually.h"
#include "support/MediaRelayPeer.h"
#include "support/PlatformFixture.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/engine/AudioDevice.h"

namespace {

// The best normalised correlation of `sent` with `received` over lags up to `maxLag`.
double correlation(const std::vector<std::int16_t>& sent, const std::vector<std::int16_t>& received,
                   std::size_t maxLag) {
    double best = 0;
    double sentEnergy = 0;
    for (std::int16_t s : sent) sentEnergy += double(s) * s;
    for (std::size_t lag = 0; lag <= maxLag && lag + sent.size() <= received.size(); ++lag) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            double r = received[i + lag];
            dot += sent[i] * r;
            energy += r * r;
        }
        if (energy > 0) best = std::max(best, dot / std::sqrt(sentEnergy * energy));
    }
    return best;
}

// The same per 100 ms window, each with its own lag: a jitter buffer that
// grows its delay moves the later audio, which a single lag would count
// as lost. Windows are weighted by the energy sent in them.
double windowedCorrelation(const std::vector<std::int16_t>& sent, const std::vector<std::int16_t>& received,
                           std::size_t maxLag) {
    constexpr std::size_t kWindow = 1600;
    double sum = 0, weight = 0;
    for (std::size_t at = 0; at + kWindow <= sent.size(); at += kWindow) {
        std::vector<std::int16_t> part(sent.begin() + long(at), sent.begin() + long(at + kWindow));
        if (at >= received.size()) break;
        std::vector<std::int16_t> rest(received.begin() + long(at), received.end());
        double energy =
            std::accumulate(part.begin(), part.end(), 0.0, [](double e, std::int16_t v) { return e + double(v) * v; });
        sum += energy * correlation(part, rest, maxLag);
        weight += energy;
    }
    return weight > 0 ? sum / weight : 0;
}

class VoiceCallTest : public testsupport::PlatformTest {
protected:
    struct Side {
        std::unique_ptr<MediaSession> session;
        std::shared_ptr<SyntheticAudioDevice> device;
        std::uint16_t port = 0;
        int channel = -1;
    };

    void SetUp() override {
        PlatformTest::SetUp();
        VoiceEngine::SetManualTicks(true);
        a_ = Start();
        b_ = Start();
        relay_.Pair(a_.port, b_.port);
    }

    void TearDown() override {
        a_.session.reset();
        b_.session.reset();
        VoiceEngine::SetManualTicks(false);
        PlatformTest::TearDown();
    }

    // The application's call order on one side, against the relay.
    Side Start() {
        Side s;
        s.session = std::make_unique<MediaSession>();
        EXPECT_EQ(s.session->Init(nullptr, 0), 0);
        s.device = std::make_shared<SyntheticAudioDevice>(16000);
        s.session->voiceEngine()->SetAudioDevice(s.device);
        EXPECT_EQ(s.session->CreateLocalAudioChannel(1, 0, 1), 0);
        EXPECT_EQ(s.session->SetSendCodec(22), 0);
        EXPECT_EQ(s.session->StartTransport(0, "127.0.0.1", 0, "127.0.0.1", relay_.port(), nullptr, nullptr), 0);
        s.port = s.session->transport()->localPort();
        s.channel = s.session->CreateRemoteAudioChannel(1, 0, 1);
        EXPECT_GE(s.channel, 0);
        // A steady tone is what a noise suppressor learns as noise and
        // removes, and what voice activity detection soon takes for
        // background and stops sending: the path is measured without them.
        EXPECT_EQ(s.session->SetNsMode(0, 0), 0);
        EXPECT_EQ(s.session->SetRxNsMode(0, 0), 0);
        EXPECT_EQ(s.session->SetVadStatus(0, 0, 0), 0);
        EXPECT_EQ(s.session->StartRecvRemoteAudio(1), 0);
        EXPECT_EQ(s.session->StartSendLocalAudio(1), 0);
        return s;
    }

    CallStatistics statistics(Side& s) {
        CallStatistics stats;
        VoERTP_RTCP::GetInterface(s.session->voiceEngine())->GetRTCPStatistics(s.channel, stats);
        return stats;
    }

    // Runs `ms` milliseconds of the call in 20 ms steps, A before B.
    void Run(int ms) {
        for (int t = 0; t < ms; t += 20) {
            a_.session->voiceEngine()->Process10ms();
            a_.session->voiceEngine()->Process10ms();
            // Everything the relay has let through to B has arrived before B plays.
            int sent = statistics(a_).packetsSent;
            ASSERT_TRUE(testsupport::eventually([&] {
                auto d = relay_.direction(a_.port);
                return d.rtpReceived == sent && statistics(b_).packetsReceived == d.rtpDelivered;
            }));
            b_.session->voiceEngine()->Process10ms();
            b_.session->voiceEngine()->Process10ms();
        }
    }

    testsupport::MediaRelayPeer relay_;
    Side a_, b_;
};

TEST_F(VoiceCallTest, ASecondOfToneArrivesThroughTheRelay) {
    a_.device->SetTone(440, 8000, 1.2);
    Run(1300);
    std::vector<std::int16_t> sent = a_.device->Recorded();
    sent.resize(16000);
    std::vector<std::int16_t> received = b_.device->Played();
    double c = correlation(sent, received, 4000);
    EXPECT_GT(c, 0.99) << c;
    RecordProperty("correlation", std::to_string(c));

    CallStatistics stats = statistics(b_);
    EXPECT_GE(stats.packetsReceived, 50);
    EXPECT_EQ(stats.cumulativeLost, 0u);
    EXPECT_GT(stats.bytesReceived, 50 * 20);
    // The wire carries the two-person frame of session 1 before each packet.
    auto datagrams = relay_.datagramsFrom(a_.port);
    ASSERT_FALSE(datagrams.empty());
    int rtp = 0, rtcp = 0;
    for (const auto& d : datagrams) {
        ASSERT_GE(d.size(), 3u);
        EXPECT_EQ(std::size_t((d[1] << 8) | d[2]), d.size() - 3);
        rtp += d[0] == 0x01;
        rtcp += d[0] == 0x41;
    }
    EXPECT_GE(rtp, 50);
    EXPECT_GE(rtcp, 1);
}

TEST_F(VoiceCallTest, LossAndJitterShowInTheStatisticsAndTheToneStillArrives) {
    relay_.SetImpairment(0.03, 0.10, 7);
    a_.device->SetTone(440, 8000, 1.2);
    Run(1300);
    std::vector<std::int16_t> sent = a_.device->Recorded();
    sent.resize(16000);
    double c = windowedCorrelation(sent, b_.device->Played(), 4000);
    EXPECT_GT(c, 0.95) << c;
    RecordProperty("correlation", std::to_string(c));

    auto d = relay_.direction(a_.port);
    ASSERT_GT(d.dropped, 0);
    ASSERT_GT(d.delayed, 0);
    RecordProperty("dropped", d.dropped);
    RecordProperty("delayed", d.delayed);
    CallStatistics stats = statistics(b_);
    EXPECT_EQ(int(stats.cumulativeLost), d.dropped);
    EXPECT_GT(stats.jitterSamples, 0u);
    EXPECT_GT(stats.extendedMax, 0u);
    NetworkStatistics net;
    ASSERT_EQ(b_.session->GetAudioNetworkStatistics(1, &net), 0);
    EXPECT_GT(net.framesConcealed, 0);
    AudioRecvStatistics received;
    ASSERT_EQ(b_.session->GetAudioRecvStatistics(1, &received), 0);
    EXPECT_EQ(received.cumulativeLost, d.dropped);
    EXPECT_GT(received.maxJitterMs, 0);
    EXPECT_GT(received.remotePacketsSent, 0);  // from A's sender report
    // A hears B's receiver report about its stream.
    AudioSendStatistics sendSide;
    ASSERT_EQ(a_.session->GetAudioSendStatistics(1, &sendSide), 0);
    EXPECT_GE(sendSide.packetsSent, 60);
    EXPECT_GT(sendSide.extendedMax, 0);
}

}  // namespace
