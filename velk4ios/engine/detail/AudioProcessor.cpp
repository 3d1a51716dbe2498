/*
 * Wraps one webrtc::AudioProcessing set up for mono frames of kSamplesPer10ms samples at
 * kEngineRate. The Set calls switch the noise suppressor, gain control, echo canceller and
 * high-pass filter, and record each switch in a member flag. ProcessCapture then runs the enabled
 * steps on a captured frame in place, and AnalyzeRender gives the canceller the played frames it
 * compares against. When setup fails, the setters return -1 and the process calls do nothing.
 * Failures while running are counted in errors_ and, for the two stream calls, traced.
 */
#include "velk4ios/engine/detail/AudioProcessor.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <cstring>

#include "velk4ios/Trace.h"
#include "velk4ios/engine/AudioCodecs.h"

namespace {

// Copies exactly kSamplesPer10ms samples, so the caller's buffer must hold one full 10 ms frame.
// The rate and channel count match those given to Initialize.
void fillFrame(webrtc::AudioFrame& frame, const std::int16_t* samples) {
    frame.sample_rate_hz_ = kEngineRate;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = kSamplesPer10ms;
    std::memcpy(frame.data_, samples, kSamplesPer10ms * sizeof(std::int16_t));
}

// kNsConference shares kHigh with kNsHighSuppression. kNsDefault, kNsModerateSuppression and any
// other mode fall to kModerate.
webrtc::NoiseSuppression::Level nsLevel(NsModes mode) {
    switch (mode) {
        case kNsLowSuppression:
            return webrtc::NoiseSuppression::kLow;
        case kNsHighSuppression:
        case kNsConference:
            return webrtc::NoiseSuppression::kHigh;
        case kNsVeryHighSuppression:
            return webrtc::NoiseSuppression::kVeryHigh;
        default:
            return webrtc::NoiseSuppression::kModerate;
    }
}

// kAgcDefault and kAgcAdaptiveDigital both give adaptive digital. SetAgc never passes
// kAgcUnchanged here.
webrtc::GainControl::Mode agcMode(AgcModes mode) {
    switch (mode) {
        case kAgcAdaptiveAnalog:
            return webrtc::GainControl::kAdaptiveAnalog;
        case kAgcFixedDigital:
            return webrtc::GainControl::kFixedDigital;
        default:
            return webrtc::GainControl::kAdaptiveDigital;
    }
}

}  // namespace

namespace {

// The echo canceller estimates the echo's delay itself and uses its longer
// filter: a device's delay is not known here, and with a wrong stream
// delay the canceller removes little.
webrtc::AudioProcessing* createProcessing() {
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    // May return null; the constructor keeps that null, and every method then checks apm_.
    return webrtc::AudioProcessing::Create(config);
}

}  // namespace

AudioProcessor::AudioProcessor() : apm_(createProcessing()) {
    // All three streams are kEngineRate mono. If Initialize fails, the instance is freed and apm_
    // is left null, so the object still constructs but does nothing.
    if (apm_ && apm_->Initialize(kEngineRate, kEngineRate, kEngineRate, webrtc::AudioProcessing::kMono,
                                 webrtc::AudioProcessing::kMono, webrtc::AudioProcessing::kMono) != 0) {
        delete apm_;
        apm_ = nullptr;
    }
}

AudioProcessor::~AudioProcessor() {
    delete apm_;
}

int AudioProcessor::SetNs(bool enable, NsModes mode) {
    if (!apm_) return -1;
    // The level is only set when enabling with a concrete mode, so disabling or kNsUnchanged keeps
    // the previous level. A failed level change returns before Enable, leaving ns_ as it was.
    if (enable && mode != kNsUnchanged && apm_->noise_suppression()->set_level(nsLevel(mode)) != 0) return -1;
    if (apm_->noise_suppression()->Enable(enable) != 0) return -1;
    ns_ = enable;
    return 0;
}

int AudioProcessor::SetAgc(bool enable, AgcModes mode) {
    if (!apm_) return -1;
    if (mode != kAgcUnchanged) {
        if (apm_->gain_control()->set_mode(agcMode(mode)) != 0) return -1;
        // Kept because ProcessCapture feeds and reads the analog level only in kAgcAdaptiveAnalog
        // mode.
        agcMode_ = mode;
    }
    if (apm_->gain_control()->Enable(enable) != 0) return -1;
    agc_ = enable;
    return 0;
}

int AudioProcessor::SetAgcConfig(const AgcConfig& config) {
    if (!apm_) return -1;
    auto* gc = apm_->gain_control();
    // The settings are applied in order with no rollback: if a later setter fails, the earlier
    // values stay set.
    if (gc->set_target_level_dbfs(config.targetLeveldBOv) != 0) return -1;
    if (gc->set_compression_gain_db(config.digitalCompressionGaindB) != 0) return -1;
    if (gc->enable_limiter(config.limiterEnable) != 0) return -1;
    return 0;
}

int AudioProcessor::SetEc(bool enable) {
    if (!apm_) return -1;
    // SetEc takes no mode, so enabling always sets kHighSuppression.
    if (enable && apm_->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression) != 0) {
        return -1;
    }
    if (apm_->echo_cancellation()->Enable(enable) != 0) return -1;
    ec_ = enable;
    return 0;
}

int AudioProcessor::SetHighPass(bool enable) {
    if (!apm_) return -1;
    if (apm_->high_pass_filter()->Enable(enable) != 0) return -1;
    highPass_ = enable;
    return 0;
}

void AudioProcessor::ProcessCapture(std::int16_t* samples, int delayMs) {
    // Samples are changed in place. With apm_ missing or nothing enabled, the frame passes through
    // untouched.
    if (!apm_ || !anyEnabled()) return;
    webrtc::AudioFrame frame;
    fillFrame(frame, samples);
    // delayMs matters only to the canceller. Failures of these setters are counted, but processing
    // goes on.
    if (ec_ && apm_->set_stream_delay_ms(delayMs) != 0) ++errors_;
    // In analog mode, the level read after the previous frame (analogLevel_) is handed in before
    // processing. The new level is read back afterwards, carrying it from frame to frame.
    if (agc_ && agcMode_ == kAgcAdaptiveAnalog && apm_->gain_control()->set_stream_analog_level(analogLevel_) != 0) {
        ++errors_;
    }
    int result = apm_->ProcessStream(&frame);
    // On failure the captured samples stay as they were, since the copy back below is skipped.
    if (result != 0) {
        ++errors_;
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "AudioProcessing::ProcessStream() fail(%d)", result);
        return;
    }
    if (agc_ && agcMode_ == kAgcAdaptiveAnalog) analogLevel_ = apm_->gain_control()->stream_analog_level();
    std::memcpy(samples, frame.data_, kSamplesPer10ms * sizeof(std::int16_t));
}

void AudioProcessor::AnalyzeRender(const std::int16_t* samples) {
    // Played frames matter only to the echo canceller, so nothing is analysed while it is off. A
    // failure is counted and traced, with no other effect.
    if (!apm_ || !ec_) return;
    webrtc::AudioFrame frame;
    fillFrame(frame, samples);
    int result = apm_->AnalyzeReverseStream(&frame);
    if (result != 0) {
        ++errors_;
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "AudioProcessing::AnalyzeReverseStream() fail(%d)", result);
    }
}
