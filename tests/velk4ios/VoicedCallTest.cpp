// The voiced test signal (phrases of harmonics with a moving pitch, and
// pauses) through two media sessions set up as a call sets them up: the
// local channel's noise suppression, high-pass filter, voice detection with
// silence suppression and the receive-side noise suppression stay as the
// session switches them on. The speech must arrive recognisably and the
// pauses must send fewer packets than the speech.
//
// The sessions are joined either in the process (transport mode 2: the
// framed datagrams of one session's send callback go to the other's
// IncomingData) or through the UDP relay on 127.0.0.1, clean or losing and
// holding back some of the voice packets. Both engines tick on the test's
// thread (manual ticks): 20 ms of the sender, then what it sent is
// delivered, then 20 ms of the receiver.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/Eventually.h"
#include "support/MediaRelayPeer.h"
#include "support/PlatformFixture.h"
#include "support/VoicedSignal.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/engine/AudioDevice.h"

namespace {

using testsupport::MatchSpeech;
using testsupport::VoicedSignal;

// What separates speech that came through from what did not. Behind the
// call's processing and SILK at 32 kbit/s the windows' mean correlation is
// about 0.84 (0.80 with the relay's loss), while the controls below score
// at most about 0.3: an unrelated voice 0.30, a tone in the same phrases
// 0.13 to 0.15, silence 0. The threshold lies between the two, with room on both sides
// for a codec or processing change that keeps the speech.
constexpr double kRecognisable = 0.6;

constexpr int kStepMs = 20;

enum class Path { kInProcess, kRelay, kLossyRelay };

class VoicedCallTest : public testsupport::PlatformTest, public ::testing::WithParamInterface<Path> {
protected:
    struct Side {
        std::unique_ptr<MediaSession> session;
        std::shared_ptr<SyntheticAudioDevice> device;
        std::uint16_t port = 0;
        int channel = -1;
        std::mutex mutex;
        std::deque<std::vector<std::uint8_t>> outgoing;  // mode 2: framed datagrams sent
    };

    void SetUp() override {
        PlatformTest::SetUp();
        VoiceEngine::SetManualTicks(true);
        Start(a_);
        Start(b_);
        if (GetParam() != Path::kInProcess) relay_.Pair(a_.port, b_.port);
        // 3 % of the voice lost, 10 % held back behind the next packet.
        if (GetParam() == Path::kLossyRelay) relay_.SetImpairment(0.03, 0.10, 7);
    }

    void TearDown() override {
        a_.session.reset();
        b_.session.reset();
        VoiceEngine::SetManualTicks(false);
        PlatformTest::TearDown();
    }

    // The media bridge's call order on one side.
    void Start(Side& s) {
        bool relay = GetParam() != Path::kInProcess;
        s.session = std::make_unique<MediaSession>();
        TransportSendCallback keep = [&s](int, int, const void* data, int length) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            std::lock_guard lock(s.mutex);
            s.outgoing.emplace_back(p, p + length);
            return length;
        };
        ASSERT_EQ(s.session->Init(relay ? nullptr : keep, relay ? 0 : 2), 0);
        s.device = std::make_shared<SyntheticAudioDevice>(16000);
        s.session->voiceEngine()->SetAudioDevice(s.device);
        ASSERT_EQ(s.session->CreateLocalAudioChannel(1, 0, 1), 0);
        ASSERT_EQ(s.session->SetSendCodec(22), 0);
        if (relay) {
            ASSERT_EQ(s.session->StartTransport(0, "127.0.0.1", 0, "127.0.0.1", relay_.port(), nullptr, nullptr), 0);
            s.port = s.session->transport()->localPort();
        }
        s.channel = s.session->CreateRemoteAudioChannel(1, 0, 1);
        ASSERT_GE(s.channel, 0);
        ASSERT_EQ(s.session->StartRecvRemoteAudio(1), 0);
        ASSERT_EQ(s.session->StartSendLocalAudio(1), 0);
    }

