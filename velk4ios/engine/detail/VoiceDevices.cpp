// The voice engine's audio device side: the device and its resamplers, the
// capture processing (high-pass, noise suppression, gain control, echo
// cancellation) and each channel's receive processing, the speaker and
// microphone volumes, the microphone recording, and the tick's two device
// steps: capturing 10 ms and mixing the playing channels out to the device.
//
// Threads: the settings on the media session's callers; Capture and Playout
// on the tick's thread. Guards: the device, the resamplers, the processors
// and every setting with the engine's `mutex_`.
#include <algorithm>
#include <cstdio>

#include "velk4ios/engine/detail/VoiceEngineImpl.h"

namespace voiceengine {

// A null device falls back to the default device. The resamplers are rebuilt because the new
// device's rate can differ. This works before Init, since it does not need `capture_`.
void VoiceEngineImpl::SetAudioDevice(std::shared_ptr<AudioDevice> device) {
    platform::MutexLock lock(mutex_);
    device_ = device ? std::move(device) : AudioDevice::CreateDefault();
    MakeDeviceResamplers();
}

std::shared_ptr<AudioDevice> VoiceEngineImpl::GetAudioDevice() {
    platform::MutexLock lock(mutex_);
    return device_;
}

// The mode is stored before the processor answers, so GetNsStatus reports it even when this
// returns -1. kNsUnchanged keeps the stored mode but is still passed on to the processor.
int VoiceEngineImpl::SetNsStatus(bool enable, NsModes mode) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    if (mode != kNsUnchanged) nsMode_ = mode;
    return capture_->SetNs(enable, mode) == 0 ? 0 : Fail(kVoeInvalidArgument);
}

int VoiceEngineImpl::GetNsStatus(bool& enabled, NsModes& mode) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    enabled = capture_->nsEnabled();
    mode = nsMode_;
    return 0;
}

int VoiceEngineImpl::SetAgcStatus(bool enable, AgcModes mode) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    if (mode != kAgcUnchanged) agcMode_ = mode;
    return capture_->SetAgc(enable, mode) == 0 ? 0 : Fail(kVoeInvalidArgument);
}

int VoiceEngineImpl::GetAgcStatus(bool& enabled, AgcModes& mode) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    enabled = capture_->agcEnabled();
    mode = agcMode_;
    return 0;
}

// The config is stored only once the capture processor accepts it. GetAgcConfig needs no Init and
// returns the default-constructed config until then.
int VoiceEngineImpl::SetAgcConfig(AgcConfig config) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    if (capture_->SetAgcConfig(config) != 0) return Fail(kVoeInvalidArgument);
    agcConfig_ = config;
    return 0;
}

int VoiceEngineImpl::GetAgcConfig(AgcConfig& config) {
    platform::MutexLock lock(mutex_);
    config = agcConfig_;
    return 0;
}

// Only `enable` reaches the processor. The mode is only recorded here, for GetEcStatus to report.
int VoiceEngineImpl::SetEcStatus(bool enable, EcModes mode) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    if (mode != kEcUnchanged) ecMode_ = mode;
    return capture_->SetEc(enable) == 0 ? 0 : Fail(kVoeInvalidArgument);
}

int VoiceEngineImpl::GetEcStatus(bool& enabled, EcModes& mode) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    enabled = capture_->ecEnabled();
    mode = ecMode_;
    return 0;
}

// Both values are only recorded under the lock; nothing here passes them to the capture processor.
int VoiceEngineImpl::SetAecmMode(AecmModes mode, bool enableCNG) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    aecmMode_ = mode;
    aecmCng_ = enableCNG;
    return 0;
}

int VoiceEngineImpl::EnableHighPassFilter(bool enable) {
    platform::MutexLock lock(mutex_);
    if (!capture_) return Fail(kVoeNotInitialized);
    return capture_->SetHighPass(enable) == 0 ? 0 : Fail(kVoeInvalidArgument);
}

bool VoiceEngineImpl::IsHighPassFilterEnabled() {
    platform::MutexLock lock(mutex_);
    return capture_ && capture_->highPassEnabled();
}

