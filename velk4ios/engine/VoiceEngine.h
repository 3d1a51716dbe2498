// Our voice engine: per-channel voice capture, processing, coding, RTP and
// RTCP, jitter buffering and playout, offered through the interfaces the
// media session calls (VoEBase, VoENetwork, VoECodec, VoERTP_RTCP,
// VoEAudioProcessing, VoEHardware, VoEVolumeControl, VoENetEqStats, VoEFile).
// Only the operations the media layer uses exist.
//
// Built from packaged pieces: libopus codes voice, webrtc-audio-processing
// (0.3) runs noise suppression, the high-pass filter, gain control and echo
// cancellation on 10 ms frames, speexdsp provides the jitter buffer and
// resampling; the RTP packetiser, the receiver statistics (RFC 3550) and the
// RTCP sender and receiver reports are our own.
//
// The codec list keeps the classic engine's entries in order; index 22 is
// "SILK" (payload type 124, 16000 Hz, 320 samples, mono, 32000 bit/s). No
// SILK codec is packaged, so that entry (and "ISAC" at index 0, which every
// local channel selects first) is carried by Opus restricted to its
// SILK-only wideband mode: the bytes on the wire are Opus packets. PCMU,
// PCMA and L16 are built here; entries without a packaged codec (iLBC,
// AMR-WB, G722, CN, telephone-event, red) are listed but refused as send
// codecs.
//
// The engine runs at 16 kHz mono inside; the audio device (AudioDevice.h)
// may run at another rate. Every 10 ms the engine's tick captures a frame,
// processes it, encodes and sends it on every sending channel, and mixes
// and plays the channels that play. The tick comes from a thread in real
// time, or, with SetManualTicks(true), only from Process10ms() calls, so
// tests drive two engines deterministically.
//
// Thread contract: every interface operation from any thread; the engine
// holds one lock for its channels. Received packets come in on the
// transport's thread; sends go out on the tick's thread with the engine's
// lock held, so a Transport must not call back into the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velk4ios/engine/Transport.h"

class AudioDevice;
class TraceCallback;

struct CodecInst {
    int pltype = 0;
    char plname[32] = {};
    int plfreq = 0;
    int pacsize = 0;
    int channels = 1;
    int rate = 0;
};

enum NsModes {
    kNsUnchanged = 0,
    kNsDefault,
    kNsConference,
    kNsLowSuppression,
    kNsModerateSuppression,
    kNsHighSuppression,
    kNsVeryHighSuppression
};
enum AgcModes { kAgcUnchanged = 0, kAgcDefault, kAgcAdaptiveAnalog, kAgcAdaptiveDigital, kAgcFixedDigital };
enum EcModes { kEcUnchanged = 0, kEcDefault, kEcConference, kEcAec, kEcAecm };
enum AecmModes {
    kAecmQuietEarpieceOrHeadset = 0,
    kAecmEarpiece,
    kAecmLoudEarpiece,
    kAecmSpeakerphone,
    kAecmLoudSpeakerphone
};
enum VadModes { kVadConventional = 0, kVadAggressiveLow, kVadAggressiveMid, kVadAggressiveHigh };
enum NetEqBgnModes { kBgnOn = 0, kBgnFade, kBgnOff };
enum FileFormats { kFileFormatWavFile = 1, kFileFormatPcm16kHzFile = 7 };
enum StereoChannel { kStereoLeft = 0, kStereoRight, kStereoBoth };

struct AgcConfig {
    unsigned short targetLeveldBOv = 3;
    unsigned short digitalCompressionGaindB = 9;
    bool limiterEnable = true;
};

// RTCP statistics of a channel's received stream (RFC 3550).
struct CallStatistics {
    unsigned short fractionLost = 0;  // of 255, since the last report
    unsigned int cumulativeLost = 0;
    unsigned int extendedMax = 0;    // extended highest sequence number
    unsigned int jitterSamples = 0;  // interarrival jitter, RTP units
    int rttMs = -1;
    int bytesSent = 0;
    int packetsSent = 0;
    int bytesReceived = 0;
    int packetsReceived = 0;
};

// A report block received from the remote end about our stream.
struct ReportBlock {
    unsigned int senderSSRC = 0;
    unsigned int sourceSSRC = 0;
    unsigned int fractionLost = 0;
    unsigned int cumulativeNumPacketsLost = 0;
    unsigned int extendedHighestSequenceNumber = 0;
    unsigned int interarrivalJitter = 0;
    unsigned int lastSRTimestamp = 0;
    unsigned int delaySinceLastSR = 0;
};

struct SenderInfo {
    unsigned int NTPseconds = 0;
    unsigned int NTPfraction = 0;
    unsigned int RTPtimeStamp = 0;
    unsigned int senderPacketCount = 0;
    unsigned int senderOctetCount = 0;
};