    int packetsSent(Side& s) {
        CallStatistics stats;
        VoERTP_RTCP::GetInterface(s.session->voiceEngine())->GetRTCPStatistics(s.channel, stats);
        return stats.packetsSent;
    }

    // Hands what `from` sent to `to` (in the process), or waits until the
    // relay has delivered it.
    void Deliver(Side& from, Side& to) {
        if (GetParam() == Path::kInProcess) {
            std::deque<std::vector<std::uint8_t>> datagrams;
            {
                std::lock_guard lock(from.mutex);
                datagrams.swap(from.outgoing);
            }
            for (const auto& d : datagrams) to.session->IncomingData(d.data(), static_cast<int>(d.size()));
            return;
        }
        int sent = packetsSent(from);
        ASSERT_TRUE(testsupport::eventually([&] {
            auto d = relay_.direction(from.port);
            CallStatistics stats;
            VoERTP_RTCP::GetInterface(to.session->voiceEngine())->GetRTCPStatistics(to.channel, stats);
            return d.rtpReceived == sent && stats.packetsReceived == d.rtpDelivered;
        }));
    }

    // Runs `ms` of the call; returns the packets A sent in each 20 ms step.
    std::vector<int> Run(int ms) {
        std::vector<int> perStep;
        for (int t = 0; t < ms; t += kStepMs) {
            int before = packetsSent(a_);
            a_.session->voiceEngine()->Process10ms();
            a_.session->voiceEngine()->Process10ms();
            perStep.push_back(packetsSent(a_) - before);
            Deliver(a_, b_);
            if (HasFatalFailure()) break;
            b_.session->voiceEngine()->Process10ms();
            b_.session->voiceEngine()->Process10ms();
            if (GetParam() == Path::kInProcess) Deliver(b_, a_);
        }
        return perStep;
    }

    static int durationMs(const VoicedSignal& s) { return static_cast<int>(s.samples.size() * 1000 / 16000); }

    testsupport::MediaRelayPeer relay_;
    Side a_, b_;
};

// Packets per 20 ms step while the voice speaks and while it pauses.
struct PacketRates {
    double speech = 0, pause = 0;
};

PacketRates Rates(const VoicedSignal& signal, const std::vector<int>& perStep) {
    constexpr std::size_t kStep = 320;
    double speechPackets = 0, speechSteps = 0, pausePackets = 0, pauseSteps = 0;
    for (std::size_t k = 0; k < perStep.size(); ++k) {
        std::size_t begin = k * kStep, end = begin + kStep;
        if (end > signal.samples.size()) break;
        bool inside = false, touches = false;
        for (const auto& span : signal.speech) {
            inside = inside || (begin >= span.begin && end <= span.end);
            touches = touches || (begin < span.end && end > span.begin);
        }
        if (inside) {
            speechPackets += perStep[k];
            ++speechSteps;
        } else if (!touches) {
            pausePackets += perStep[k];
            ++pauseSteps;
        }
    }
    return {speechSteps ? speechPackets / speechSteps : 0, pauseSteps ? pausePackets / pauseSteps : 0};
}

TEST_P(VoicedCallTest, SpeechArrivesRecognisablyAndThePausesSendFewerPackets) {
    VoicedSignal signal = testsupport::MakeVoicedSignal();
    a_.device->SetInput(signal.samples);
    std::vector<int> perStep = Run(durationMs(signal) + 300);
    ASSERT_FALSE(HasFatalFailure());

    auto match = MatchSpeech(signal, b_.device->Played());
    EXPECT_GT(match.mean, kRecognisable) << "worst window " << match.worst;
    RecordProperty("mean_window_correlation", std::to_string(match.mean));
    RecordProperty("worst_window_correlation", std::to_string(match.worst));

    // Every 20 ms of speech goes out; the pauses, after the codec's short
    // hang-over, send next to nothing.
    PacketRates rates = Rates(signal, perStep);
    EXPECT_GT(rates.speech, 0.95);
    EXPECT_LT(rates.pause, 0.5 * rates.speech) << "speech " << rates.speech << ", pause " << rates.pause;
    RecordProperty("packets_per_step_speech", std::to_string(rates.speech));
    RecordProperty("packets_per_step_pause", std::to_string(rates.pause));
}

