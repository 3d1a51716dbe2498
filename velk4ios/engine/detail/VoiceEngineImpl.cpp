// The voice engine (see VoiceEngine.h): channels, the 10 ms tick, the send
// path (device → resampler → capture processing → encoder → RTP → transport)
// and the receive path (RTP → receiver statistics → jitter buffer → decoder
// → receive processing → mixer → device), with RTCP reports once a second.
#include <speex/speex_jitter.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/Clock.h"
#include "velk4ios/Trace.h"
#include "velk4ios/engine/AudioCodecs.h"
#include "velk4ios/engine/AudioDevice.h"
#include "velk4ios/engine/Rtp.h"
#include "velk4ios/engine/VoiceEngine.h"
#include "velk4ios/engine/detail/AudioProcessor.h"

namespace {

std::atomic<bool> gManualTicks{false};
std::atomic<int> gFailInits{0};

constexpr std::int64_t kRtcpIntervalMs = 1000;
constexpr int kPrebufferPackets = 2;
// Packets the jitter buffer is given at most (the library holds 200): three
// seconds of 20 ms frames, far more than playout ever waits for.
constexpr spx_int32_t kJitterPacketLimit = 150;
// The largest payload playout takes out of the jitter buffer; a larger one
// would make the buffer library complain on standard error at every get.
constexpr std::size_t kMaxPayloadBytes = 1500;
constexpr std::int64_t kFirstRtcpMs = 500;
constexpr std::uint64_t kNtpEpochOffset = 2208988800ull;

// Voice engine error codes (LastError).
enum { kVoeChannelNotValid = 8002, kVoeNotInitialized = 8026, kVoeInvalidArgument = 8005, kVoeCodecError = 8040 };

struct FilePlayer {
    std::vector<std::int16_t> samples;  // 16 kHz
    std::size_t position = 0;
    bool loop = false;
    float scale = 1.0f;
    bool mix = false;
    bool active = false;
    // Reads 10 ms; false once a one-shot file has ended.
    bool Read(std::int16_t* out) {
        for (int i = 0; i < kSamplesPer10ms; ++i) {
            if (position >= samples.size() && loop && !samples.empty()) position = 0;
            float v = position < samples.size() ? samples[position++] * scale : 0.0f;
            out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
        if (!loop && position >= samples.size()) active = false;
        return true;
    }
};

struct FileRecorder {
    std::string path;
    bool mulaw = false;
    long long maxBytes = -1;
    std::vector<std::int16_t> samples;
    bool active = false;
    void Add(const std::int16_t* s) {
        if (!active) return;
        long long bytesPerSample = mulaw ? 1 : 2;
        if (maxBytes >= 0 && static_cast<long long>(samples.size() + kSamplesPer10ms) * bytesPerSample > maxBytes)
            return;
        samples.insert(samples.end(), s, s + kSamplesPer10ms);
    }
    int Stop() {
        if (!active) return -1;
        active = false;
        // Mu-law files hold 8 kHz; 16-bit files keep the engine's rate.
        if (mulaw) {
            Resampler down(kEngineRate, 8000);
            std::vector<std::int16_t> out(samples.size() / 2 + 64);
            out.resize(down.Process(samples.data(), samples.size(), out.data(), out.size()));
            return wav::Write(path, out, 8000, true) ? 0 : -1;
        }
        return wav::Write(path, samples, kEngineRate, false) ? 0 : -1;
    }
};

bool loadFile16k(const char* file, std::vector<std::int16_t>* out) {
    std::vector<std::int16_t> samples;
    int rate = 0;
    if (!file || !wav::Read(file, &samples, &rate) || rate <= 0) return false;
    if (rate == kEngineRate) {
        *out = std::move(samples);
        return true;
    }
    Resampler r(rate, kEngineRate);
    out->assign(samples.size() * kEngineRate / static_cast<std::size_t>(rate) + 256, 0);
    out->resize(r.Process(samples.data(), samples.size(), out->data(), out->size()));
    return true;
}

struct Channel {
    int id = -1;
    Transport* transport = nullptr;
    bool sending = false, receiving = false, playing = false;
    bool rtcp = false;
    bool mute = false;
    bool vad = false, dtx = true;
    VadModes vadMode = kVadConventional;
    bool fec = false;
    int redPayloadType = -1;
    NetEqBgnModes bgn = kBgnOn;

    bool haveSendCodec = false;
    CodecInst sendCodec;
    std::unique_ptr<AudioEncoder> encoder;
    std::vector<std::int16_t> pending;  // 16 kHz samples waiting for a full packet

    std::uint32_t ssrc = 0;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t packetsSent = 0, octetsSent = 0;
    std::uint32_t lastRtpTimestamp = 0;

    rtp::ReceiveStatistics receiveStats;
    std::uint32_t remoteSsrc = 0;
    int clockRate = kEngineRate;  // of the received stream
    JitterBuffer* jitter = nullptr;
    std::map<int, std::unique_ptr<AudioDecoder>> decoders;
    int lastPayloadType = -1;
    bool receivedAny = false;
    bool buffering = false;             // playout from the jitter buffer has begun
    int packetsBuffered = 0;            // packets put since the buffer started
    std::vector<std::int16_t> playout;  // decoded 16 kHz samples waiting to be played
    std::uint32_t discarded = 0;
    int framesConcealed = 0, framesDecoded = 0;
    std::unique_ptr<AudioProcessor> rxProcessing;

