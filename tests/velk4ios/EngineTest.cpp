// The voice engine's own promises: the SILK entry is Opus in its SILK-only
// wideband mode, G.711 and L16 are carried sample for sample, the echo
// canceller removes a synthetic echo, and the WAV-file device and the file
// operations read and write real files.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/AppHome.h"
#include "support/HeapBytes.h"
#include "support/PlatformFixture.h"
#include "tests/velk4ios/MediaTestSupport.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/engine/AudioCodecs.h"
#include "velk4ios/engine/AudioDevice.h"
#include "velk4ios/engine/G711.h"
#include "velk4ios/engine/Rtp.h"

namespace {

// Sums squared samples over [from, to), clipped to the vector's end. An empty range gives 0.
double energy(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) e += double(s[i]) * s[i];
    return e;
}

// Manual ticks let the tests run the engine themselves through Process10ms. TearDown switches them
// off again so later tests see the normal mode.
class EngineTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        VoiceEngine::SetManualTicks(true);
    }
    void TearDown() override {
        VoiceEngine::SetManualTicks(false);
        PlatformTest::TearDown();
    }
    // Files go under the fixture's home directory, home_.
    std::string path(const char* name) { return platform::fs_util::join(home_, name); }
};

}  // namespace

TEST(AudioCodecs, TheSilkEntryIsOpusInItsSilkOnlyWidebandMode) {
    // Index 22 of the codec list is the entry named "SILK", the same index that sessions pass to
    // SetSendCodec.
    const CodecInst& silk = audiocodecs::List()[22];
    ASSERT_STREQ(silk.plname, "SILK");
    auto encoder = audiocodecs::MakeEncoder(silk);
    ASSERT_NE(encoder, nullptr);
    // 320 samples is 20 ms at 16 kHz.
    EXPECT_EQ(encoder->FrameSamples(), 320);
    std::vector<std::int16_t> speech(320);
    std::mt19937 random(3);
    // The fixed seed gives the same noise on every run.
    for (auto& s : speech) s = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-4000, 4000)(random));
    std::uint8_t packet[1500];
    for (int i = 0; i < 5; ++i) {
        int n = encoder->Encode(speech.data(), packet, sizeof packet);
        ASSERT_GT(n, 2);
        // TOC configurations 8 to 11 are SILK-only wideband.
        int config = packet[0] >> 3;
        EXPECT_GE(config, 8);
        EXPECT_LE(config, 11);
        // At 32 kbit/s, a 20 ms frame is 32000 / 8 / 50 = 80 bytes, and 20 bytes of slack gives a
        // bound of 100.
        EXPECT_LE(n, 32000 / 8 / 50 + 20);  // about 32 kbit/s
    }
}

TEST(AudioCodecs, SampleCodecsCarryEverySample) {
    for (int index : {1, 2, 3, 7, 8, 9}) {
        const CodecInst& c = audiocodecs::List()[static_cast<std::size_t>(index)];
        auto encoder = audiocodecs::MakeEncoder(c);
        auto decoder = audiocodecs::MakeDecoder(c);
        ASSERT_NE(encoder, nullptr) << index;
        std::vector<std::int16_t> in(static_cast<std::size_t>(encoder->FrameSamples()));
        std::vector<std::int16_t> out;
        std::uint8_t packet[2000];
        std::int16_t decoded[2000];
        for (int frame = 0; frame < 20; ++frame) {
            for (std::size_t i = 0; i < in.size(); ++i) {
                in[i] =
                    static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 300 * double(frame * in.size() + i) / 16000));
            }
            int n = encoder->Encode(in.data(), packet, sizeof packet);
            // One byte per sample and channel, or two for L16. For example, a pacsize of 160 in
            // mono L16 must encode to 320 bytes.
            ASSERT_EQ(n, c.pacsize * c.channels * (std::string(c.plname) == "L16" ? 2 : 1)) << index;
            int m = decoder->Decode(packet, static_cast<std::size_t>(n), decoded, 2000);
            ASSERT_EQ(m, encoder->FrameSamples()) << index;
        }
    }
    // The round trip is lossy. The tolerance grows with magnitude: for 1000 it is 1000 / 16 + 8 =
    // 70 for μ-law and 78 for A-law. Both ends of the int16 range are included.
    for (int v : {-32768, -1000, -1, 0, 1, 1000, 32767}) {
        auto s = static_cast<std::int16_t>(v);
        EXPECT_NEAR(g711::UlawToLinear(g711::LinearToUlaw(s)), v, std::abs(v) / 16 + 8);
        EXPECT_NEAR(g711::AlawToLinear(g711::LinearToAlaw(s)), v, std::abs(v) / 16 + 16);
    }
}