// The packet check tells suppression from none: with voice detection off
// the pauses send as much as the speech.
TEST_P(VoicedCallTest, WithoutVoiceDetectionThePausesSendAsMuchAsTheSpeech) {
    ASSERT_EQ(a_.session->SetVadStatus(0, 0, 0), 0);
    VoicedSignal signal = testsupport::MakeVoicedSignal({.phrases = 2});
    a_.device->SetInput(signal.samples);
    PacketRates rates = Rates(signal, Run(durationMs(signal)));
    EXPECT_GT(rates.pause, 0.95);
    EXPECT_GT(rates.speech, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Paths, VoicedCallTest, ::testing::Values(Path::kInProcess, Path::kRelay, Path::kLossyRelay),
                         [](const auto& info) {
                             return info.param == Path::kInProcess ? "InProcess"
                                    : info.param == Path::kRelay   ? "Relay"
                                                                   : "LossyRelay";
                         });

// The measure's controls: what must not pass for speech that arrived.
TEST(VoicedSignalMeasureTest, SeparatesTheVoiceFromATonSilenceAndAnotherVoice) {
    VoicedSignal signal = testsupport::MakeVoicedSignal();
    VoicedSignal other = testsupport::MakeVoicedSignal({.seed = 7, .lowHz = 120, .highHz = 240});
    // The received audio starts later by a delay, as after a jitter buffer.
    auto delayed = [](std::vector<std::int16_t> v) {
        v.insert(v.begin(), 16000 * 60 / 1000, 0);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<std::int16_t> received;
        bool recognisable;
    } cases[] = {
        {"the signal itself", delayed(signal.samples), true},
        {"a 150 Hz tone in the same phrases", delayed(testsupport::ToneInPhrases(signal, 150, 9000)), false},
        {"a 440 Hz tone in the same phrases", delayed(testsupport::ToneInPhrases(signal, 440, 9000)), false},
        {"silence", std::vector<std::int16_t>(signal.samples.size() + 2000, 0), false},
        {"an unrelated voice", delayed(other.samples), false},
    };
    for (const auto& c : cases) {
        auto match = MatchSpeech(signal, c.received);
        EXPECT_EQ(match.mean > kRecognisable, c.recognisable) << c.name << ": " << match.mean;
        RecordProperty(c.name, std::to_string(match.mean));
    }
}

// The generator keeps its promises: pitch inside the range, phrases where
// it says, pauses holding only the noise floor.
TEST(VoicedSignalMeasureTest, PhrasesAreVoicedAndPausesAreQuiet) {
    VoicedSignal signal = testsupport::MakeVoicedSignal();
    ASSERT_EQ(signal.speech.size(), 4u);
    std::size_t next = 0;
    for (const auto& span : signal.speech) {
        for (std::size_t i = next; i < span.begin; ++i) ASSERT_LE(std::abs(signal.samples[i]), 21) << i;
        double energy = 0;
        for (std::size_t i = span.begin; i < span.end; ++i) energy += double(signal.samples[i]) * signal.samples[i];
        EXPECT_GT(std::sqrt(energy / double(span.end - span.begin)), 1000);
        next = span.end;
    }
    // The fundamental of each 40 ms stretch in mid-phrase (its autocorrelation peak) lies in 100-250 Hz.
    const auto& span = signal.speech[1];
    for (std::size_t at = span.begin + 1600; at + 640 + 200 < span.end - 1600; at += 1600) {
        std::size_t bestLag = 0;
        double best = 0;
        for (std::size_t lag = 40; lag <= 200; ++lag) {
            double dot = 0;
            for (std::size_t i = at; i < at + 640; ++i) dot += double(signal.samples[i]) * signal.samples[i + lag];
            if (dot > best) best = dot, bestLag = lag;
        }
        double hz = 16000.0 / double(bestLag);
        EXPECT_GE(hz, 95);
        EXPECT_LE(hz, 260);
    }
}

}  // namespace
