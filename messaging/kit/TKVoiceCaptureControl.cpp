/*
 * Shows the hold-to-talk recording overlay and drives its recording through a TKAudioRecord.
 * startRecord() starts a repeating timer that runs scheduleOperarion() every kTick seconds. Each
 * tick adds kTick to the elapsed count, updates the countdown label, swaps the microphone picture
 * when the input level moves into a new band, and stops the recording itself once more than
 * kLongest seconds have passed. resetVoiceCaptureControl() must run before each recording: it puts
 * every view, the counter, isCalled and a fresh recorder back to their starting state. answer()
 * chooses what the audio input hears (a tone, silence or a file), so a recording can be made
 * without a microphone.
 */
#include "messaging/kit/TKVoiceCaptureControl.h"

#include <cstdlib>

#include "messaging/kit/TKKitUtility.h"
#include "platform/Screen.h"

using namespace platform;

namespace {

// Builds the clear, white, centred 13.5-point label that both the hint line and the cancel panel's
// line use.
std::shared_ptr<Label> captureLabel(Rect frame, const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    label->backgroundColor = Color::clear();
    label->textColor = Color::whiteColor();
    label->textAlignment = TextAlignment::Center;
    label->font = Font::system(13.5);
    label->text = text;
    return label;
}

}  // namespace

std::shared_ptr<TKVoiceCaptureControl> TKVoiceCaptureControl::shareInstance() {
    // The lambda runs once, so every caller gets the same control. It sits 20 points down and is
    // as wide and as tall as the application frame.
    static const auto control = [] {
        Rect app = Screen::applicationFrame();
        return std::make_shared<TKVoiceCaptureControl>(Rect(0, 20, app.width(), app.height()));
    }();
    return control;
}

TKVoiceCaptureControl::TKVoiceCaptureControl(Rect frame) : View(frame) {
    backgroundColor = Color::clear();
    contentView = std::make_shared<View>(Rect(0, 0, 160, 160));
    // The 160 x 160 panel is centred in the control's bounds. Every child view below is laid out
    // inside the panel.
    contentView->setCenter(Point(bounds().width() / 2, bounds().height() / 2));
    contentView->backgroundColor = Color::white(0, 0.7);
    contentView->cornerRadius = 4;
    contentView->clipsToBounds = true;
    addSubview(contentView);

    microPhoneView = std::make_shared<ImageView>(Rect(50, 10, 60, 60));
    microPhoneView->image = TKKitUtility::imageNamed(volumeImage_);
    contentView->addSubview(microPhoneView);

    escapeTimeLabel = std::make_shared<Label>(Rect(0, 75, 160, 30));
    escapeTimeLabel->backgroundColor = Color::clear();
    escapeTimeLabel->textColor = Color::whiteColor();
    escapeTimeLabel->textAlignment = TextAlignment::Center;
    escapeTimeLabel->hidden = true;
    contentView->addSubview(escapeTimeLabel);

    TextLabel = captureLabel(Rect(5, 110, 150, 30), "手指上滑，取消发送");
    contentView->addSubview(TextLabel);

    // The cancel panel is added to the panel last, so it draws above the microphone, the countdown
    // and the hint while it is shown.
    createCancelView();
    myRecorder = std::make_shared<TKAudioRecord>();
}

TKVoiceCaptureControl::~TKVoiceCaptureControl() {
    if (timer_) timer_->invalidate();
}

void TKVoiceCaptureControl::createCancelView() {
    recordCancelView = std::make_shared<View>(contentView->bounds());
    recordCancelView->backgroundColor = Color::black();
    auto picture = std::make_shared<ImageView>(Rect(50, 10, 60, 60));
    picture->image = TKKitUtility::imageNamed("voice_record_cancel");
    recordCancelView->addSubview(picture);
    auto label = captureLabel(Rect(5, 110, 150, 30), "松开手指，取消发送");
    label->backgroundColor = Color::red();
    label->cornerRadius = 4;
    label->clipsToBounds = true;
    recordCancelView->addSubview(label);
    recordCancelView->hidden = true;
    contentView->addSubview(recordCancelView);
}