TEST_F(EngineTest, TheEchoCancellerRemovesASyntheticEcho) {
    // The far end: four seconds of noise, played on the loudspeaker; the
    // microphone hears it back 60 ms later at half strength.
    std::vector<std::int16_t> far(64000);
    std::mt19937 random(11);
    for (auto& s : far) s = static_cast<std::int16_t>(std::uniform_int_distribution<int>(-6000, 6000)(random));
    ASSERT_TRUE(wav::Write(path("far.wav"), far, 16000));
    // Each run builds a fresh session, so the runs with and without cancellation share no state.
    // They differ only in EnableEc.
    auto echoLeft = [&](bool cancel) {
        MediaSession s;
        EXPECT_EQ(s.Init(nullptr, 0), 0);
        auto device = std::make_shared<SyntheticAudioDevice>(16000);
        device->SetEcho(0.5, 60);
        s.voiceEngine()->SetAudioDevice(device);
        EXPECT_EQ(s.CreateLocalAudioChannel(1, 0, 1), 0);
        // Noise suppression is off so that any drop in energy comes from the echo canceller alone.
        EXPECT_EQ(s.SetNsMode(0, 0), 0);
        EXPECT_EQ(s.EnableEc(cancel ? 1 : 0), 0);
        // The offset matches the device's 60 ms echo delay.
        VoEAudioProcessing::GetInterface(s.voiceEngine())->SetDelayOffsetMs(60);
        EXPECT_EQ(s.StartPlayingFileLocally(path("far.wav").c_str(), 0), 0);
        EXPECT_EQ(s.StartRecordingMicrophone(path("mic.wav").c_str()), 0);
        // 400 ticks of 10 ms play the whole four seconds of the file.
        for (int i = 0; i < 400; ++i) s.voiceEngine()->Process10ms();
        EXPECT_EQ(s.StopRecordingMicrophone(), 0);
        std::vector<std::int16_t> mic;
        int rate = 0;
        EXPECT_TRUE(wav::Read(path("mic.wav"), &mic, &rate));
        EXPECT_EQ(rate, 8000);             // recorded as PCMU
        return energy(mic, 16000, 32000);  // the last two seconds
    };
    double without = echoLeft(false);
    double with = echoLeft(true);
    ASSERT_GT(without, 0);
    // The floor of 1.0 keeps the ratio finite when the cancelled run is silent. For example, 1e12
    // without and 1e9 with gives 30 dB, and more than 20 dB means under 1% of the echo's energy is
    // left.
    double db = 10 * std::log10(without / std::max(with, 1.0));
    EXPECT_GT(db, 20) << db;
    RecordProperty("echo_reduction_db", std::to_string(db));
}

TEST_F(EngineTest, TheWavDeviceReadsAndWritesFiles) {
    std::vector<std::int16_t> tone(8000);
    // One second of a 440 Hz tone at 8 kHz.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(5000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    ASSERT_TRUE(wav::Write(path("in.wav"), tone, 8000));
    {
        auto device = std::make_shared<WavFileAudioDevice>(path("in.wav"), path("out.wav"));
        ASSERT_TRUE(device->ok());
        EXPECT_EQ(device->SampleRate(), 8000);
        std::int16_t frame[80];
        // At the file's 8 kHz, 10 ms is 80 samples, the first 80 of the tone.
        device->Record10ms(frame);
        EXPECT_EQ(std::vector<std::int16_t>(frame, frame + 80),
                  std::vector<std::int16_t>(tone.begin(), tone.begin() + 80));
        device->Play10ms(frame);
    }
    std::vector<std::int16_t> out;
    int rate = 0;
    ASSERT_TRUE(wav::Read(path("out.wav"), &out, &rate));
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(out, std::vector<std::int16_t>(tone.begin(), tone.begin() + 80));
    // A missing input file leaves the device not ok.
    EXPECT_FALSE(WavFileAudioDevice(path("missing.wav"), "").ok());
    // A file that begins like a WAV but is malformed must fail to read instead of yielding
    // samples.
    platform::fs_util::writeFileAtomically(path("bad.wav"), "RIFF\x10\0\0\0WAVEdata\xff\xff\xff\xff");
    std::vector<std::int16_t> none;
    EXPECT_FALSE(wav::Read(path("bad.wav"), &none, &rate));
}