struct NetworkStatistics {
    unsigned short currentBufferSize = 0;      // ms
    unsigned short preferredBufferSize = 0;    // ms
    unsigned short currentPacketLossRate = 0;  // in Q14
    unsigned short currentExpandRate = 0;      // in Q14: share of concealed audio
    int packetsReceived = 0;
    int packetsLost = 0;
    int packetsDiscarded = 0;
    int framesConcealed = 0;
};

class VoiceEngine;

class VoEBase {
public:
    static VoEBase* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    // With no device the engine uses the default device (AudioDevice.h).
    virtual int Init(AudioDevice* externalDevice = nullptr) = 0;
    virtual int Terminate() = 0;
    virtual int CreateChannel() = 0;
    virtual int DeleteChannel(int channel) = 0;
    virtual int StartReceive(int channel) = 0;
    virtual int StopReceive(int channel) = 0;
    virtual int StartPlayout(int channel) = 0;
    virtual int StopPlayout(int channel) = 0;
    virtual int StartSend(int channel) = 0;
    virtual int StopSend(int channel) = 0;
    virtual int SetNetEQBGNMode(int channel, NetEqBgnModes mode) = 0;
    virtual int LastError() = 0;

protected:
    virtual ~VoEBase() = default;
};

class VoENetwork {
public:
    static VoENetwork* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int RegisterExternalTransport(int channel, Transport& transport) = 0;
    virtual int DeRegisterExternalTransport(int channel) = 0;
    virtual int ReceivedRTPPacket(int channel, const void* data, std::size_t length) = 0;
    virtual int ReceivedRTCPPacket(int channel, const void* data, std::size_t length) = 0;

protected:
    virtual ~VoENetwork() = default;
};

class VoECodec {
public:
    static VoECodec* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int NumOfCodecs() = 0;
    virtual int GetCodec(int index, CodecInst& codec) = 0;
    virtual int SetSendCodec(int channel, const CodecInst& codec) = 0;
    virtual int GetSendCodec(int channel, CodecInst& codec) = 0;
    virtual int GetRecCodec(int channel, CodecInst& codec) = 0;
    virtual int SetVADStatus(int channel, bool enable, VadModes mode = kVadConventional, bool disableDTX = false) = 0;
    virtual int GetVADStatus(int channel, bool& enabled, VadModes& mode, bool& disabledDTX) = 0;

protected:
    virtual ~VoECodec() = default;
};

class VoERTP_RTCP {
public:
    static VoERTP_RTCP* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int SetRTCPStatus(int channel, bool enable) = 0;
    virtual int GetRTCPStatus(int channel, bool& enabled) = 0;
    virtual int GetLocalSSRC(int channel, unsigned int& ssrc) = 0;
    virtual int GetRemoteSSRC(int channel, unsigned int& ssrc) = 0;
    virtual int GetRTCPStatistics(int channel, CallStatistics& stats) = 0;
    virtual int GetRemoteRTCPReportBlocks(int channel, std::vector<ReportBlock>* blocks) = 0;
    virtual int GetRemoteRTCPSenderInfo(int channel, SenderInfo* info) = 0;
    virtual int GetRTPStatistics(int channel, unsigned int& averageJitterMs, unsigned int& maxJitterMs,
                                 unsigned int& discardedPackets) = 0;
    virtual int SetFECStatus(int channel, bool enable, int redPayloadtype = -1) = 0;
    virtual int GetFECStatus(int channel, bool& enabled, int& redPayloadtype) = 0;

protected:
    virtual ~VoERTP_RTCP() = default;
};

class VoEAudioProcessing {
public:
    static VoEAudioProcessing* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int SetNsStatus(bool enable, NsModes mode = kNsUnchanged) = 0;
    virtual int GetNsStatus(bool& enabled, NsModes& mode) = 0;
    virtual int SetAgcStatus(bool enable, AgcModes mode = kAgcUnchanged) = 0;
    virtual int GetAgcStatus(bool& enabled, AgcModes& mode) = 0;
    virtual int SetAgcConfig(AgcConfig config) = 0;
    virtual int GetAgcConfig(AgcConfig& config) = 0;
    // Both kEcAec and kEcAecm run the full echo canceller: the packaged
    // mobile canceller showed no measurable effect here.
    virtual int SetEcStatus(bool enable, EcModes mode = kEcUnchanged) = 0;
    virtual int GetEcStatus(bool& enabled, EcModes& mode) = 0;
    virtual int SetAecmMode(AecmModes mode = kAecmSpeakerphone, bool enableCNG = true) = 0;
    virtual int EnableHighPassFilter(bool enable) = 0;
    virtual bool IsHighPassFilterEnabled() = 0;
    virtual int SetRxNsStatus(int channel, bool enable, NsModes mode = kNsUnchanged) = 0;
    virtual int SetRxAgcStatus(int channel, bool enable, AgcModes mode = kAgcUnchanged) = 0;
    // The delay between a frame played and its echo in the capture, which
    // the echo canceller needs (ms).
    virtual int SetDelayOffsetMs(int offset) = 0;

protected:
    virtual ~VoEAudioProcessing() = default;
};

