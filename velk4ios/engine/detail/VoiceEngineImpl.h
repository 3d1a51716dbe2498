// The voice engine behind the interfaces of VoiceEngine.h, split by part:
//
//   VoiceEngineImpl.cpp  the engine: creation, Init/Terminate, the 10 ms tick
//   VoiceChannels.cpp    channels: their life, start/stop, mute, files
//   VoiceCodecs.cpp      codecs: send codec, VAD/DTX, FEC, the encoding send
//                        path and the jitter buffer and decoding of playout
//   VoiceDevices.cpp     the audio device: capture, processing, volumes,
//                        mixing the channels out to the device
//   VoiceStatistics.cpp  RTCP reports and every statistics getter
//   VoiceTransport.cpp   the transport glue: registering a transport and
//                        taking in received RTP and RTCP packets
//
// Threads: the interface operations run on their callers' threads (the media
// session's), received packets on the transport's socket thread, and the
// tick (Process10ms) on the engine's ticker thread or, with manual ticks, on
// the test's. One mutex, `mutex_`, guards every channel and every engine
// setting; each unit takes it at its entry points and its internal steps
// require it held. The tick sends through the transports with it held, so a
// Transport must not call back into the engine. `lastError_` is atomic, since
// argument checks fail before the lock is taken.
#pragma once

#include <speex/speex_jitter.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ThreadSafety.h"
#include "velk4ios/engine/AudioCodecs.h"
#include "velk4ios/engine/AudioDevice.h"
#include "velk4ios/engine/Rtp.h"
#include "velk4ios/engine/VoiceEngine.h"
#include "velk4ios/engine/detail/AudioProcessor.h"

namespace voiceengine {

inline constexpr std::int64_t kRtcpIntervalMs = 1000;
inline constexpr int kPrebufferPackets = 2;
// Packets the jitter buffer is given at most (the library holds 200): three
// seconds of 20 ms frames, far more than playout ever waits for.
inline constexpr spx_int32_t kJitterPacketLimit = 150;
// The jitter buffer's step (16 kHz samples): it grows and shrinks its delay
// and conceals a loss by multiples of it. A stream whose frames do not
// divide it is not played.
inline constexpr spx_int32_t kJitterStep = 2 * kSamplesPer10ms;
// Consecutive packets of another stream (another SSRC, or frames of another
// length) after which playout follows that stream, once the stream it
// follows has been silent for kStreamSilentMs (of the engine's clock);
// until then every packet of another stream is dropped, however many come.
inline constexpr int kNewStreamPackets = 5;
inline constexpr std::int64_t kStreamSilentMs = 1000;
// A packet of the stream more than this far (16 kHz samples) behind its
// newest packet or behind playout is dropped before the jitter buffer sees
// it: the buffer would otherwise learn a delay of that size and play
// silence for as long.
inline constexpr std::int32_t kLateWindow = kEngineRate;
// A packet more than this far ahead of where the stream should be by now
// (its newest packet's place plus the engine's time since that packet
// came) is dropped too, before it moves the stream's place or its jitter.
inline constexpr std::int64_t kAheadWindow = 2 * kEngineRate;
// Only such packets, late or ahead, for this long (of the engine's clock):
// the sender's timestamps have jumped, and playout follows them afresh.
inline constexpr std::int64_t kLateRunMs = 1000;
// The largest payload playout takes out of the jitter buffer; a larger one
// would make the buffer library complain on standard error at every get.
inline constexpr std::size_t kMaxPayloadBytes = 1500;
inline constexpr std::int64_t kFirstRtcpMs = 500;
inline constexpr std::uint64_t kNtpEpochOffset = 2208988800ull;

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
    bool Read(std::int16_t* out);
};

struct FileRecorder {
    std::string path;
    bool mulaw = false;
    long long maxBytes = -1;
    std::vector<std::int16_t> samples;
    bool active = false;
    void Add(const std::int16_t* s);
    int Stop();
};

// Reads a WAV file and resamples it to the engine's rate.
bool loadFile16k(const char* file, std::vector<std::int16_t>* out);

