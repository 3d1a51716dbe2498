// The voice engine itself (see VoiceEngineImpl.h for the parts): creation,
// Init and Terminate, and the 10 ms tick that runs capture, send, playout
// and the RTCP reports in turn.
//
// Threads: Init and Terminate on the caller's thread (Terminate also from
// the destructor); the tick on the ticker thread Init starts, or on the
// caller of Process10ms with manual ticks. Guards: the engine's state
// (initialised, stopping, the elapsed time) with `mutex_`; the tick holds it
// for a whole 10 ms step. The ticker thread is started and joined by Init and
// Terminate only, outside the tick.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "velk4ios/Trace.h"
#include "velk4ios/engine/detail/VoiceEngineImpl.h"

namespace voiceengine {
namespace {

std::atomic<bool> gManualTicks{false};
std::atomic<int> gFailInits{0};

}  // namespace

VoiceEngineImpl::VoiceEngineImpl()
    : manual_(gManualTicks.load()), baseSeconds_(platform::clock().now()), device_(AudioDevice::CreateDefault()) {
    std::random_device rd;
    rng_.seed(rd());
}
std::int64_t VoiceEngineImpl::ElapsedMs() {
    platform::MutexLock lock(mutex_);
    return elapsedMs_;
}

int VoiceEngineImpl::Init(AudioDevice* externalDevice) {
    platform::MutexLock lock(mutex_);
    if (initialized_) return 0;
    if (gFailInits > 0) {
        --gFailInits;
        return -1;
    }
    if (externalDevice) device_ = std::shared_ptr<AudioDevice>(externalDevice, [](AudioDevice*) {});
    capture_ = std::make_unique<AudioProcessor>();
    if (!capture_->ok()) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "VoEBase::Init() audio processing unavailable");
        capture_.reset();
        return -1;
    }
    MakeDeviceResamplers();
    initialized_ = true;
    if (!manual_) {
        stopTicks_ = false;
        ticker_ = std::thread([this] { TickLoop(); });
    }
    return 0;
}

int VoiceEngineImpl::Terminate() {
    {
        platform::MutexLock lock(mutex_);
        stopTicks_ = true;
    }
    if (ticker_.joinable()) ticker_.join();
    platform::MutexLock lock(mutex_);
    channels_.clear();
    micRecorder_.Stop();
    initialized_ = false;
    return 0;
}

int VoiceEngineImpl::LastError() {
    return lastError_;
}

void VoiceEngineImpl::Process10ms() {
    platform::MutexLock lock(mutex_);
    if (!initialized_) return;
    elapsedMs_ += 10;
    std::int16_t mic[kSamplesPer10ms];
    Capture(mic);
    for (auto& [id, c] : channels_) {
        if (c->sending) Send(*c, mic);
    }
    Playout();
    for (auto& [id, c] : channels_) MaybeSendRtcp(*c);
}

void VoiceEngineImpl::TickLoop() {
    auto next = std::chrono::steady_clock::now();
    while (true) {
        {
            platform::MutexLock lock(mutex_);
            if (stopTicks_) return;
        }
        Process10ms();
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

Channel* VoiceEngineImpl::FindChannel(int channel) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) {
        Fail(kVoeChannelNotValid);
        return nullptr;
    }
    return it->second.get();
}

}  // namespace voiceengine

using voiceengine::VoiceEngineImpl;

namespace {

VoiceEngineImpl* impl(VoiceEngine* e) {
    return static_cast<VoiceEngineImpl*>(e);
}

}  // namespace

VoiceEngine* VoiceEngine::Create() {
    return new VoiceEngineImpl();
}

bool VoiceEngine::Delete(VoiceEngine*& engine) {
    if (!engine) return false;
    delete impl(engine);
    engine = nullptr;
    return true;
}

int VoiceEngine::SetTraceFilter(unsigned int filter) {
    Trace::SetLevelFilter(static_cast<int>(filter));
    return 0;
}

int VoiceEngine::SetTraceFile(const char* fileName, bool) {
    return Trace::SetTraceFile(fileName ? fileName : "");
}

int VoiceEngine::SetTraceCallback(TraceCallback* callback) {
    Trace::SetTraceCallback(callback);
    return 0;
}

void VoiceEngine::SetManualTicks(bool manual) {
    voiceengine::gManualTicks = manual;
}

void VoiceEngine::FailInitForTesting(int count) {
    voiceengine::gFailInits = count;
}
VoEBase* VoEBase::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoENetwork* VoENetwork::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoECodec* VoECodec::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoERTP_RTCP* VoERTP_RTCP::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoEAudioProcessing* VoEAudioProcessing::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoEHardware* VoEHardware::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoEVolumeControl* VoEVolumeControl::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoENetEqStats* VoENetEqStats::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
VoEFile* VoEFile::GetInterface(VoiceEngine* e) {
    return e ? impl(e) : nullptr;
}