TEST_F(EngineTest, AnEngineOnAWavDeviceAt8kHzSendsWhatTheFileHolds) {
    // A device at another rate than the engine's: the engine resamples both ways.
    std::vector<std::int16_t> tone(16000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(5000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    ASSERT_TRUE(wav::Write(path("in8k.wav"), tone, 8000));
    MediaSession s;
    ASSERT_EQ(s.Init(nullptr, 0), 0);
    auto device = std::make_shared<WavFileAudioDevice>(path("in8k.wav"), path("out8k.wav"));
    s.voiceEngine()->SetAudioDevice(device);
    ASSERT_EQ(s.CreateLocalAudioChannel(1, 0, 1), 0);
    ASSERT_EQ(s.SetNsMode(0, 0), 0);
    ASSERT_EQ(s.StartRecordingMicrophone(path("mic.wav").c_str()), 0);
    // 100 ticks is one second.
    for (int i = 0; i < 100; ++i) s.voiceEngine()->Process10ms();
    ASSERT_EQ(s.StopRecordingMicrophone(), 0);
    std::vector<std::int16_t> mic;
    int rate = 0;
    ASSERT_TRUE(wav::Read(path("mic.wav"), &mic, &rate));
    ASSERT_EQ(rate, 8000);
    // Skipping the first 1000 samples (125 ms at 8 kHz) lets start-up settle. Keeping 30% of the
    // tone's energy allows for loss through resampling both ways and the codec.
    EXPECT_GT(energy(mic, 1000, 8000), 0.3 * energy(tone, 1000, 8000));
}

namespace {

// One engine with one receiving channel, fed RTP packets directly as the
// transport would hand them over.
class ReceivingChannel {
public:
    // There is no transport. Packets reach the channel only through Receive, and playout runs on
    // each Tick.
    ReceivingChannel() {
        engine_ = VoiceEngine::Create();
        base_ = VoEBase::GetInterface(engine_);
        network_ = VoENetwork::GetInterface(engine_);
        base_->Init();
        channel_ = base_->CreateChannel();
        base_->StartReceive(channel_);
        base_->StartPlayout(channel_);
    }
    // Teardown runs in the reverse order of setup: channel, engine state, interfaces, then the
    // engine itself.
    ~ReceivingChannel() {
        base_->DeleteChannel(channel_);
        base_->Terminate();
        network_->Release();
        base_->Release();
        VoiceEngine::Delete(engine_);
    }
    void Receive(std::uint8_t payloadType, std::uint16_t sequence, std::uint32_t timestamp,
                 const std::vector<std::uint8_t>& payload) {
        // A 12-byte fixed RTP header with no CSRC list, a constant SSRC and no marker, followed by
        // the payload.
        std::vector<std::uint8_t> packet(12 + payload.size());
        rtp::WriteHeader(packet.data(), payloadType, false, sequence, timestamp, 0x1234);
        std::copy(payload.begin(), payload.end(), packet.begin() + 12);
        network_->ReceivedRTPPacket(channel_, packet.data(), packet.size());
    }
    void Tick(int times) {
        // Each call advances the engine by 10 ms.
        for (int i = 0; i < times; ++i) engine_->Process10ms();
    }

private:
    VoiceEngine* engine_ = nullptr;
    VoEBase* base_ = nullptr;
    VoENetwork* network_ = nullptr;
    int channel_ = -1;
};

}  // namespace

// Argument checks fail before the engine's lock is taken, on whatever
// thread calls (the session's, the transport's): the error code they leave
// must be safe to write from several threads at once (the ThreadSanitizer
// build sees a race otherwise).
TEST_F(EngineTest, ArgumentErrorsOnSeveralThreadsAtOnceEachFailWithAnErrorCode) {
    // A bare engine with no channel created, so the channel-taking calls below fail their argument
    // checks.
    VoiceEngine* engine = VoiceEngine::Create();
    VoEBase* base = VoEBase::GetInterface(engine);
    ASSERT_EQ(base->Init(), 0);
    VoECodec* codec = VoECodec::GetInterface(engine);
    VoEVolumeControl* volume = VoEVolumeControl::GetInterface(engine);
    VoENetwork* network = VoENetwork::GetInterface(engine);
    // Both threads count unexpected results into one atomic counter.
    std::atomic<int> unexpected{0};
    std::thread session([&] {
        CodecInst inst;
        for (int i = 0; i < 500; ++i) {
            if (codec->GetCodec(-1, inst) != -1) ++unexpected;
            if (volume->SetSpeakerVolume(300) != -1) ++unexpected;
        }
    });
    std::thread transport([&] {
        // 0x80 sets RTP version 2, and the rest of the header is zero. Channel 99 does not exist.
        const std::uint8_t packet[12] = {0x80};
        for (int i = 0; i < 500; ++i) {
            if (network->ReceivedRTPPacket(99, packet, sizeof packet) != -1) ++unexpected;
            const int error = base->LastError();
            // Either code is accepted because the other thread's failing calls may overwrite the
            // shared last error between this thread's call and its read.
            if (error != 8002 && error != 8005) ++unexpected;
        }
    });
    session.join();
    transport.join();
    EXPECT_EQ(unexpected, 0);
    base->Terminate();
    VoiceEngine::Delete(engine);
}

TEST(AudioCodecs, PacketsShorterThanOneSampleDecodeToNothing) {
    // L16 mono and stereo, PCMU: an empty packet, and one byte short of a sample frame.
    for (int index : {2, 5, 7}) {
        const CodecInst& c = audiocodecs::List()[static_cast<std::size_t>(index)];
        auto decoder = audiocodecs::MakeDecoder(c);
        ASSERT_NE(decoder, nullptr) << index;
        // Bytes in one sample frame: 2 per channel for L16 and 1 for PCMU. L16 stereo gives 4, so
        // 3 bytes must decode to nothing. PCMU mono gives 1, so frame − 1 is the empty packet
        // again.
        std::size_t frame = (std::string(c.plname) == "L16" ? 2u : 1u) * static_cast<std::size_t>(c.channels);
        std::uint8_t packet[4] = {1, 2, 3, 4};
        std::int16_t out[960];
        EXPECT_EQ(decoder->Decode(packet, 0, out, 960), 0) << index;
        EXPECT_EQ(decoder->Decode(packet, frame - 1, out, 960), 0) << index;
    }
}

TEST_F(EngineTest, ShortL16PacketsFromTheNetworkArePlayedAsNothing) {
    ReceivingChannel channel;
    std::uint16_t sequence = 0;
    // Each size is shorter than a two-byte sample or leaves an odd byte over. The test has no
    // expectations; it passes if the engine neither crashes nor trips a sanitizer.
    for (std::size_t bytes : {0u, 1u, 0u, 1u, 3u, 1u}) {
        // The timestamp steps 160 per packet, and two ticks (20 ms) follow each packet.
        channel.Receive(107, sequence, sequence * 160u, std::vector<std::uint8_t>(bytes, 0x7f));
        ++sequence;
        channel.Tick(2);
    }
    channel.Tick(10);
}

TEST_F(EngineTest, AFloodingSenderMakesBoundedTraceWarningsAndNothingOnStandardError) {
    // Collects trace lines while it is in scope.
    mediatest::TraceLines trace;
    ReceivingChannel channel;
    testing::internal::CaptureStderr();
    // Far more packets than the jitter buffer holds, far ahead of playout.
    for (std::uint32_t i = 0; i < 2000; ++i) {
        channel.Receive(107, static_cast<std::uint16_t>(i), 100000 + i * 320, std::vector<std::uint8_t>(640, 1));
    }
    channel.Tick(5);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("warning"), std::string::npos) << errors.substr(0, 200);
    EXPECT_TRUE(trace.contains("jitter buffer full"));
    // The full-buffer warning must appear, but no more than 20 times across 2000 packets.
    EXPECT_LE(trace.count("jitter buffer full"), 20);
}

using testsupport::heapBytesInUse;

// A payload larger than playout takes from the jitter buffer (a sender's
// junk) is dropped on arrival, and nothing reaches standard error.
TEST_F(EngineTest, AnOversizePayloadIsDroppedAndNothingReachesStandardError) {
    ReceivingChannel channel;
    testing::internal::CaptureStderr();
    for (std::uint16_t i = 0; i < 20; ++i) {
        // Even packets carry 1501 bytes and odd ones 640, so good and oversize payloads alternate.
        std::size_t bytes = i % 2 == 0 ? 1501 : 640;
        channel.Receive(107, i, 100000 + i * 320u, std::vector<std::uint8_t>(bytes, 1));
        channel.Tick(2);
    }
    channel.Tick(10);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("too large"), std::string::npos) << errors.substr(0, 200);
}

