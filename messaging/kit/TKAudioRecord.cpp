/*
 * Records hold-to-talk audio into one temporary file and plays audio data back, reporting to a
 * weakly held delegate. The constructor puts the shared audio session into recording and fixes the
 * file path. startRecord makes a new recorder on each call; stopRecord reads the length before
 * stopping and the bytes after; cancelRecord deletes the file. Playback goes through a PlayerRelay
 * that turns the player's finish and decode-error call-backs into sendStatus(1) and sendStatus(2).
 * sendStatus tells the delegate first and then, for any non-zero status, drops the player so the
 * next play() starts fresh.
 */
#include "messaging/kit/TKAudioRecord.h"

#include <cmath>

#include "platform/AppHome.h"
#include "platform/services/SystemSound.h"

using namespace platform;

// Holds its owner as a raw pointer; the owner keeps the relay alive in relay_.
class TKAudioRecord::PlayerRelay : public AudioPlayerDelegate {
public:
    explicit PlayerRelay(TKAudioRecord* owner) : owner_(owner) {}
    void audioPlayerDidFinishPlaying(AudioPlayer&, bool) override { owner_->sendStatus(1); }
    void audioPlayerDecodeErrorDidOccur(AudioPlayer&) override { owner_->sendStatus(2); }

private:
    TKAudioRecord* owner_;
};

// One relay is made here and given to every player that play() creates.
TKAudioRecord::TKAudioRecord() : relay_(std::make_shared<PlayerRelay>(this)) {
    AudioSession::shared().setCategory(AudioSession::kCategoryRecord);
    AudioSession::shared().setActive(true);
    recordedTmpFile = AppHome::tmp() + "/tempAC.caf";
}

TKAudioRecord::~TKAudioRecord() {
    if (avPlayer) avPlayer->stop();
    if (recorder && recorder->isRecording()) recorder->stop();
}

void TKAudioRecord::startRecord() {
    bool error = false;
    recorder = AudioRecorder::withURL(recordedTmpFile, recordSetting, &error);
    // A failed creation leaves recorder empty, so stopRecord and cancelRecord return early and
    // nothing is handed back.
    if (!recorder || error) {
        recorder.reset();
        return;
    }
    recorder->meteringEnabled = true;
    recorder->prepareToRecord();
    // A recorder that will not start is dropped as well.
    if (!recorder->record()) recorder.reset();
}

std::optional<std::string> TKAudioRecord::stopRecord() {
    if (!recorder) return std::nullopt;
    // The length is read while recording; the file only once the recorder
    // has written its last samples and the data chunk's size.
    audioLength = static_cast<std::int32_t>(recorder->currentTime() + 0.5);
    recorder->stop();
    auto bytes = fs_util::readFile(recorder->url());
    recorder.reset();
    return bytes;
}

void TKAudioRecord::cancelRecord() {
    if (!recorder) return;
    recorder->stop();
    recorder->deleteRecording();
    recorder.reset();
}

double TKAudioRecord::updateMeters() {
    double power = 0;
    if (recorder) {
        recorder->updateMeters();
        power = recorder->averagePowerForChannel(0);
    }
    // Treats the reading as decibels and turns it into an amplitude ratio: 0 dB gives 1.0, -20 dB
    // gives 0.1 and -40 dB gives 0.01.
    return std::pow(10.0, 0.05 * power);
}

void TKAudioRecord::play(const std::string& data) {
    // A second call acts as a toggle and stops the current playback instead of restarting it.
    if (avPlayer) {
        stopPlay();
        return;
    }
    bool error = false;
    auto player = AudioPlayer::withData(data, &error);
    // An unreadable buffer fails quietly: no player is kept and no status is sent.
    if (!player || error) return;
    avPlayer = player;
    avPlayer->delegate = relay_;
    avPlayer->volume = 1.0;
    avPlayer->prepareToPlay();
    avPlayer->play();
}

void TKAudioRecord::stopPlay() {
    if (!avPlayer) return;
    avPlayer->stop();
    avPlayer.reset();
    // A manual stop reports 1, the same as a natural end; sendStatus then finds avPlayer already
    // empty.
    sendStatus(1);
}

void TKAudioRecord::sendStatus(int status) {
    if (auto listener = delegate.lock()) listener->RecordStatus(status);
    // The delegate is told before the player is dropped. Status 0 only notifies.
    if (status != 0 && avPlayer) {
        avPlayer->stop();
        avPlayer.reset();
    }
}

std::int32_t TKAudioRecord::getAudioDuration(const std::string& data) {
    bool error = false;
    auto player = AudioPlayer::withData(data, &error);
    if (!player || error) return 0;
    // Rounded the same way as audioLength.
    return static_cast<std::int32_t>(player->duration() + 0.5);
}
