// Hold-to-talk: the overlay records what the microphone hears while the
// finger is down, counts down the last ten seconds, stops by itself past
// 60 s, and hands over a complete recording that becomes an AMR-NB voice
// message and plays back for its length.
#include <gtest/gtest.h>

#include <filesystem>

#include "messaging/kit/TKAudioRecord.h"
#include "messaging/kit/TKVoiceCaptureControl.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/AppHome.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/AudioRecorder.h"
#include "platform/ui/Inspector.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// Delegate that records the automatic stop; duration starts at -1 so a call that never happened
// can be told apart from one reporting zero.
struct AutoStops : VoiceCaptureControlDelegate {
    int calls = 0;
    std::optional<std::string> data;
    std::int32_t duration = -1;
    void autoStopRecord(const std::optional<std::string>& bytes, std::int32_t seconds) override {
        ++calls;
        data = bytes;
        duration = seconds;
    }
};

class VoiceCaptureTest : public testsupport::ScreenTest {
protected:
    // Each test gets a fresh window holding a reset control with the recording delegate, so
    // ui.sees can find the control's labels.
    void SetUp() override {
        ScreenTest::SetUp();
        window = makeWindow();
        control = std::make_shared<TKVoiceCaptureControl>(Rect(0, 20, 320, 548));
        control->resetVoiceCaptureControl();
        control->delegate = stops;
        window->addSubview(control);
    }
    void TearDown() override {
        // Restores the microphone input so a tone chosen by one test does not carry over to the
        // next.
        AudioInput::reset();
        ScreenTest::TearDown();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TKVoiceCaptureControl> control;
    std::shared_ptr<AutoStops> stops = std::make_shared<AutoStops>();
};

std::size_t cafDataBytes(const std::string& caf) {
    auto at = caf.find("data");
    EXPECT_NE(at, std::string::npos);
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size = size << 8 | static_cast<unsigned char>(caf[at + 4 + i]);
    return static_cast<std::size_t>(size - 4);  // the chunk counts its edit count
}

TEST_F(VoiceCaptureTest, ARecordingIsCompleteWhenReadAndBecomesAVoiceMessageThatPlaysForItsLength) {
    AudioInput::useTone(440, 0.5);
    control->startRecord();
    // 3.2 s: the recorder writes half-second blocks while it runs, so a file
    // read before it stopped would lack the last 0.2 s and its final size.
    advance(3.2);
    auto caf = control->stopRecord();
    ASSERT_TRUE(caf);
    // The 3.2 s recording reports 3 whole seconds.
    EXPECT_EQ(control->myRecorder->audioLength, 3);
    EXPECT_EQ(cafDataBytes(*caf), 3.2 * 8000 * 2);
    // The 16 header bytes are the 4-byte tag, the 8-byte size and the 4-byte edit count, so every
    // remaining byte is a sample.
    EXPECT_EQ(caf->size() - caf->find("data") - 16, 3.2 * 8000 * 2) << "the samples after the data chunk's header";

    auto voice = TKVoiceMessage::messageWithAudio(*caf, control->myRecorder->audioLength);
    auto decoded = std::make_shared<TKVoiceMessage>();
    // Encoding and decoding round-trips through the message body, which must yield non-empty WAV
    // audio.
    decoded->decodeWithData(voice->encode());
    ASSERT_TRUE(decoded->wavAudioData && !decoded->wavAudioData->empty());
    const std::string wav = *decoded->wavAudioData;
    EXPECT_NEAR(wavDuration(wav), 3.2, 0.02);

    struct Statuses : TKAudioRecordDelegate {
        std::vector<int> seen;
        void RecordStatus(int status) override { seen.push_back(status); }
    };
    auto statuses = std::make_shared<Statuses>();
    TKAudioRecord player;
    player.delegate = statuses;
    player.play(wav);
    ASSERT_TRUE(player.avPlayer && player.avPlayer->isPlaying());
    // Playback has not ended at 3.0 s; by 3.3 s it has reported status 1 once and released its
    // player.
    advance(3.0);
    EXPECT_TRUE(statuses->seen.empty());
    advance(0.3);
    EXPECT_EQ(statuses->seen, std::vector<int>{1});
    EXPECT_FALSE(player.avPlayer);
    EXPECT_EQ(TKAudioRecord::getAudioDuration(wav), 3);

    // A second play() while playing stops instead of starting again.
    player.play(wav);
    player.play(wav);
    EXPECT_FALSE(player.avPlayer);
    EXPECT_EQ(statuses->seen, (std::vector<int>{1, 1}));
}

TEST_F(VoiceCaptureTest, AShortHoldIsTooShortAndACancelDeletesTheFile) {
    control->startRecord();
    // A 0.4 s hold still returns a file but reports a length of 0.
    advance(0.4);
    ASSERT_TRUE(control->stopRecord());
    EXPECT_EQ(control->myRecorder->audioLength, 0) << "the chat screen then says 说话时间太短";

    control->resetVoiceCaptureControl();
    control->startRecord();
    advance(2);
    auto file = control->myRecorder->recordedTmpFile;
    EXPECT_TRUE(std::filesystem::exists(file));
    // Cancelling deletes the temporary file the recorder was writing.
    control->cancelRecord();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(control->stopRecord()) << "nothing left to stop";
    EXPECT_EQ(control->myRecorder->audioLength, 0);
}

TEST_F(VoiceCaptureTest, TheLastTenSecondsCountDownAndPast60SecondsItStopsByItselfOnce) {
    control->startRecord();
    // Up to 49.9 s the countdown stays hidden; at 50 s it appears showing 60 minus the elapsed
    // seconds, which is 10 here.
    advance(49.9);
    EXPECT_TRUE(control->escapeTimeLabel->hidden);
    advance(0.1);
    EXPECT_FALSE(control->escapeTimeLabel->hidden);
    EXPECT_EQ(control->escapeTimeLabel->text, "10");
    advance(5);
    EXPECT_EQ(control->escapeTimeLabel->text, "5");
    EXPECT_EQ(stops->calls, 0);

    // At 60 s the control stops by itself and reports once to its delegate with 60 seconds and the
    // bytes. At 16000 sample bytes a second, those bytes hold about 60 s of sound.
    advance(5.0);
    EXPECT_EQ(stops->calls, 1);
    EXPECT_EQ(stops->duration, 60);
    ASSERT_TRUE(stops->data);
    EXPECT_NEAR(cafDataBytes(*stops->data) / 16000.0, 60, 0.05);
    EXPECT_TRUE(control->isCalled);
    advance(10);
    EXPECT_EQ(stops->calls, 1) << "no tick after the automatic stop";
}

TEST_F(VoiceCaptureTest, TheMicrophonePictureFollowsTheLevel) {
    struct Case {
        double level;
        std::optional<std::string> image;
    };
    // Cases at and around each threshold: 0.099 still gives picture 0, 0.1 gives picture 1, and
    // 1.0 gives the top picture. A level above 1.0 has no picture.
    for (auto [level, image] : std::vector<Case>{{0.0, "voice_volume0"},
                                                 {0.099, "voice_volume0"},
                                                 {0.1, "voice_volume1"},
                                                 {0.25, "voice_volume2"},
                                                 {0.4, "voice_volume3"},
                                                 {0.65, "voice_volume4"},
                                                 {1.0, "voice_volume4"},
                                                 {1.2, std::nullopt}})
        EXPECT_EQ(TKVoiceCaptureControl::volumeImageName(level), image) << level;

    control->startRecord();
    advance(0.5);
    EXPECT_EQ(control->volumeImage(), "voice_volume0") << "silence";
    // Switching to a full-scale tone partway through recording moves the picture to the top level
    // within half a second.
    AudioInput::useTone(440, 1.0);
    advance(0.5);
    EXPECT_EQ(control->volumeImage(), "voice_volume4") << "a loud tone";
    control->stopRecord();
}

TEST_F(VoiceCaptureTest, WhileRecordingTheMicrophoneCanBeAnsweredAsTheTerminalDoes) {
    control->startRecord();
    auto screen = Inspector(window.get()).describeScreen();
    bool listed = false;
    // The inspector must list the recording control as something the terminal can answer while it
    // records.
    for (auto& item : screen.items) listed = listed || (item.answerable == control.get());
    EXPECT_TRUE(listed) << screen.render();

    // A non-empty answer is a refusal, given for an unreadable file and for a 9000 Hz tone; an
    // accepted command answers empty and takes effect at once.
    EXPECT_NE(control->answer("/no/such/file.wav"), "");
    EXPECT_NE(control->answer("tone 9000"), "");
    EXPECT_EQ(control->answer("tone 300"), "");
    advance(0.5);
    EXPECT_EQ(control->volumeImage(), "voice_volume2") << "a tone at half of full scale";
    EXPECT_EQ(control->answer("silence"), "");
    advance(0.5);
    EXPECT_EQ(control->volumeImage(), "voice_volume0");
    control->stopRecord();
}

TEST_F(VoiceCaptureTest, TheCancelPanelAndTheOneControlOfTheProcess) {
    // Every call returns the same control.
    EXPECT_EQ(TKVoiceCaptureControl::shareInstance(), TKVoiceCaptureControl::shareInstance());
    EXPECT_TRUE(ui.sees("手指上滑，取消发送"));
    EXPECT_FALSE(ui.sees("松开手指，取消发送"));
    // Showing the cancel panel reveals its release-to-cancel hint; a reset hides it again.
    control->recordCancelView->hidden = false;
    EXPECT_TRUE(ui.sees("松开手指，取消发送"));
    control->resetVoiceCaptureControl();
    EXPECT_FALSE(ui.sees("松开手指，取消发送"));
}

}  // namespace