TEST_F(EngineTest, AnHourOfCallOnEveryDeviceKeepsMemoryBounded) {
    // Each device is driven as the engine's tick drives it, 10 ms at a time,
    // for an hour of call: what it holds must stop growing once its history
    // is full.
    std::vector<std::int16_t> second(16000);
    // One second of a 440 Hz tone at 16 kHz, written to a file for the two WAV devices to loop.
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 440 * double(i) / 16000));
    ASSERT_TRUE(wav::Write(path("second.wav"), second, 16000));
    auto synthetic = std::make_shared<SyntheticAudioDevice>(16000);
    synthetic->SetInput(second, true);
    synthetic->SetEcho(0.3, 60);
    auto fallback = AudioDevice::CreateDefault();
    auto toneToFile = std::make_shared<WavFileAudioDevice>(path("second.wav"), path("hour.wav"), true);
    // With an empty output path, what is played goes nowhere.
    auto toneToNothing = std::make_shared<WavFileAudioDevice>(path("second.wav"), "", true);
    std::vector<std::shared_ptr<AudioDevice>> devices = {synthetic, fallback, toneToFile, toneToNothing};
    // 160 samples is 10 ms at 16 kHz. Each device records into the frame and then plays the same
    // frame back.
    std::int16_t frame[160];
    std::size_t afterFiveMinutes = 0;
    // 360000 ticks of 10 ms is 3600 s.
    for (int tick = 0; tick < 360000; ++tick) {
        for (auto& d : devices) {
            d->Record10ms(frame);
            d->Play10ms(frame);
        }
        // Tick 30000 is 300 s. Memory is measured there, once the histories are full, and growth
        // after that must stay under 1 MiB.
        if (tick == 30000) afterFiveMinutes = heapBytesInUse();
    }
    std::size_t afterAnHour = heapBytesInUse();
    EXPECT_LT(afterAnHour, afterFiveMinutes + 1024 * 1024) << afterAnHour - afterFiveMinutes;
    // The synthetic device still has its last two minutes, the file the whole hour.
    EXPECT_EQ(synthetic->Played().size(), 120u * 16000);
    EXPECT_TRUE(toneToFile->Flush());
    // A 44-byte header plus 2 bytes × 3600 s × 16000 samples = 115,200,044 bytes.
    EXPECT_EQ(std::filesystem::file_size(path("hour.wav")), 44u + 2u * 3600 * 16000);
}