// One channel's state; touched only with the engine's mutex held.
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
    // The stream playout follows (SSRC above): its frame length in 16 kHz
    // samples, and its newest packet's timestamp as sent and as the jitter
    // buffer counts it (on the stream's frame grid). Every packet the buffer
    // holds has that length and lies on that grid, so playout never takes
    // a packet that covers less than it asked for.
    int streamSpan = 0;
    std::uint32_t streamTimestamp = 0;
    std::uint32_t streamPosition = 0;
    // Packets that did not fit the stream, one after another.
    struct NewStream {
        std::uint32_t ssrc = 0;
        int span = 0;
        std::uint16_t sequence = 0;
        int packets = 0;
    } newStream;
    // When (engine's clock) the stream's newest packet came, and when its
    // last packet did: the stream is alive while that was less than
    // kStreamSilentMs ago.
    std::int64_t streamNewestMs = 0;
    std::int64_t streamHeardMs = 0;
    int latePackets = 0;  // far behind or ahead of the stream, one after another
    std::int64_t lateSinceMs = 0;
    std::uint64_t foreignDrops = 0, lateDrops = 0, aheadDrops = 0;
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

    Channel();
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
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
    VoiceEngineImpl();
    ~VoiceEngineImpl() override { Terminate(); }
    int Release() override { return 0; }

    // ----- VoiceEngine (devices) -----
    void SetAudioDevice(std::shared_ptr<AudioDevice> device) override EXCLUDES(mutex_);
    std::shared_ptr<AudioDevice> GetAudioDevice() override EXCLUDES(mutex_);
    std::int64_t ElapsedMs() override EXCLUDES(mutex_);

    // ----- VoEBase (engine, channels) -----
    int Init(AudioDevice* externalDevice) override EXCLUDES(mutex_);
    int Terminate() override EXCLUDES(mutex_);
    int CreateChannel() override EXCLUDES(mutex_);
    int DeleteChannel(int channel) override EXCLUDES(mutex_);
    int StartReceive(int channel) override EXCLUDES(mutex_);
    int StopReceive(int channel) override EXCLUDES(mutex_);
    int StartPlayout(int channel) override EXCLUDES(mutex_);
    int StopPlayout(int channel) override EXCLUDES(mutex_);
    int StartSend(int channel) override EXCLUDES(mutex_);
    int StopSend(int channel) override EXCLUDES(mutex_);
    int SetNetEQBGNMode(int channel, NetEqBgnModes mode) override EXCLUDES(mutex_);
    int LastError() override;

    // ----- VoENetwork (transport glue) -----
    int RegisterExternalTransport(int channel, Transport& transport) override EXCLUDES(mutex_);
    int DeRegisterExternalTransport(int channel) override EXCLUDES(mutex_);
    int ReceivedRTPPacket(int channel, const void* data, std::size_t length) override EXCLUDES(mutex_);
    int ReceivedRTCPPacket(int channel, const void* data, std::size_t length) override EXCLUDES(mutex_);

    // ----- VoECodec (codecs) -----
    int NumOfCodecs() override { return static_cast<int>(audiocodecs::List().size()); }
    int GetCodec(int index, CodecInst& codec) override;
    int SetSendCodec(int channel, const CodecInst& codec) override EXCLUDES(mutex_);
    int GetSendCodec(int channel, CodecInst& codec) override EXCLUDES(mutex_);
    int GetRecCodec(int channel, CodecInst& codec) override EXCLUDES(mutex_);
    int SetVADStatus(int channel, bool enable, VadModes mode, bool disableDTX) override EXCLUDES(mutex_);
    int GetVADStatus(int channel, bool& enabled, VadModes& mode, bool& disabledDTX) override EXCLUDES(mutex_);

    // ----- VoERTP_RTCP (statistics; FEC with the codecs) -----
    int SetRTCPStatus(int channel, bool enable) override EXCLUDES(mutex_);
    int GetRTCPStatus(int channel, bool& enabled) override EXCLUDES(mutex_);
    int GetLocalSSRC(int channel, unsigned int& ssrc) override EXCLUDES(mutex_);
    int GetRemoteSSRC(int channel, unsigned int& ssrc) override EXCLUDES(mutex_);
    int GetRTCPStatistics(int channel, CallStatistics& stats) override EXCLUDES(mutex_);
    int GetRemoteRTCPReportBlocks(int channel, std::vector<ReportBlock>* blocks) override EXCLUDES(mutex_);
    int GetRemoteRTCPSenderInfo(int channel, SenderInfo* info) override EXCLUDES(mutex_);
    int GetRTPStatistics(int channel, unsigned int& averageJitterMs, unsigned int& maxJitterMs,
                         unsigned int& discardedPackets) override EXCLUDES(mutex_);
    int SetFECStatus(int channel, bool enable, int redPayloadtype) override EXCLUDES(mutex_);
    int GetFECStatus(int channel, bool& enabled, int& redPayloadtype) override EXCLUDES(mutex_);

    // ----- VoEAudioProcessing (devices) -----
    int SetNsStatus(bool enable, NsModes mode) override EXCLUDES(mutex_);
    int GetNsStatus(bool& enabled, NsModes& mode) override EXCLUDES(mutex_);
    int SetAgcStatus(bool enable, AgcModes mode) override EXCLUDES(mutex_);
    int GetAgcStatus(bool& enabled, AgcModes& mode) override EXCLUDES(mutex_);
    int SetAgcConfig(AgcConfig config) override EXCLUDES(mutex_);
    int GetAgcConfig(AgcConfig& config) override EXCLUDES(mutex_);
    int SetEcStatus(bool enable, EcModes mode) override EXCLUDES(mutex_);
    int GetEcStatus(bool& enabled, EcModes& mode) override EXCLUDES(mutex_);
    int SetAecmMode(AecmModes mode, bool enableCNG) override EXCLUDES(mutex_);
    int EnableHighPassFilter(bool enable) override EXCLUDES(mutex_);
    bool IsHighPassFilterEnabled() override EXCLUDES(mutex_);
    int SetRxNsStatus(int channel, bool enable, NsModes mode) override EXCLUDES(mutex_);
    int SetRxAgcStatus(int channel, bool enable, AgcModes mode) override EXCLUDES(mutex_);
    int SetDelayOffsetMs(int offset) override EXCLUDES(mutex_);

    // ----- VoEHardware (devices) -----
    int GetNumOfRecordingDevices(int& devices) override;
    int GetNumOfPlayoutDevices(int& devices) override;
    int GetRecordingDeviceName(int index, char name[128], char guid[128]) override EXCLUDES(mutex_);
    int GetPlayoutDeviceName(int index, char name[128], char guid[128]) override EXCLUDES(mutex_);
    int SetRecordingDevice(int index, StereoChannel) override { return index == 0 ? 0 : Fail(kVoeInvalidArgument); }
    int SetPlayoutDevice(int index) override { return index == 0 ? 0 : Fail(kVoeInvalidArgument); }
    int SetLoudspeakerStatus(bool enable) override EXCLUDES(mutex_);
    int GetLoudspeakerStatus(bool& enabled) override EXCLUDES(mutex_);
    int GetSystemCPULoad(int& loadPercent) override;

    // ----- VoEVolumeControl (devices; the channel's mute with the channels) -----
    int SetSpeakerVolume(unsigned int volume) override EXCLUDES(mutex_);
    int GetSpeakerVolume(unsigned int& volume) override EXCLUDES(mutex_);
    int SetMicVolume(unsigned int volume) override EXCLUDES(mutex_);
    int GetMicVolume(unsigned int& volume) override EXCLUDES(mutex_);
    int SetInputMute(int channel, bool enable) override EXCLUDES(mutex_);
    int GetInputMute(int channel, bool& enabled) override EXCLUDES(mutex_);

    // ----- VoENetEqStats (statistics) -----
    int GetNetworkStatistics(int channel, NetworkStatistics& stats) override EXCLUDES(mutex_);

    // ----- VoEFile (channels; the microphone recording with the devices) -----
    int StartPlayingFileLocally(int channel, const char* file, bool loop, FileFormats, float scale, int startMs,
                                int stopMs) override EXCLUDES(mutex_);
    int StopPlayingFileLocally(int channel) override EXCLUDES(mutex_);
    int StartPlayingFileAsMicrophone(int channel, const char* file, bool loop, bool mix, FileFormats,
                                     float scale) override EXCLUDES(mutex_);
    int StopPlayingFileAsMicrophone(int channel) override EXCLUDES(mutex_);
    int StartRecordingPlayout(int channel, const char* file, const CodecInst* compression, int maxSize) override
        EXCLUDES(mutex_);
    int StopRecordingPlayout(int channel) override EXCLUDES(mutex_);
    int StartRecordingMicrophone(const char* file, const CodecInst* compression, int maxSize) override EXCLUDES(mutex_);
    int StopRecordingMicrophone() override EXCLUDES(mutex_);

    // ----- the tick (engine) -----
    void Process10ms() override EXCLUDES(mutex_);