// The channel's receive processor is created on first use and then kept. An unknown channel makes
// WithChannel return -1 with kVoeChannelNotValid.
int VoiceEngineImpl::SetRxNsStatus(int channel, bool enable, NsModes mode) {
    return WithChannel(channel, [&](Channel& c) {
        if (!c.rxProcessing) c.rxProcessing = std::make_unique<AudioProcessor>();
        return c.rxProcessing->SetNs(enable, mode) == 0 ? 0 : Fail(kVoeInvalidArgument);
    });
}

int VoiceEngineImpl::SetRxAgcStatus(int channel, bool enable, AgcModes mode) {
    return WithChannel(channel, [&](Channel& c) {
        if (!c.rxProcessing) c.rxProcessing = std::make_unique<AudioProcessor>();
        // Received audio has no analog gain to steer.
        return c.rxProcessing->SetAgc(enable, mode == kAgcAdaptiveAnalog ? kAgcAdaptiveDigital : mode) == 0
                   ? 0
                   : Fail(kVoeInvalidArgument);
    });
}

int VoiceEngineImpl::SetDelayOffsetMs(int offset) {
    platform::MutexLock lock(mutex_);
    delayOffsetMs_ = offset;
    return 0;
}

// The engine exposes one recording and one playout device, so DeviceName accepts index 0 only.
int VoiceEngineImpl::GetNumOfRecordingDevices(int& devices) {
    devices = 1;
    return 0;
}

int VoiceEngineImpl::GetNumOfPlayoutDevices(int& devices) {
    devices = 1;
    return 0;
}

int VoiceEngineImpl::GetRecordingDeviceName(int index, char name[128], char guid[128]) {
    return DeviceName(index, name, guid);
}

int VoiceEngineImpl::GetPlayoutDeviceName(int index, char name[128], char guid[128]) {
    return DeviceName(index, name, guid);
}

int VoiceEngineImpl::SetLoudspeakerStatus(bool enable) {
    platform::MutexLock lock(mutex_);
    loudspeaker_ = enable;
    return 0;
}

int VoiceEngineImpl::GetLoudspeakerStatus(bool& enabled) {
    platform::MutexLock lock(mutex_);
    enabled = loudspeaker_;
    return 0;
}

int VoiceEngineImpl::GetSystemCPULoad(int& loadPercent) {
    loadPercent = 0;
    return 0;
}

// The range is 0 to 255, where 255 is unity gain in Playout. The check fails before the lock is
// taken, which `lastError_` being atomic allows.
int VoiceEngineImpl::SetSpeakerVolume(unsigned int volume) {
    if (volume > 255) return Fail(kVoeInvalidArgument);
    platform::MutexLock lock(mutex_);
    speakerVolume_ = volume;
    return 0;
}

int VoiceEngineImpl::GetSpeakerVolume(unsigned int& volume) {
    platform::MutexLock lock(mutex_);
    volume = speakerVolume_;
    return 0;
}

// Same 0 to 255 scale as the speaker volume. Capture applies it to each frame before the capture
// processing.
int VoiceEngineImpl::SetMicVolume(unsigned int volume) {
    if (volume > 255) return Fail(kVoeInvalidArgument);
    platform::MutexLock lock(mutex_);
    micVolume_ = volume;
    return 0;
}

int VoiceEngineImpl::GetMicVolume(unsigned int& volume) {
    platform::MutexLock lock(mutex_);
    volume = micVolume_;
    return 0;
}

// Rejects a null path. Otherwise the recorder starts active at once, and from the next tick
// Capture adds each processed 10 ms frame to it.
int VoiceEngineImpl::StartRecordingMicrophone(const char* file, const CodecInst* compression, int maxSize) {
    if (!file) return Fail(kVoeInvalidArgument);
    platform::MutexLock lock(mutex_);
    micRecorder_ = FileRecorder{file, IsPcmu(compression), maxSize, {}, true};
    return 0;
}

int VoiceEngineImpl::StopRecordingMicrophone() {
    platform::MutexLock lock(mutex_);
    return micRecorder_.Stop();
}

// snprintf truncates each string to 127 characters plus the terminator. The guid is the device
// name with "-0" appended.
int VoiceEngineImpl::DeviceName(int index, char name[128], char guid[128]) {
    if (index != 0 || !name || !guid) return Fail(kVoeInvalidArgument);
    platform::MutexLock lock(mutex_);
    std::snprintf(name, 128, "%s", device_->Name().c_str());
    std::snprintf(guid, 128, "%s-0", device_->Name().c_str());
    return 0;
}

