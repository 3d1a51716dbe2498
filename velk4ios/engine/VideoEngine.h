// Our video engine: the bookkeeping of video channels, codecs, capture
// devices, renderers and RTP settings behind the interfaces the media
// session calls (ViEBase, ViECapture, ViERender, ViECodec, ViENetwork,
// ViERTP_RTCP). No video is coded or carried: the system has no camera
// capture (the platform's camera is a stand-in without pixels from a
// sensor) and no video codec library is part of the build. Received video
// packets are counted per channel; the capture device list holds the
// platform camera when the device has one.
//
// Thread contract: every operation from any thread, under the engine's lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velk4ios/engine/Transport.h"

// Declares the data types and the six interface classes of the video engine. A caller makes an
// engine with VideoEngine::Create, obtains each interface with its static GetInterface(engine) and
// gives it back with Release. The protected destructors keep callers from deleting an engine or an
// interface directly. Channels are named by the int that ViEBase::CreateChannel writes back,
// capture devices by the id from ViECapture::AllocateCaptureDevice and renderers by the renderId
// the caller picks. The channel, capture and render calls are keyed by these ids.
enum VideoCodecType { kVideoCodecVP8 = 0, kVideoCodecI420, kVideoCodecRED, kVideoCodecULPFEC, kVideoCodecUnknown };
enum ViERTCPMode { kRtcpNone = 0, kRtcpCompound_RFC4585 = 1, kRtcpNonCompound_RFC5506 = 2 };
enum ViEKeyFrameRequestMethod {
    kViEKeyFrameRequestNone = 0,
    kViEKeyFrameRequestPliRtcp,
    kViEKeyFrameRequestFirRtp,
    kViEKeyFrameRequestFirRtcp
};
// Each enumerator's value is its angle in degrees, so a cast gives the rotation directly.
enum RotateCapturedFrame {
    RotateCapturedFrame_0 = 0,
    RotateCapturedFrame_90 = 90,
    RotateCapturedFrame_180 = 180,
    RotateCapturedFrame_270 = 270
};

struct VideoCodecVP8 {
    bool feedbackModeOn = false;
    bool pictureLossIndicationOn = false;
};

// Describes a send or receive codec as ViECodec exchanges it. plName is a fixed 32-byte buffer, so
// a name must fit in 31 characters plus its terminator. The vp8 member carries the VP8 feedback
// flags.
struct VideoCodec {
    VideoCodecType codecType = kVideoCodecUnknown;
    char plName[32] = {};
    unsigned char plType = 0;
    unsigned short width = 0;
    unsigned short height = 0;
    unsigned int startBitrate = 0;
    unsigned int maxBitrate = 0;
    unsigned int minBitrate = 0;
    unsigned char maxFramerate = 0;
    VideoCodecVP8 vp8;
};

// All fields are zero by default, and StartCapture takes such a default-constructed value when no
// capability is given.
struct CaptureCapability {
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int maxFPS = 0;
};

// Gets the outgoing frame and bit rates of a channel. It is set per channel with
// ViECodec::RegisterEncoderObserver and cleared with DeregisterEncoderObserver.
class ViEEncoderObserver {
public:
    virtual ~ViEEncoderObserver() = default;
    virtual void OutgoingRate(int channel, unsigned int framerate, unsigned int bitrate) = 0;
};

// Callbacks about a channel's received video: codec changes, the receive codec, incoming rates and
// requests for a new key frame. They are registered per channel through
// ViECodec::RegisterDecoderObserver.
class ViEDecoderObserver {
public:
    virtual ~ViEDecoderObserver() = default;
    virtual void IncomingCodecChanged(int channel, const VideoCodec& codec) = 0;
    virtual void IncomingReceiveCodec(int channel, const VideoCodec& codec) = 0;
    virtual void IncomingRate(int channel, unsigned int framerate, unsigned int bitrate) = 0;
    virtual void RequestNewKeyFrame(int channel) = 0;
};