private:
    // Runs `f` on the channel with the mutex held. `f` touches the channel
    // only: the analysis does not see the lock inside a lambda.
    template <typename F>
    int WithChannel(int channel, F f) EXCLUDES(mutex_) {
        platform::MutexLock lock(mutex_);
        Channel* c = FindChannel(channel);
        return c ? f(*c) : -1;
    }
    // The channel, or null (and LastError set).
    Channel* FindChannel(int channel) REQUIRES(mutex_);

    int Fail(int code) {
        lastError_ = code;
        return -1;
    }

    static bool IsPcmu(const CodecInst* c);

    // engine
    void TickLoop() EXCLUDES(mutex_);
    // devices
    int DeviceName(int index, char name[128], char guid[128]) EXCLUDES(mutex_);
    void MakeDeviceResamplers() REQUIRES(mutex_);
    void Capture(std::int16_t* out) REQUIRES(mutex_);
    void Playout() REQUIRES(mutex_);
    // codecs
    void Send(Channel& c, const std::int16_t* mic) REQUIRES(mutex_);
    // Fills 10 ms of a channel's received audio.
    void Receive10ms(Channel& c, std::int16_t* out) REQUIRES(mutex_);
    // transport glue
    int OnRtp(Channel& c, const std::uint8_t* data, std::size_t length) REQUIRES(mutex_);
    // Whether a packet that does not fit the channel's stream completes the
    // run of packets after which playout follows its stream.
    static bool Persists(Channel& c, const rtp::Header& h, int span);
    // Playout follows the packet's stream from this packet on.
    void TakeStream(Channel& c, const rtp::Header& h, const CodecInst& codec, int span) REQUIRES(mutex_);
    // statistics
    int OnRtcp(Channel& c, const std::uint8_t* data, std::size_t length) REQUIRES(mutex_);
    std::uint64_t NtpNow() const REQUIRES(mutex_);
    void MaybeSendRtcp(Channel& c) REQUIRES(mutex_);

    platform::Mutex mutex_;
    const bool manual_;
    const double baseSeconds_;
    std::atomic<int> lastError_{0};
    // Started by Init, joined by Terminate (which the destructor runs).
    std::thread ticker_;

    // engine
    bool initialized_ GUARDED_BY(mutex_) = false;
    bool stopTicks_ GUARDED_BY(mutex_) = false;
    std::int64_t elapsedMs_ GUARDED_BY(mutex_) = 0;
    // channels
    std::map<int, std::unique_ptr<Channel>> channels_ GUARDED_BY(mutex_);
    int nextChannel_ GUARDED_BY(mutex_) = 0;
    std::mt19937 rng_ GUARDED_BY(mutex_);
    // devices
    std::shared_ptr<AudioDevice> device_ GUARDED_BY(mutex_);
    std::unique_ptr<Resampler> fromDevice_ GUARDED_BY(mutex_), toDevice_ GUARDED_BY(mutex_);
    std::vector<std::int16_t> deviceBuffer_ GUARDED_BY(mutex_);
    std::unique_ptr<AudioProcessor> capture_ GUARDED_BY(mutex_);
    NsModes nsMode_ GUARDED_BY(mutex_) = kNsModerateSuppression;
    AgcModes agcMode_ GUARDED_BY(mutex_) = kAgcAdaptiveDigital;
    EcModes ecMode_ GUARDED_BY(mutex_) = kEcAecm;
    AecmModes aecmMode_ GUARDED_BY(mutex_) = kAecmSpeakerphone;
    bool aecmCng_ GUARDED_BY(mutex_) = true;
    AgcConfig agcConfig_ GUARDED_BY(mutex_);
    int delayOffsetMs_ GUARDED_BY(mutex_) = 0;
    bool loudspeaker_ GUARDED_BY(mutex_) = false;
    unsigned int speakerVolume_ GUARDED_BY(mutex_) = 255;
    unsigned int micVolume_ GUARDED_BY(mutex_) = 255;
    FileRecorder micRecorder_ GUARDED_BY(mutex_);
};

}  // namespace voiceengine