// With a 48 kHz device, `fromDevice_` converts 48000 to kEngineRate and `toDevice_` converts back.
// Callers must hold `mutex_`.
void VoiceEngineImpl::MakeDeviceResamplers() {
    int rate = device_->SampleRate();
    fromDevice_ = std::make_unique<Resampler>(rate, kEngineRate);
    toDevice_ = std::make_unique<Resampler>(kEngineRate, rate);
}

// rate / 100 samples is 10 ms at the device rate, for example 441 at 44.1 kHz. `deviceBuffer_` is
// shared with Playout, which is only safe because both run one after the other inside the locked
// tick.
void VoiceEngineImpl::Capture(std::int16_t* out) {
    int rate = device_->SampleRate();
    std::vector<std::int16_t>& raw = deviceBuffer_;
    raw.assign(static_cast<std::size_t>(rate / 100), 0);
    device_->Record10ms(raw.data());
    std::size_t n = fromDevice_->Process(raw.data(), raw.size(), out, kSamplesPer10ms);
    // A resampler starting up delivers a few samples short: hold the last.
    for (std::size_t i = n; i < static_cast<std::size_t>(kSamplesPer10ms); ++i) out[i] = i ? out[i - 1] : 0;
    // Integer scaling that truncates toward zero: sample 1000 at volume 128 gives 128000 / 255 =
    // 501. At 255 the loop is skipped.
    if (micVolume_ != 255) {
        for (int i = 0; i < kSamplesPer10ms; ++i)
            out[i] = static_cast<std::int16_t>(out[i] * static_cast<int>(micVolume_) / 255);
    }
    // Processing runs after the volume scaling, and the recorder gets the processed frame. The
    // far-end reference it uses is the one Playout gave it on the previous tick, since Capture
    // runs first.
    capture_->ProcessCapture(out, delayOffsetMs_);
    micRecorder_.Add(out);
}

void VoiceEngineImpl::Playout() {
    std::int32_t mix[kSamplesPer10ms] = {};
    bool any = false;
    // Each channel adds a frame: its received audio if playing, its local file if active, or both
    // summed.
    for (auto& [id, c] : channels_) {
        std::int16_t frame[kSamplesPer10ms];
        bool have = false;
        if (c->playing) {
            Receive10ms(*c, frame);
            have = true;
        }
        // File samples are added with clamping, so 30000 + 5000 becomes 32767. Without network
        // audio the file frame is used as is.
        if (c->fileLocal.active) {
            std::int16_t file[kSamplesPer10ms];
            c->fileLocal.Read(file);
            for (int i = 0; i < kSamplesPer10ms; ++i) {
                frame[i] = have ? static_cast<std::int16_t>(std::clamp(frame[i] + file[i], -32768, 32767)) : file[i];
            }
            have = true;
        }
        // Channels with nothing to play are neither recorded nor mixed.
        if (!have) continue;
        c->recordPlayout.Add(frame);
        // The mix is summed in 32 bits so several channels cannot wrap. Clamping happens once,
        // after the volume.
        for (int i = 0; i < kSamplesPer10ms; ++i) mix[i] += frame[i];
        any = true;
    }
    std::int16_t out[kSamplesPer10ms];
    for (int i = 0; i < kSamplesPer10ms; ++i) {
        // A mix of 40000 at volume 128 gives 5120000 / 255 = 20078. At 255 it stays 40000 and
        // clamps to 32767. With nothing mixed the output is silence.
        std::int32_t v = any ? mix[i] * static_cast<std::int32_t>(speakerVolume_) / 255 : 0;
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    }
    // The final speaker frame goes to the capture processor at the engine rate, before resampling
    // to the device.
    capture_->AnalyzeRender(out);
    int rate = device_->SampleRate();
    std::vector<std::int16_t>& device = deviceBuffer_;
    device.assign(static_cast<std::size_t>(rate / 100), 0);
    std::size_t n = toDevice_->Process(out, kSamplesPer10ms, device.data(), device.size());
    // As in Capture, a short resampler output is padded by repeating its last sample, or with zero
    // if it gave none.
    for (std::size_t i = n; i < device.size(); ++i) device[i] = i ? device[i - 1] : 0;
    device_->Play10ms(device.data());
}

}  // namespace voiceengine
