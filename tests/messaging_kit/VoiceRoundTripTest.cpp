// A voice message as the chat screen makes and plays it: the recorder hears
// a tone, its file becomes a voice content whose body carries AMR-NB, the
// receiving side decodes the body into a WAV file, and the player plays it
// for as long as the recording lasted. The decoded sound keeps the tone's
// length, loudness and pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "messaging/lib/TKVoiceMessage.h"
#include "platform/AppHome.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/AudioRecorder.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class VoiceRoundTripTest : public testsupport::ScreenTest {
protected:
    std::string record(double seconds) {
        auto recorder = AudioRecorder::withURL(AppHome::tmp() + "/tempAC.caf", {}, nullptr);
        EXPECT_TRUE(recorder && recorder->record());
        advance(seconds);
        recorder->stop();
        std::ifstream in(recorder->url(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The samples after a WAV file's 48-byte header.
    static std::vector<double> wavSamples(const std::string& wav) {
        std::vector<double> s;
        for (std::size_t i = 48; i + 1 < wav.size(); i += 2)
            s.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) | (wav[i + 1] << 8)) / 32768.0);
        return s;
    }
    static double rms(const std::vector<double>& s, std::size_t from) {
        double acc = 0;
        for (std::size_t i = from; i < s.size(); ++i) acc += s[i] * s[i];
        return std::sqrt(acc / static_cast<double>(s.size() - from));
    }
    static int signChanges(const std::vector<double>& s, std::size_t from) {
        int n = 0;
        for (std::size_t i = from + 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    }
};

TEST_F(VoiceRoundTripTest, ARecordedToneSurvivesAmrAndPlaysForItsLength) {
    struct Ends : AudioPlayerDelegate {
        int finished = 0;
        void audioPlayerDidFinishPlaying(AudioPlayer&, bool) override { ++finished; }
    };
    AudioInput::useTone(440, 0.3);
    auto caf = record(2.0);

    auto sent = TKVoiceMessage::messageWithAudio(caf, 2);
    auto body = sent->encode();
    ASSERT_TRUE(body);
    TKVoiceMessage received;
    received.decodeWithData(body);
    EXPECT_EQ(received.duration, 2);
    ASSERT_TRUE(received.wavAudioData);
    const std::string& wav = *received.wavAudioData;

    // 100 frames of 20 ms: the same length as recorded.
    auto samples = wavSamples(wav);
    EXPECT_EQ(samples.size(), 16000u);
    // After the codec's first frames settle: the tone's loudness (0.3 / sqrt 2)
    // within 1.5 dB, and its pitch (880 sign changes a second) within 2 %.
    const std::size_t settle = 800;
    EXPECT_NEAR(20 * std::log10(rms(samples, settle) / (0.3 / std::sqrt(2.0))), 0, 1.5);
    double changesPerSecond = signChanges(samples, settle) / ((samples.size() - settle) / 8000.0);
    EXPECT_NEAR(changesPerSecond, 880, 880 * 0.02);

    bool error = true;
    auto ends = std::make_shared<Ends>();
    auto player = AudioPlayer::withData(wav, &error);
    ASSERT_FALSE(error);
    EXPECT_DOUBLE_EQ(player->duration(), 2.0);
    player->delegate = ends;
    ASSERT_TRUE(player->play());
    advance(1.0);
    EXPECT_NEAR(player->currentTime(), 1.0, 1e-6);
    advance(1.0);
    EXPECT_EQ(ends->finished, 1);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VoiceRoundTripTest, SilenceStaysQuietAndAnEmptyRecordingDoesNotPlay) {
    auto silent = TKVoiceMessage::messageWithAudio(record(1.0), 1);
    TKVoiceMessage quiet;
    quiet.decodeWithData(silent->encode());
    ASSERT_TRUE(quiet.wavAudioData);
    auto samples = wavSamples(*quiet.wavAudioData);
    EXPECT_EQ(samples.size(), 8000u);
    EXPECT_LT(rms(samples, 0), 0.001);

    // Stopped at once: a file with no samples carries no sound the player
    // would take.
    auto none = TKVoiceMessage::messageWithAudio(record(0), 0);
    TKVoiceMessage nothing;
    nothing.decodeWithData(none->encode());
    bool error = false;
    AudioPlayer::withData(nothing.wavAudioData.value_or(""), &error);
    EXPECT_TRUE(error);
}

}  // namespace
