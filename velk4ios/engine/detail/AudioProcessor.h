// The engine's use of webrtc-audio-processing (0.3): one processor for the
// capture path (high-pass filter, noise suppression, gain control, echo
// cancellation against the played audio) and, per channel, one for the
// received audio (noise suppression and gain control). The library takes
// only 10 ms frames; every call's result is checked and a refused frame
// passes unprocessed (counted in errors()).
//
// Thread contract: used under the voice engine's lock.
#pragma once

#include <cstdint>
#include <memory>

#include "velk4ios/engine/VoiceEngine.h"

namespace webrtc {
class AudioProcessing;
}

class AudioProcessor {
public:
    AudioProcessor();
    ~AudioProcessor();
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    bool ok() const { return apm_ != nullptr; }
    int SetNs(bool enable, NsModes mode);
    int SetAgc(bool enable, AgcModes mode);
    int SetAgcConfig(const AgcConfig& config);
    int SetEc(bool enable);
    int SetHighPass(bool enable);
    bool nsEnabled() const { return ns_; }
    bool agcEnabled() const { return agc_; }
    bool ecEnabled() const { return ec_; }
    bool highPassEnabled() const { return highPass_; }
    bool anyEnabled() const { return ns_ || agc_ || ec_ || highPass_; }

    // Processes 10 ms (160 samples at 16 kHz) in place.
    void ProcessCapture(std::int16_t* samples, int delayMs);
    // Tells the echo canceller what was played (160 samples at 16 kHz).
    void AnalyzeRender(const std::int16_t* samples);
    int errors() const { return errors_; }

private:
    webrtc::AudioProcessing* apm_ = nullptr;
    bool ns_ = false, agc_ = false, ec_ = false, highPass_ = false;
    AgcModes agcMode_ = kAgcAdaptiveDigital;
    int analogLevel_ = 128;
    int errors_ = 0;
};