class TraceCallback;
// Needed only for ViEBase::SetVoiceEngine, which takes a voice engine.
class VoiceEngine;
class VideoEngine;

class ViEBase {
public:
    static ViEBase* GetInterface(VideoEngine* engine);
    virtual int Release() = 0;
    virtual int Init() = 0;
    virtual int SetVoiceEngine(VoiceEngine* voiceEngine) = 0;
    // The new channel's id comes back through the reference, and the return value is the status.
    virtual int CreateChannel(int& channel) = 0;
    virtual int DeleteChannel(int channel) = 0;
    virtual int StartSend(int channel) = 0;
    virtual int StopSend(int channel) = 0;
    virtual int StartReceive(int channel) = 0;
    virtual int StopReceive(int channel) = 0;

protected:
    virtual ~ViEBase() = default;
};

class ViECapture {
public:
    static ViECapture* GetInterface(VideoEngine* engine);
    virtual int Release() = 0;
    virtual int NumberOfCaptureDevices() = 0;
    // Fills the caller's name and uniqueId buffers, whose sizes are given by nameLength and
    // uniqueIdLength.
    virtual int GetCaptureDevice(unsigned int index, char* name, unsigned int nameLength, char* uniqueId,
                                 unsigned int uniqueIdLength) = 0;
    // Takes a uniqueId as GetCaptureDevice reports it. The captureId written back is what
    // ConnectCaptureDevice, StartCapture, StopCapture, SetRotateCapturedFrames and
    // ReleaseCaptureDevice take.
    virtual int AllocateCaptureDevice(const char* uniqueId, unsigned int uniqueIdLength, int& captureId) = 0;
    virtual int ReleaseCaptureDevice(int captureId) = 0;
    virtual int ConnectCaptureDevice(int captureId, int channel) = 0;
    // Takes the channel rather than the captureId: the channel alone identifies the connection to
    // drop.
    virtual int DisconnectCaptureDevice(int channel) = 0;
    virtual int StartCapture(int captureId, const CaptureCapability& capability = CaptureCapability()) = 0;
    virtual int StopCapture(int captureId) = 0;
    virtual int SetRotateCapturedFrames(int captureId, RotateCapturedFrame rotation) = 0;
    // Keyed by the device's unique id, not by a captureId.
    virtual int GetOrientation(const char* uniqueId, RotateCapturedFrame& orientation) = 0;

protected:
    virtual ~ViECapture() = default;
};

class ViERender {
public:
    static ViERender* GetInterface(VideoEngine* engine);
    virtual int Release() = 0;
    // The window is an opaque pointer, and zOrder and the four edges place the renderer. The
    // renderId chosen here is what StartRender, StopRender and RemoveRenderer take.
    virtual int AddRenderer(int renderId, void* window, unsigned int zOrder, float left, float top, float right,
                            float bottom) = 0;
    virtual int RemoveRenderer(int renderId) = 0;
    virtual int StartRender(int renderId) = 0;
    virtual int StopRender(int renderId) = 0;

protected:
    virtual ~ViERender() = default;
};

class ViECodec {
public:
    static ViECodec* GetInterface(VideoEngine* engine);
    virtual int Release() = 0;
    virtual int NumberOfCodecs() = 0;
    // The index is an unsigned char, so at most 256 codecs can be addressed; NumberOfCodecs gives
    // the count.
    virtual int GetCodec(unsigned char index, VideoCodec& codec) = 0;
    virtual int SetSendCodec(int channel, const VideoCodec& codec) = 0;
    virtual int GetSendCodec(int channel, VideoCodec& codec) = 0;
    virtual int SetReceiveCodec(int channel, const VideoCodec& codec) = 0;
    virtual int RegisterEncoderObserver(int channel, ViEEncoderObserver& observer) = 0;
    virtual int DeregisterEncoderObserver(int channel) = 0;
    virtual int RegisterDecoderObserver(int channel, ViEDecoderObserver& observer) = 0;
    virtual int DeregisterDecoderObserver(int channel) = 0;

protected:
    virtual ~ViECodec() = default;
};