void TKVoiceCaptureControl::resetVoiceCaptureControl() {
    recordCancelView->hidden = true;
    TextLabel->text = "手指上滑，取消发送";
    volumeImage_ = "voice_volume0";
    microPhoneView->image = TKKitUtility::imageNamed(volumeImage_);
    // setEscapeTime(60) leaves the countdown reading "0", but the next line hides it again. The
    // label only shows again once a tick passes 50 s.
    setEscapeTime(60);
    escapeTimeLabel->hidden = true;
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    if (myRecorder) myRecorder->cancelRecord();
    // Any earlier recording is cancelled before it is replaced, so a half-made recording is
    // dropped rather than kept.
    myRecorder = std::make_shared<TKAudioRecord>();
    secs_ = 0;
    isCalled = false;
}

void TKVoiceCaptureControl::startRecord() {
    if (timer_) timer_->invalidate();
    // The timer captures a weak pointer, so it never keeps the control alive. shared_from_this()
    // needs the control to be owned by a shared_ptr, as shareInstance() makes it.
    std::weak_ptr<TKVoiceCaptureControl> weak = std::static_pointer_cast<TKVoiceCaptureControl>(shared_from_this());
    timer_ = Timer::scheduled(kTick, true, [weak](Timer&) {
        if (auto me = weak.lock()) me->scheduleOperarion();
    });
    myRecorder->startRecord();
    // fire() runs the first tick at once, so the count already reads 0.02 when recording begins.
    timer_->fire();
}

std::optional<std::string> TKVoiceCaptureControl::stopRecord() {
    // The timer is stopped before the recorder, so no tick can read meters or stop a recorder that
    // has already finished.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    return myRecorder->stopRecord();
}

void TKVoiceCaptureControl::cancelRecord() {
    myRecorder->cancelRecord();
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void TKVoiceCaptureControl::setEscapeTime(std::int32_t seconds) {
    // Below 50 s nothing is shown. At 53 s the label reads 60 - 53 = 7.
    if (seconds < 50) {
        escapeTimeLabel->hidden = true;
        return;
    }
    escapeTimeLabel->text = std::to_string(60 - seconds);
    escapeTimeLabel->hidden = false;
}

// The bands are half-open. For example, 0.3 gives "voice_volume2" and exactly 0.65 gives
// "voice_volume4". A level above 1.0 returns nothing, so the caller keeps the current picture.
std::optional<std::string> TKVoiceCaptureControl::volumeImageName(double level) {
    if (level < 0.1) return "voice_volume0";
    if (level < 0.25) return "voice_volume1";
    if (level < 0.4) return "voice_volume2";
    if (level < 0.65) return "voice_volume3";
    if (level <= 1.0) return "voice_volume4";
    return std::nullopt;
}

void TKVoiceCaptureControl::scheduleOperarion() {
    secs_ += static_cast<float>(kTick);
    setEscapeTime(static_cast<std::int32_t>(secs_));
    // The picture is only reloaded when the band changes. At 50 ticks per second most ticks
    // therefore leave the image view untouched.
    if (auto name = volumeImageName(myRecorder->updateMeters()); name && *name != volumeImage_) {
        volumeImage_ = *name;
        microPhoneView->image = TKKitUtility::imageNamed(volumeImage_);
    }
    // secs_ is a float that grows by 0.02 per tick, so this test passes on the first tick after
    // the sum exceeds 60. The delegate is always given the fixed duration 60, not the exact sum.
    // stopRecord() clears the timer, so this branch runs once per recording.
    if (secs_ > kLongest) {
        auto data = stopRecord();
        if (delegate) delegate->autoStopRecord(data, static_cast<std::int32_t>(kLongest));
        isCalled = true;
    }
}

std::string TKVoiceCaptureControl::question() const {
    return "microphone: \"tone\", \"tone <Hz>\", \"silence\" or a WAV file";
}

std::string TKVoiceCaptureControl::answer(const std::string& text) {
    if (text == "silence") {
        AudioInput::useSilence();
        return "";
    }
    // A plain "tone" is 440 Hz. "tone 880" reads 880 from the text after the five-character
    // prefix. Text that is not a number reads as 0 and is rejected, as is any frequency at or
    // above half the sample rate.
    if (text == "tone" || text.starts_with("tone ")) {
        double frequency = text == "tone" ? 440 : std::atof(text.c_str() + 5);
        if (frequency <= 0 || frequency >= AudioInput::kSampleRate / 2) return "no such tone: " + text;
        AudioInput::useTone(frequency, 0.5);
        return "";
    }
    // An empty reply means the input was accepted. Anything that is neither "silence" nor a tone
    // is treated as a file path.
    if (!AudioInput::useFile(text)) return "not a 16-bit WAV or PCM file: " + text;
    return "";
}