    std::int64_t nextRtcpMs = -1;
    std::uint32_t lastSrNtpMiddle = 0;
    std::int64_t lastSrArrivalMs = -1;
    bool haveSenderInfo = false;
    SenderInfo remoteSender;
    std::vector<ReportBlock> remoteBlocks;
    int rttMs = -1;
    std::uint64_t jitterFullDrops = 0;

    FilePlayer fileLocal;
    FilePlayer fileAsMic;
    FileRecorder recordPlayout;

    Channel() {
        jitter = jitter_buffer_init(2 * kSamplesPer10ms);
        // Keep a frame of slack so the buffer does not cut the delay the
        // prebuffering gave it.
        spx_int32_t margin = 2 * kSamplesPer10ms;
        jitter_buffer_ctl(jitter, JITTER_BUFFER_SET_MARGIN, &margin);
    }
    ~Channel() {
        if (jitter) jitter_buffer_destroy(jitter);
    }
};

class VoiceEngineImpl final : public VoiceEngine,
                              public VoEBase,
                              public VoENetwork,
                              public VoECodec,
                              public VoERTP_RTCP,
                              public VoEAudioProcessing,
                              public VoEHardware,
                              public VoEVolumeControl,
                              public VoENetEqStats,
                              public VoEFile {
public:
    VoiceEngineImpl() : manual_(gManualTicks.load()), device_(AudioDevice::CreateDefault()) {
        baseSeconds_ = platform::clock().now();
        std::random_device rd;
        rng_.seed(rd());
    }

    ~VoiceEngineImpl() override { Terminate(); }

    int Release() override { return 0; }

    // ----- VoiceEngine -----
    void SetAudioDevice(std::shared_ptr<AudioDevice> device) override {
        std::lock_guard lock(mutex_);
        device_ = device ? std::move(device) : AudioDevice::CreateDefault();
        MakeDeviceResamplers();
    }
    std::shared_ptr<AudioDevice> GetAudioDevice() override {
        std::lock_guard lock(mutex_);
        return device_;
    }
    std::int64_t ElapsedMs() override {
        std::lock_guard lock(mutex_);
        return elapsedMs_;
    }

    // ----- VoEBase -----
    int Init(AudioDevice* externalDevice) override {
        std::lock_guard lock(mutex_);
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
    int Terminate() override {
        {
            std::lock_guard lock(mutex_);
            stopTicks_ = true;
        }
        if (ticker_.joinable()) ticker_.join();
        std::lock_guard lock(mutex_);
        channels_.clear();
        micRecorder_.Stop();
        initialized_ = false;
        return 0;
    }
    int CreateChannel() override {
        std::lock_guard lock(mutex_);
        if (!initialized_) return Fail(kVoeNotInitialized);
        int id = nextChannel_++;
        auto c = std::make_unique<Channel>();
        c->id = id;
        c->ssrc = static_cast<std::uint32_t>(rng_());
        c->sequence = static_cast<std::uint16_t>(rng_());
        c->timestamp = static_cast<std::uint32_t>(rng_());
        channels_[id] = std::move(c);
        return id;
    }
    int DeleteChannel(int channel) override {
        std::lock_guard lock(mutex_);
        if (!channels_.erase(channel)) return Fail(kVoeChannelNotValid);
        return 0;
    }
    int StartReceive(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.receiving = true;
            return 0;
        });
    }
    int StopReceive(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.receiving = false;
            return 0;
        });
    }
    int StartPlayout(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.playing = true;
            return 0;
        });
    }
    int StopPlayout(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.playing = false;
            return 0;
        });
    }
    int StartSend(int channel) override {
        return WithChannel(channel, [this](Channel& c) {
            if (!c.transport || !c.haveSendCodec) return Fail(kVoeInvalidArgument);
            if (!c.sending && c.nextRtcpMs < 0) c.nextRtcpMs = elapsedMs_ + kFirstRtcpMs;
            c.sending = true;
            return 0;
        });
    }
    int StopSend(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.sending = false;
            c.pending.clear();
            return 0;
        });
    }
    int SetNetEQBGNMode(int channel, NetEqBgnModes mode) override {
        return WithChannel(channel, [mode](Channel& c) {
            c.bgn = mode;
            return 0;
        });
    }
    int LastError() override {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

    // ----- VoENetwork -----
    int RegisterExternalTransport(int channel, Transport& transport) override {
        return WithChannel(channel, [&](Channel& c) {
            if (c.transport) return Fail(kVoeInvalidArgument);
            c.transport = &transport;
            return 0;
        });
    }
    int DeRegisterExternalTransport(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.transport = nullptr;
            c.sending = false;
            return 0;
        });
    }
    int ReceivedRTPPacket(int channel, const void* data, std::size_t length) override {
        return WithChannel(channel,
                           [&](Channel& c) { return OnRtp(c, static_cast<const std::uint8_t*>(data), length); });
    }
    int ReceivedRTCPPacket(int channel, const void* data, std::size_t length) override {
        return WithChannel(channel,
                           [&](Channel& c) { return OnRtcp(c, static_cast<const std::uint8_t*>(data), length); });
    }

    // ----- VoECodec -----
    int NumOfCodecs() override { return static_cast<int>(audiocodecs::List().size()); }
    int GetCodec(int index, CodecInst& codec) override {
        if (index < 0 || index >= NumOfCodecs()) return Fail(kVoeInvalidArgument);
        codec = audiocodecs::List()[static_cast<std::size_t>(index)];
        return 0;
    }
    int SetSendCodec(int channel, const CodecInst& codec) override {
        return WithChannel(channel, [&](Channel& c) {
            auto encoder = audiocodecs::MakeEncoder(codec);
            if (!encoder) {
                Trace::Add(kTraceError, kTraceVoice, kTraceId, "SetSendCodec() codec %s/%d not supported", codec.plname,
                           codec.plfreq);
                return Fail(kVoeCodecError);
            }
            encoder->SetDtx(c.vad && !c.dtx ? false : c.vad);
            encoder->SetFec(c.fec);
            c.encoder = std::move(encoder);
            c.sendCodec = *audiocodecs::Find(codec);
            c.haveSendCodec = true;
            c.pending.clear();
            return 0;
        });
    }
    int GetSendCodec(int channel, CodecInst& codec) override {
        return WithChannel(channel, [&](Channel& c) {
            if (!c.haveSendCodec) return Fail(kVoeCodecError);
            codec = c.sendCodec;
            return 0;
        });
    }
    int GetRecCodec(int channel, CodecInst& codec) override {
        return WithChannel(channel, [&](Channel& c) {
            const CodecInst* entry = audiocodecs::FindByPayloadType(c.lastPayloadType);
            if (!entry) return Fail(kVoeCodecError);
            codec = *entry;
            return 0;
        });
    }
    int SetVADStatus(int channel, bool enable, VadModes mode, bool disableDTX) override {
        return WithChannel(channel, [&](Channel& c) {
            c.vad = enable;
            c.vadMode = mode;
            c.dtx = !disableDTX;
            if (c.encoder) c.encoder->SetDtx(enable && !disableDTX);
            return 0;
        });
    }
    int GetVADStatus(int channel, bool& enabled, VadModes& mode, bool& disabledDTX) override {
        return WithChannel(channel, [&](Channel& c) {
            enabled = c.vad;
            mode = c.vadMode;
            disabledDTX = !c.dtx;
            return 0;
        });
    }

    // ----- VoERTP_RTCP -----
    int SetRTCPStatus(int channel, bool enable) override {
        return WithChannel(channel, [&](Channel& c) {
            c.rtcp = enable;
            return 0;
        });
    }
    int GetRTCPStatus(int channel, bool& enabled) override {
        return WithChannel(channel, [&](Channel& c) {
            enabled = c.rtcp;
            return 0;
        });
    }
    int GetLocalSSRC(int channel, unsigned int& ssrc) override {
        return WithChannel(channel, [&](Channel& c) {
            ssrc = c.ssrc;
            return 0;
        });
    }
    int GetRemoteSSRC(int channel, unsigned int& ssrc) override {
        return WithChannel(channel, [&](Channel& c) {
            ssrc = c.remoteSsrc;
            return 0;
        });
    }
    int GetRTCPStatistics(int channel, CallStatistics& stats) override {
        return WithChannel(channel, [&](Channel& c) {
            rtp::ReportBlockData b = c.receiveStats.Current();
            stats.fractionLost = b.fractionLost;
            stats.cumulativeLost = static_cast<unsigned>(std::max(0, b.cumulativeLost));
            stats.extendedMax = b.extendedMax;
            stats.jitterSamples = b.jitter;
            stats.rttMs = c.rttMs;
            stats.bytesSent = static_cast<int>(c.octetsSent);
            stats.packetsSent = static_cast<int>(c.packetsSent);
            stats.bytesReceived = static_cast<int>(c.receiveStats.bytes());
            stats.packetsReceived = static_cast<int>(c.receiveStats.packets());
            return 0;
        });
    }
    int GetRemoteRTCPReportBlocks(int channel, std::vector<ReportBlock>* blocks) override {
        if (!blocks) return Fail(kVoeInvalidArgument);
        return WithChannel(channel, [&](Channel& c) {
            *blocks = c.remoteBlocks;
            return 0;
        });
    }
    int GetRemoteRTCPSenderInfo(int channel, SenderInfo* info) override {
        if (!info) return Fail(kVoeInvalidArgument);
        return WithChannel(channel, [&](Channel& c) {
            if (!c.haveSenderInfo) return Fail(kVoeInvalidArgument);
            *info = c.remoteSender;
            return 0;
        });
    }
    int GetRTPStatistics(int channel, unsigned int& averageJitterMs, unsigned int& maxJitterMs,
                         unsigned int& discardedPackets) override {
        return WithChannel(channel, [&](Channel& c) {
            unsigned perMs = static_cast<unsigned>(std::max(1, c.clockRate / 1000));
            averageJitterMs = c.receiveStats.averageJitter() / perMs;
            maxJitterMs = c.receiveStats.maxJitter() / perMs;
            discardedPackets = c.discarded;
            return 0;
        });
    }
    int SetFECStatus(int channel, bool enable, int redPayloadtype) override {
        return WithChannel(channel, [&](Channel& c) {
            c.fec = enable;
            c.redPayloadType = redPayloadtype;
            if (c.encoder) c.encoder->SetFec(enable);
            return 0;
        });
    }
    int GetFECStatus(int channel, bool& enabled, int& redPayloadtype) override {
        return WithChannel(channel, [&](Channel& c) {
            enabled = c.fec;
            redPayloadtype = c.redPayloadType;
            return 0;
        });
    }

    // ----- VoEAudioProcessing -----
    int SetNsStatus(bool enable, NsModes mode) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        if (mode != kNsUnchanged) nsMode_ = mode;
        return capture_->SetNs(enable, mode) == 0 ? 0 : Fail(kVoeInvalidArgument);
    }
    int GetNsStatus(bool& enabled, NsModes& mode) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        enabled = capture_->nsEnabled();
        mode = nsMode_;
        return 0;
    }
    int SetAgcStatus(bool enable, AgcModes mode) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        if (mode != kAgcUnchanged) agcMode_ = mode;
        return capture_->SetAgc(enable, mode) == 0 ? 0 : Fail(kVoeInvalidArgument);
    }
    int GetAgcStatus(bool& enabled, AgcModes& mode) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        enabled = capture_->agcEnabled();
        mode = agcMode_;
        return 0;
    }
    int SetAgcConfig(AgcConfig config) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        if (capture_->SetAgcConfig(config) != 0) return Fail(kVoeInvalidArgument);
        agcConfig_ = config;
        return 0;
    }
    int GetAgcConfig(AgcConfig& config) override {
        std::lock_guard lock(mutex_);
        config = agcConfig_;
        return 0;
    }
    int SetEcStatus(bool enable, EcModes mode) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        if (mode != kEcUnchanged) ecMode_ = mode;
        return capture_->SetEc(enable) == 0 ? 0 : Fail(kVoeInvalidArgument);
    }
    int GetEcStatus(bool& enabled, EcModes& mode) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        enabled = capture_->ecEnabled();
        mode = ecMode_;
        return 0;
    }
    int SetAecmMode(AecmModes mode, bool enableCNG) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        aecmMode_ = mode;
        aecmCng_ = enableCNG;
        return 0;
    }
    int EnableHighPassFilter(bool enable) override {
        std::lock_guard lock(mutex_);
        if (!capture_) return Fail(kVoeNotInitialized);
        return capture_->SetHighPass(enable) == 0 ? 0 : Fail(kVoeInvalidArgument);
    }
    bool IsHighPassFilterEnabled() override {
        std::lock_guard lock(mutex_);
        return capture_ && capture_->highPassEnabled();
    }
    int SetRxNsStatus(int channel, bool enable, NsModes mode) override {
        return WithChannel(channel, [&](Channel& c) {
            if (!c.rxProcessing) c.rxProcessing = std::make_unique<AudioProcessor>();
            return c.rxProcessing->SetNs(enable, mode) == 0 ? 0 : Fail(kVoeInvalidArgument);
        });
    }
    int SetRxAgcStatus(int channel, bool enable, AgcModes mode) override {
        return WithChannel(channel, [&](Channel& c) {
            if (!c.rxProcessing) c.rxProcessing = std::make_unique<AudioProcessor>();
            // Received audio has no analog gain to steer.
            return c.rxProcessing->SetAgc(enable, mode == kAgcAdaptiveAnalog ? kAgcAdaptiveDigital : mode) == 0
                       ? 0
                       : Fail(kVoeInvalidArgument);
        });
    }
    int SetDelayOffsetMs(int offset) override {
        std::lock_guard lock(mutex_);
        delayOffsetMs_ = offset;
        return 0;
    }

    // ----- VoEHardware -----
    int GetNumOfRecordingDevices(int& devices) override {
        devices = 1;
        return 0;
    }
    int GetNumOfPlayoutDevices(int& devices) override {
        devices = 1;
        return 0;
    }
    int GetRecordingDeviceName(int index, char name[128], char guid[128]) override {
        return DeviceName(index, name, guid);
    }
    int GetPlayoutDeviceName(int index, char name[128], char guid[128]) override {
        return DeviceName(index, name, guid);
    }
    int SetRecordingDevice(int index, StereoChannel) override { return index == 0 ? 0 : Fail(kVoeInvalidArgument); }
    int SetPlayoutDevice(int index) override { return index == 0 ? 0 : Fail(kVoeInvalidArgument); }
    int SetLoudspeakerStatus(bool enable) override {
        std::lock_guard lock(mutex_);
        loudspeaker_ = enable;
        return 0;
    }
    int GetLoudspeakerStatus(bool& enabled) override {
        std::lock_guard lock(mutex_);
        enabled = loudspeaker_;
        return 0;
    }
    int GetSystemCPULoad(int& loadPercent) override {
        loadPercent = 0;
        return 0;
    }

    // ----- VoEVolumeControl -----
    int SetSpeakerVolume(unsigned int volume) override {
        if (volume > 255) return Fail(kVoeInvalidArgument);
        std::lock_guard lock(mutex_);
        speakerVolume_ = volume;
        return 0;
    }
    int GetSpeakerVolume(unsigned int& volume) override {
        std::lock_guard lock(mutex_);
        volume = speakerVolume_;
        return 0;
    }
    int SetMicVolume(unsigned int volume) override {
        if (volume > 255) return Fail(kVoeInvalidArgument);
        std::lock_guard lock(mutex_);
        micVolume_ = volume;
        return 0;
    }
    int GetMicVolume(unsigned int& volume) override {
        std::lock_guard lock(mutex_);
        volume = micVolume_;
        return 0;
    }
    int SetInputMute(int channel, bool enable) override {
        return WithChannel(channel, [&](Channel& c) {
            c.mute = enable;
            return 0;
        });
    }
    int GetInputMute(int channel, bool& enabled) override {
        return WithChannel(channel, [&](Channel& c) {
            enabled = c.mute;
            return 0;
        });
    }

    // ----- VoENetEqStats -----
    int GetNetworkStatistics(int channel, NetworkStatistics& stats) override {
        return WithChannel(channel, [&](Channel& c) {
            spx_int32_t margin = 0;
            jitter_buffer_ctl(c.jitter, JITTER_BUFFER_GET_MARGIN, &margin);
            int frames = c.framesConcealed + c.framesDecoded;
            stats.currentBufferSize = static_cast<unsigned short>(c.playout.size() * 1000 / kEngineRate);
            stats.preferredBufferSize = static_cast<unsigned short>(std::max(0, margin) * 1000 / kEngineRate);
            rtp::ReportBlockData b = c.receiveStats.Current();
            stats.currentPacketLossRate = static_cast<unsigned short>(b.fractionLost * 16384 / 256);
            stats.currentExpandRate =
                static_cast<unsigned short>(frames ? static_cast<long long>(c.framesConcealed) * 16384 / frames : 0);
            stats.packetsReceived = static_cast<int>(c.receiveStats.packets());
            stats.packetsLost = std::max(0, c.receiveStats.cumulativeLost());
            stats.packetsDiscarded = static_cast<int>(c.discarded);
            stats.framesConcealed = c.framesConcealed;
            return 0;
        });
    }

    // ----- VoEFile -----
    int StartPlayingFileLocally(int channel, const char* file, bool loop, FileFormats, float scale, int startMs,
                                int stopMs) override {
        std::vector<std::int16_t> samples;
        if (!loadFile16k(file, &samples)) return Fail(kVoeInvalidArgument);
        std::size_t start = static_cast<std::size_t>(std::max(0, startMs)) * kEngineRate / 1000;
        std::size_t stop = stopMs > 0 ? static_cast<std::size_t>(stopMs) * kEngineRate / 1000 : samples.size();
        stop = std::min(stop, samples.size());
        if (start > stop) start = stop;
        samples = std::vector<std::int16_t>(samples.begin() + static_cast<long>(start),
                                            samples.begin() + static_cast<long>(stop));
        return WithChannel(channel, [&](Channel& c) {
            c.fileLocal = FilePlayer{std::move(samples), 0, loop, scale, true, true};
            return 0;
        });
    }
    int StopPlayingFileLocally(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.fileLocal.active = false;
            return 0;
        });
    }
    int StartPlayingFileAsMicrophone(int channel, const char* file, bool loop, bool mix, FileFormats,
                                     float scale) override {
        std::vector<std::int16_t> samples;
        if (!loadFile16k(file, &samples)) return Fail(kVoeInvalidArgument);
        return WithChannel(channel, [&](Channel& c) {
            c.fileAsMic = FilePlayer{std::move(samples), 0, loop, scale, mix, true};
            return 0;
        });
    }
    int StopPlayingFileAsMicrophone(int channel) override {
        return WithChannel(channel, [](Channel& c) {
            c.fileAsMic.active = false;
            return 0;
        });
    }
    int StartRecordingPlayout(int channel, const char* file, const CodecInst* compression, int maxSize) override {
        if (!file) return Fail(kVoeInvalidArgument);
        return WithChannel(channel, [&](Channel& c) {
            c.recordPlayout = FileRecorder{file, IsPcmu(compression), maxSize, {}, true};
            return 0;
        });
    }
    int StopRecordingPlayout(int channel) override {
        return WithChannel(channel, [](Channel& c) { return c.recordPlayout.Stop(); });
    }
    int StartRecordingMicrophone(const char* file, const CodecInst* compression, int maxSize) override {
        if (!file) return Fail(kVoeInvalidArgument);
        std::lock_guard lock(mutex_);
        micRecorder_ = FileRecorder{file, IsPcmu(compression), maxSize, {}, true};
        return 0;
    }
    int StopRecordingMicrophone() override {
        std::lock_guard lock(mutex_);
        return micRecorder_.Stop();
    }

    // ----- the tick -----
    void Process10ms() override {
        std::lock_guard lock(mutex_);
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

private:
    template <typename F>
    int WithChannel(int channel, F f) {
        std::lock_guard lock(mutex_);
        auto it = channels_.find(channel);
        if (it == channels_.end()) return Fail(kVoeChannelNotValid);
        return f(*it->second);
    }

    int Fail(int code) {
        lastError_ = code;
        return -1;
    }

    static bool IsPcmu(const CodecInst* c) { return c && std::strcmp(c->plname, "PCMU") == 0; }

    int DeviceName(int index, char name[128], char guid[128]) {
        if (index != 0 || !name || !guid) return Fail(kVoeInvalidArgument);
        std::lock_guard lock(mutex_);
        std::snprintf(name, 128, "%s", device_->Name().c_str());
        std::snprintf(guid, 128, "%s-0", device_->Name().c_str());
        return 0;
    }

    void MakeDeviceResamplers() {
        int rate = device_->SampleRate();
        fromDevice_ = std::make_unique<Resampler>(rate, kEngineRate);
        toDevice_ = std::make_unique<Resampler>(kEngineRate, rate);
    }

    void TickLoop() {
        auto next = std::chrono::steady_clock::now();
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (stopTicks_) return;
            }
            Process10ms();
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    void Capture(std::int16_t* out) {
        int rate = device_->SampleRate();
        std::vector<std::int16_t>& raw = deviceBuffer_;
        raw.assign(static_cast<std::size_t>(rate / 100), 0);
        device_->Record10ms(raw.data());
        std::size_t n = fromDevice_->Process(raw.data(), raw.size(), out, kSamplesPer10ms);
        // A resampler starting up delivers a few samples short: hold the last.
        for (std::size_t i = n; i < static_cast<std::size_t>(kSamplesPer10ms); ++i) out[i] = i ? out[i - 1] : 0;
        if (micVolume_ != 255) {
            for (int i = 0; i < kSamplesPer10ms; ++i)
                out[i] = static_cast<std::int16_t>(out[i] * static_cast<int>(micVolume_) / 255);
        }
        capture_->ProcessCapture(out, delayOffsetMs_);
        micRecorder_.Add(out);
    }

    void Send(Channel& c, const std::int16_t* mic) {
        if (!c.encoder || !c.transport) return;
        std::int16_t frame[kSamplesPer10ms];
        if (c.mute) {
            std::fill(frame, frame + kSamplesPer10ms, 0);
        } else {
            std::memcpy(frame, mic, sizeof frame);
        }
        if (c.fileAsMic.active) {
            std::int16_t file[kSamplesPer10ms];
            c.fileAsMic.Read(file);
            for (int i = 0; i < kSamplesPer10ms; ++i) {
                int v = c.fileAsMic.mix && !c.mute ? frame[i] + file[i] : file[i];
                frame[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
            }
        }
        c.pending.insert(c.pending.end(), frame, frame + kSamplesPer10ms);
        auto samples = static_cast<std::size_t>(c.encoder->FrameSamples());
        while (samples > 0 && c.pending.size() >= samples) {
            std::uint8_t packet[rtp::kHeaderSize + 1500];
            int n = c.encoder->Encode(c.pending.data(), packet + rtp::kHeaderSize, 1500);
            c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<long>(samples));
            std::uint32_t timestamp = c.timestamp;
            c.timestamp += static_cast<std::uint32_t>(c.sendCodec.pacsize);
            if (n < 0) {
                Trace::Add(kTraceError, kTraceVoice, kTraceId, "channel(%d) encode fail", c.id);
                continue;
            }
            // Opus in DTX answers silence with a 1-2 byte packet: nothing to send.
            if (c.vad && c.dtx && n <= 2) continue;
            rtp::WriteHeader(packet, static_cast<std::uint8_t>(c.sendCodec.pltype), false, c.sequence++, timestamp,
                             c.ssrc);
            std::size_t length = rtp::kHeaderSize + static_cast<std::size_t>(n);
            if (c.transport->SendPacket(c.id, packet, length) > 0) {
                ++c.packetsSent;
                c.octetsSent += static_cast<std::uint32_t>(n);
            }
            c.lastRtpTimestamp = timestamp;
        }
    }

    int OnRtp(Channel& c, const std::uint8_t* data, std::size_t length) {
        rtp::Header h;
        if (!rtp::ParseHeader(data, length, &h)) {
            ++c.discarded;
            return -1;
        }
        if (!c.receiving || h.payloadLength > kMaxPayloadBytes) {
            ++c.discarded;
            return 0;
        }
        const CodecInst* codec = audiocodecs::FindByPayloadType(h.payloadType);
        if (!codec) {
            ++c.discarded;
            return 0;
        }
        if (!c.decoders.count(h.payloadType)) {
            auto decoder = audiocodecs::MakeDecoder(*codec);
            if (!decoder) {
                ++c.discarded;
                return 0;
            }
            c.decoders[h.payloadType] = std::move(decoder);
        }
        if (c.receivedAny && h.ssrc != c.remoteSsrc) {
            // A new sender: start its statistics and buffer afresh.
            c.receiveStats = rtp::ReceiveStatistics();
            jitter_buffer_reset(c.jitter);
            c.buffering = false;
            c.packetsBuffered = 0;
        }
        c.receivedAny = true;
        c.remoteSsrc = h.ssrc;
        c.lastPayloadType = h.payloadType;
        c.clockRate = codec->plfreq;
        auto arrival = static_cast<std::uint32_t>(elapsedMs_ * codec->plfreq / 1000);
        c.receiveStats.Received(h.sequence, h.timestamp, arrival, h.payloadLength);
        JitterBufferPacket packet{};
        std::vector<char> copy(data + h.headerLength, data + h.headerLength + h.payloadLength);
        packet.data = copy.data();
        packet.len = static_cast<spx_uint32_t>(copy.size());
        // The buffer counts in 16 kHz samples whatever the codec's clock.
        packet.timestamp = static_cast<spx_uint32_t>(static_cast<std::uint64_t>(h.timestamp) * kEngineRate /
                                                     static_cast<std::uint64_t>(codec->plfreq));
        packet.span = static_cast<spx_uint32_t>(audiocodecs::FrameSamples(*codec));
        packet.sequence = h.sequence;
        packet.user_data = h.payloadType;
        // The buffer library complains on standard error for every packet
        // it cannot hold: a full buffer drops the packet here instead, and
        // says so in the trace a bounded number of times.
        spx_int32_t held = 0;
        jitter_buffer_ctl(c.jitter, JITTER_BUFFER_GET_AVALIABLE_COUNT, &held);
        if (held >= kJitterPacketLimit) {
            ++c.discarded;
            if (++c.jitterFullDrops <= 10 || c.jitterFullDrops % 1000 == 0) {
                Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "channel(%d) jitter buffer full, %llu packets dropped",
                           c.id, static_cast<unsigned long long>(c.jitterFullDrops));
            }
            return 0;
        }
        jitter_buffer_put(c.jitter, &packet);
        ++c.packetsBuffered;
        return 0;
    }

    int OnRtcp(Channel& c, const std::uint8_t* data, std::size_t length) {
        rtp::RtcpInfo info;
        if (!rtp::ParseRtcp(data, length, &info)) {
            ++c.discarded;
            return -1;
        }
        if (info.hasSenderInfo) {
            c.haveSenderInfo = true;
            c.remoteSender.NTPseconds = static_cast<unsigned>(info.ntp >> 32);
            c.remoteSender.NTPfraction = static_cast<unsigned>(info.ntp);
            c.remoteSender.RTPtimeStamp = info.rtpTimestamp;
            c.remoteSender.senderPacketCount = info.packets;
            c.remoteSender.senderOctetCount = info.octets;
            c.lastSrNtpMiddle = static_cast<std::uint32_t>(info.ntp >> 16);
            c.lastSrArrivalMs = elapsedMs_;
        }
        for (const rtp::ReportBlockData& b : info.blocks) {
            if (b.ssrc != c.ssrc) continue;
            ReportBlock block;
            block.senderSSRC = info.senderSsrc;
            block.sourceSSRC = b.ssrc;
            block.fractionLost = b.fractionLost;
            block.cumulativeNumPacketsLost = static_cast<unsigned>(std::max(0, b.cumulativeLost));
            block.extendedHighestSequenceNumber = b.extendedMax;
            block.interarrivalJitter = b.jitter;
            block.lastSRTimestamp = b.lastSR;
            block.delaySinceLastSR = b.delaySinceLastSR;
            c.remoteBlocks.assign(1, block);
            if (b.lastSR != 0) {
                std::uint32_t now = static_cast<std::uint32_t>(NtpNow() >> 16);
                std::uint32_t rtt = now - b.lastSR - b.delaySinceLastSR;
                c.rttMs = static_cast<int>((static_cast<std::uint64_t>(rtt) * 1000) >> 16);
            }
        }
        return 0;
    }

    std::uint64_t NtpNow() const {
        double t = baseSeconds_ + static_cast<double>(elapsedMs_) / 1000.0;
        auto seconds = static_cast<std::uint64_t>(t);
        auto fraction = static_cast<std::uint64_t>((t - static_cast<double>(seconds)) * 4294967296.0);
        return ((seconds + kNtpEpochOffset) << 32) | fraction;
    }

    void MaybeSendRtcp(Channel& c) {
        if (!c.rtcp || !c.transport || !(c.sending || c.receiving)) return;
        if (c.nextRtcpMs < 0) c.nextRtcpMs = elapsedMs_ + kFirstRtcpMs;
        if (elapsedMs_ < c.nextRtcpMs) return;
        c.nextRtcpMs = elapsedMs_ + kRtcpIntervalMs;
        std::uint8_t packet[64];
        rtp::ReportBlockData block;
        bool haveBlock = c.receiveStats.started();
        if (haveBlock) {
            block = c.receiveStats.MakeReport();
            block.ssrc = c.remoteSsrc;
            if (c.lastSrArrivalMs >= 0) {
                block.lastSR = c.lastSrNtpMiddle;
                block.delaySinceLastSR = static_cast<std::uint32_t>((elapsedMs_ - c.lastSrArrivalMs) * 65536 / 1000);
            }
        }
        std::size_t length;
        if (c.packetsSent > 0) {
            length = rtp::WriteSenderReport(packet, c.ssrc, NtpNow(), c.lastRtpTimestamp, c.packetsSent, c.octetsSent,
                                            haveBlock ? &block : nullptr);
        } else {
            length = rtp::WriteReceiverReport(packet, c.ssrc, haveBlock ? &block : nullptr);
        }
        c.transport->SendRTCPPacket(c.id, packet, length);
    }

    // Fills 10 ms of a channel's received audio.
    void Receive10ms(Channel& c, std::int16_t* out) {
        while (c.playout.size() < static_cast<std::size_t>(kSamplesPer10ms)) {
            if (!c.buffering) {
                // Playout starts once two packets wait, so that a packet
                // a frame late still comes in time.
                if (c.packetsBuffered < kPrebufferPackets) {
                    c.playout.insert(c.playout.end(), kSamplesPer10ms, 0);
                    break;
                }
                c.buffering = true;
            }
            int span = c.lastPayloadType >= 0
                           ? audiocodecs::FrameSamples(*audiocodecs::FindByPayloadType(c.lastPayloadType))
                           : 320;
            char buffer[kMaxPayloadBytes];
            JitterBufferPacket packet{};
            packet.data = buffer;
            packet.len = sizeof buffer;
            spx_int32_t offset = 0;
            int result = jitter_buffer_get(c.jitter, &packet, span, &offset);
            std::vector<std::int16_t> decoded(static_cast<std::size_t>(std::max(span, 960)));
            int n = 0;
            if (result == JITTER_BUFFER_OK) {
                auto it = c.decoders.find(static_cast<int>(packet.user_data));
                if (it != c.decoders.end()) {
                    n = it->second->Decode(reinterpret_cast<const std::uint8_t*>(packet.data), packet.len,
                                           decoded.data(), decoded.size());
                    span = static_cast<int>(packet.span);
                }
                if (n > 0) {
                    ++c.framesDecoded;
                } else {
                    n = 0;
                }
            }
            if (result == JITTER_BUFFER_INSERTION && packet.span > 0 && packet.span <= decoded.size()) {
                span = static_cast<int>(packet.span);  // the buffer grows by this much
            }
            if (n == 0) {
                auto it = c.decoders.find(c.lastPayloadType);
                if (it != c.decoders.end()) {
                    it->second->Conceal(decoded.data(), span);
                } else {
                    std::fill(decoded.begin(), decoded.begin() + span, 0);
                }
                n = span;
                ++c.framesConcealed;
            }
            c.playout.insert(c.playout.end(), decoded.begin(), decoded.begin() + n);
            jitter_buffer_tick(c.jitter);
        }
        std::memcpy(out, c.playout.data(), kSamplesPer10ms * sizeof(std::int16_t));
        c.playout.erase(c.playout.begin(), c.playout.begin() + kSamplesPer10ms);
        if (c.rxProcessing) c.rxProcessing->ProcessCapture(out, 0);
    }

    void Playout() {
        std::int32_t mix[kSamplesPer10ms] = {};
        bool any = false;
        for (auto& [id, c] : channels_) {
            std::int16_t frame[kSamplesPer10ms];
            bool have = false;
            if (c->playing) {
                Receive10ms(*c, frame);
                have = true;
            }
            if (c->fileLocal.active) {
                std::int16_t file[kSamplesPer10ms];
                c->fileLocal.Read(file);
                for (int i = 0; i < kSamplesPer10ms; ++i) {
                    frame[i] =
                        have ? static_cast<std::int16_t>(std::clamp(frame[i] + file[i], -32768, 32767)) : file[i];
                }
                have = true;
            }
            if (!have) continue;
            c->recordPlayout.Add(frame);
            for (int i = 0; i < kSamplesPer10ms; ++i) mix[i] += frame[i];
            any = true;
        }
        std::int16_t out[kSamplesPer10ms];
        for (int i = 0; i < kSamplesPer10ms; ++i) {
            std::int32_t v = any ? mix[i] * static_cast<std::int32_t>(speakerVolume_) / 255 : 0;
            out[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
        }
        capture_->AnalyzeRender(out);
        int rate = device_->SampleRate();
        std::vector<std::int16_t>& device = deviceBuffer_;
        device.assign(static_cast<std::size_t>(rate / 100), 0);
        std::size_t n = toDevice_->Process(out, kSamplesPer10ms, device.data(), device.size());
        for (std::size_t i = n; i < device.size(); ++i) device[i] = i ? device[i - 1] : 0;
        device_->Play10ms(device.data());
    }

    std::mutex mutex_;
    const bool manual_;
    bool initialized_ = false;
    bool stopTicks_ = false;
    std::thread ticker_;
    std::shared_ptr<AudioDevice> device_;
    std::unique_ptr<Resampler> fromDevice_, toDevice_;
    std::vector<std::int16_t> deviceBuffer_;
    std::unique_ptr<AudioProcessor> capture_;
    std::map<int, std::unique_ptr<Channel>> channels_;
    int nextChannel_ = 0;
    int lastError_ = 0;
    std::int64_t elapsedMs_ = 0;
    double baseSeconds_ = 0;
    std::mt19937 rng_;
    NsModes nsMode_ = kNsModerateSuppression;
    AgcModes agcMode_ = kAgcAdaptiveDigital;
    EcModes ecMode_ = kEcAecm;
    AecmModes aecmMode_ = kAecmSpeakerphone;
    bool aecmCng_ = true;
    AgcConfig agcConfig_;
    int delayOffsetMs_ = 0;
    bool loudspeaker_ = false;
    unsigned int speakerVolume_ = 255;
    unsigned int micVolume_ = 255;
    FileRecorder micRecorder_;
};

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
    gManualTicks = manual;
}

void VoiceEngine::FailInitForTesting(int count) {
    gFailInits = count;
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