class VoEHardware {
public:
    static VoEHardware* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int GetNumOfRecordingDevices(int& devices) = 0;
    virtual int GetNumOfPlayoutDevices(int& devices) = 0;
    virtual int GetRecordingDeviceName(int index, char name[128], char guid[128]) = 0;
    virtual int GetPlayoutDeviceName(int index, char name[128], char guid[128]) = 0;
    virtual int SetRecordingDevice(int index, StereoChannel channel = kStereoBoth) = 0;
    virtual int SetPlayoutDevice(int index) = 0;
    virtual int SetLoudspeakerStatus(bool enable) = 0;
    virtual int GetLoudspeakerStatus(bool& enabled) = 0;
    virtual int GetSystemCPULoad(int& loadPercent) = 0;

protected:
    virtual ~VoEHardware() = default;
};

class VoEVolumeControl {
public:
    static VoEVolumeControl* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int SetSpeakerVolume(unsigned int volume) = 0;  // 0 to 255
    virtual int GetSpeakerVolume(unsigned int& volume) = 0;
    virtual int SetMicVolume(unsigned int volume) = 0;  // 0 to 255
    virtual int GetMicVolume(unsigned int& volume) = 0;
    virtual int SetInputMute(int channel, bool enable) = 0;
    virtual int GetInputMute(int channel, bool& enabled) = 0;

protected:
    virtual ~VoEVolumeControl() = default;
};

class VoENetEqStats {
public:
    static VoENetEqStats* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int GetNetworkStatistics(int channel, NetworkStatistics& stats) = 0;

protected:
    virtual ~VoENetEqStats() = default;
};

class VoEFile {
public:
    static VoEFile* GetInterface(VoiceEngine* engine);
    virtual int Release() = 0;
    virtual int StartPlayingFileLocally(int channel, const char* file, bool loop = false,
                                        FileFormats format = kFileFormatWavFile, float volumeScaling = 1.0f,
                                        int startPointMs = 0, int stopPointMs = 0) = 0;
    virtual int StopPlayingFileLocally(int channel) = 0;
    virtual int StartPlayingFileAsMicrophone(int channel, const char* file, bool loop = false,
                                             bool mixWithMicrophone = false, FileFormats format = kFileFormatWavFile,
                                             float volumeScaling = 1.0f) = 0;
    virtual int StopPlayingFileAsMicrophone(int channel) = 0;
    // Records as a WAV file; `compression` PCMU gives mu-law, otherwise 16-bit PCM.
    virtual int StartRecordingPlayout(int channel, const char* file, const CodecInst* compression = nullptr,
                                      int maxSizeBytes = -1) = 0;
    virtual int StopRecordingPlayout(int channel) = 0;
    virtual int StartRecordingMicrophone(const char* file, const CodecInst* compression = nullptr,
                                         int maxSizeBytes = -1) = 0;
    virtual int StopRecordingMicrophone() = 0;

protected:
    virtual ~VoEFile() = default;
};

class VoiceEngine {
public:
    static VoiceEngine* Create();
    static bool Delete(VoiceEngine*& engine);

    // Trace settings of the process (Trace.h), as the engines offer them.
    static int SetTraceFilter(unsigned int filter);
    static int SetTraceFile(const char* fileName, bool addFileCounter = false);
    static int SetTraceCallback(TraceCallback* callback);

    // Whether new engines tick in real time (false, the default) or only
    // from Process10ms() (true). Set before Create.
    static void SetManualTicks(bool manual);
    // Test tooling: the next `count` VoEBase::Init calls of any engine fail.
    static void FailInitForTesting(int count);

    // Replaces the audio device (the default is AudioDevice::CreateDefault()).
    virtual void SetAudioDevice(std::shared_ptr<AudioDevice> device) = 0;
    virtual std::shared_ptr<AudioDevice> GetAudioDevice() = 0;
    // Runs one 10 ms tick: capture, process, send; receive, mix, play.
    virtual void Process10ms() = 0;
    // Milliseconds of audio the engine has run.
    virtual std::int64_t ElapsedMs() = 0;

protected:
    VoiceEngine() = default;
    virtual ~VoiceEngine() = default;
};