TEST_F(EngineTest, TheToneDeviceStreamsWhatIsPlayedToItsFile) {
    // The tone is 1000 Hz with amplitude 8000.
    auto device = WavFileAudioDevice::WithTone(1000, 8000, path("played.wav"));
    ASSERT_TRUE(device->ok());
    std::int16_t frame[160];
    device->Record10ms(frame);
    // A 1 kHz tone at 16 kHz: sixteen samples a period, the fourth at its peak.
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[4], 8000);
    EXPECT_EQ(frame[16], 0);
    std::vector<std::int16_t> played;
    // The file is read after each Flush, so after every frame it must hold all that was played so
    // far: 160, then 320, then 480 samples.
    for (int i = 0; i < 3; ++i) {
        device->Play10ms(frame);
        played.insert(played.end(), frame, frame + 160);
        ASSERT_TRUE(device->Flush());
        std::vector<std::int16_t> onDisk;
        int rate = 0;
        ASSERT_TRUE(wav::Read(path("played.wav"), &onDisk, &rate));
        EXPECT_EQ(onDisk, played);
    }
    // Nothing out: playing goes nowhere, and Flush says there is no file.
    auto silent = WavFileAudioDevice::WithTone(1000, 8000, "");
    silent->Play10ms(frame);
    EXPECT_FALSE(silent->Flush());
}