class ViENetwork {
public:
    static ViENetwork* GetInterface(VideoEngine* engine);
    virtual int Release() = 0;
    // Sets the Transport for the channel's outgoing RTP and RTCP until DeregisterSendTransport is
    // called.
    virtual int RegisterSendTransport(int channel, Transport& transport) = 0;
    virtual int DeregisterSendTransport(int channel) = 0;
    // Packets from the network are handed in per channel, with their length in bytes.
    virtual int ReceivedRTPPacket(int channel, const void* data, std::size_t length) = 0;
    virtual int ReceivedRTCPPacket(int channel, const void* data, std::size_t length) = 0;
    virtual int SetMTU(int channel, unsigned int mtu) = 0;

protected:
    virtual ~ViENetwork() = default;
};

class ViERTP_RTCP {
public:
    static ViERTP_RTCP* GetInterface(VideoEngine* engine);
    virtual int Release() = 0;
    virtual int SetRTCPStatus(int channel, ViERTCPMode mode) = 0;
    virtual int SetKeyFrameRequestMethod(int channel, ViEKeyFrameRequestMethod method) = 0;
    virtual int SetNACKStatus(int channel, bool enable) = 0;
    // redPayloadType and fecPayloadType are the RTP payload types of the RED and ULPFEC packets.
    virtual int SetFECStatus(int channel, bool enable, unsigned char redPayloadType, unsigned char fecPayloadType) = 0;
    virtual int SetHybridNACKFECStatus(int channel, bool enable, unsigned char redPayloadType,
                                       unsigned char fecPayloadType) = 0;
    virtual int SetRembStatus(int channel, bool sender, bool receiver) = 0;
    virtual int SetTMMBRStatus(int channel, bool enable) = 0;
    virtual int GetLocalSSRC(int channel, unsigned int& ssrc) = 0;
    virtual int GetRemoteSSRC(int channel, unsigned int& ssrc) = 0;
    virtual int GetBandwidthUsage(int channel, unsigned int& total, unsigned int& video, unsigned int& fec,
                                  unsigned int& nack) = 0;
    // Unlike the other getters, the two estimate calls write through a pointer instead of a
    // reference.
    virtual int GetEstimatedSendBandwidth(int channel, unsigned int* estimate) = 0;
    virtual int GetEstimatedReceiveBandwidth(int channel, unsigned int* estimate) = 0;
    virtual int GetRTPStatistics(int channel, unsigned int& bytesSent, unsigned int& packetsSent,
                                 unsigned int& bytesReceived, unsigned int& packetsReceived) = 0;
    // Both report calls return the report-block figures through their references: fraction lost,
    // cumulative loss, extended highest sequence number, jitter and round-trip time in
    // milliseconds.
    virtual int GetSentRTCPStatistics(int channel, unsigned short& fractionLost, unsigned int& cumulativeLost,
                                      unsigned int& extendedMax, unsigned int& jitter, int& rttMs) = 0;
    virtual int GetReceivedRTCPStatistics(int channel, unsigned short& fractionLost, unsigned int& cumulativeLost,
                                          unsigned int& extendedMax, unsigned int& jitter, int& rttMs) = 0;
    virtual int SetCurResolution(int channel, int width, int height, int framerate) = 0;

protected:
    virtual ~ViERTP_RTCP() = default;
};

// Only Create makes an engine, since the constructor is protected, and Delete takes the pointer by
// reference. The trace calls are static and take no engine.
class VideoEngine {
public:
    static VideoEngine* Create();
    static bool Delete(VideoEngine*& engine);
    static int SetTraceFilter(unsigned int filter);
    static int SetTraceFile(const char* fileName, bool addFileCounter = false);
    static int SetTraceCallback(TraceCallback* callback);

protected:
    VideoEngine() = default;
    virtual ~VideoEngine() = default;
};
