// The hold-to-talk overlay: a 160 x 160 dark panel in the middle of the
// screen with a microphone whose picture follows the input level, the
// countdown of the last ten seconds and the hint that sliding the finger up
// cancels; the cancel panel covers it while the finger is outside the
// button. It records with a TKAudioRecord, counts time in 0.02 s ticks and,
// on the first tick past 60 s, stops the recording itself and hands the
// bytes to its delegate with a duration of 60 (isCalled is then set, so the
// later release sends nothing more).
//
// The calling order (the chat screen's): shareInstance(),
// resetVoiceCaptureControl(), set delegate, startRecord(), add to the key
// window; on release stopRecord() (or cancelRecord()) and remove it.
//
// While it records it is answerable (platform::Answerable): what the
// microphone hears can be given as "tone", "tone <Hz>", "silence" or the path
// of a WAV file, so the terminal front end can record a voice message.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "messaging/kit/TKAudioRecord.h"
#include "platform/Timer.h"
#include "platform/ui/Answerable.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class VoiceCaptureControlDelegate {
public:
    virtual ~VoiceCaptureControlDelegate() = default;
    // The recording stopped by itself: its bytes (a CAF file) and seconds.
    virtual void autoStopRecord(const std::optional<std::string>& data, std::int32_t duration) = 0;
};

class TKVoiceCaptureControl : public platform::View, public platform::Answerable {
public:
    static constexpr double kTick = 0.02;
    static constexpr double kLongest = 60;

    // The one control, made on first use over the application frame (y 20).
    static std::shared_ptr<TKVoiceCaptureControl> shareInstance();
    explicit TKVoiceCaptureControl(platform::Rect frame);
    ~TKVoiceCaptureControl() override;

    // Held until the next caller sets another.
    std::shared_ptr<VoiceCaptureControlDelegate> delegate;
    std::shared_ptr<platform::View> contentView;
    std::shared_ptr<platform::ImageView> microPhoneView;
    std::shared_ptr<platform::Label> escapeTimeLabel;
    std::shared_ptr<platform::Label> TextLabel;
    std::shared_ptr<TKAudioRecord> myRecorder;
    bool isCalled = false;
    std::shared_ptr<platform::View> recordCancelView;

    void resetVoiceCaptureControl();
    void startRecord();
    // The recorded bytes; the timer stops.
    std::optional<std::string> stopRecord();
    void cancelRecord();
    // Seconds elapsed: the countdown (60 - s) shows from 50 s on.
    void setEscapeTime(std::int32_t seconds);
    void scheduleOperarion();
    void createCancelView();
    void setVoiceVolume() {}
    // Seconds counted so far (ticks × 0.02).
    float secs() const { return secs_; }
    // The level picture's name for `level` (nothing above 1.0: unchanged).
    static std::optional<std::string> volumeImageName(double level);
    // The picture shown now ("voice_volume0" … "voice_volume4").
    const std::string& volumeImage() const { return volumeImage_; }

    std::string question() const override;
    std::string answer(const std::string& text) override;

private:
    std::shared_ptr<platform::Timer> timer_;
    float secs_ = 0;
    std::string volumeImage_ = "voice_volume0";
};
