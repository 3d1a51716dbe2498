// The video engine's bookkeeping (see VideoEngine.h): channels with their
// settings and counters, the codec list (VP8, I420, RED, ULPFEC), the
// platform camera as the one capture device, and renderers by id.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/services/Camera.h"
#include "velk4ios/Trace.h"
#include "velk4ios/engine/VideoEngine.h"

namespace {

// Holds what the engine keeps per video channel: only the received byte and packet counters change
// as media arrives, and everything else is whatever the setters last stored.
struct VideoChannelState {
    bool sending = false;
    bool receiving = false;
    Transport* transport = nullptr;
    // SetMTU only accepts values from 28 to 1500, so 1500 is also the largest MTU a channel can
    // hold.
    unsigned int mtu = 1500;
    ViERTCPMode rtcp = kRtcpNone;
    ViEKeyFrameRequestMethod keyFrame = kViEKeyFrameRequestNone;
    bool nack = false, fec = false, hybrid = false, remb = false, tmmbr = false;
    VideoCodec sendCodec;
    VideoCodec receiveCodec;
    ViEEncoderObserver* encoderObserver = nullptr;
    ViEDecoderObserver* decoderObserver = nullptr;
    // A capture id of -1 means no capture device is connected; DisconnectCaptureDevice refuses a
    // channel in that state.
    int captureId = -1;
    unsigned int ssrc = 0;
    unsigned int bytesReceived = 0, packetsReceived = 0;
    // Width, height and frame rate, in that order, as last given to SetCurResolution.
    unsigned int resolution[3] = {};
};

// Tracks an allocated capture device: the unique id it was allocated with, whether StartCapture
// has run, and the rotation last set.
struct CaptureState {
    std::string uniqueId;
    bool capturing = false;
    RotateCapturedFrame rotation = RotateCapturedFrame_0;
};

const char kCameraName[] = "Camera";
// This is the only unique id that AllocateCaptureDevice and GetOrientation accept;
// GetCaptureDevice hands it out for index 0.
const char kCameraId[] = "platform-camera-0";

// Builds a codec entry with the same defaults for every type: 352x288, start bitrate 300, range 30
// to 1000, up to 30 frames per second. snprintf cuts the name to fit plName and always terminates
// it.
VideoCodec makeCodec(VideoCodecType type, const char* name, unsigned char pt) {
    VideoCodec c;
    c.codecType = type;
    std::snprintf(c.plName, sizeof c.plName, "%s", name);
    c.plType = pt;
    c.width = 352;
    c.height = 288;
    c.startBitrate = 300;
    c.maxBitrate = 1000;
    c.minBitrate = 30;
    c.maxFramerate = 30;
    return c;
}

// A single object implements every video interface, so each GetInterface below returns this same
// instance, cast to the interface asked for.
class VideoEngineImpl final : public VideoEngine,
                              public ViEBase,
                              public ViECapture,
                              public ViERender,
                              public ViECodec,
                              public ViENetwork,
                              public ViERTP_RTCP {
public:
    ~VideoEngineImpl() override = default;

    // There is no reference counting; Release always returns 0, and only VideoEngine::Delete frees
    // the object.
    int Release() override { return 0; }

    // ViEBase
    int Init() override { return 0; }
    // The pointer is stored without taking the mutex.
    int SetVoiceEngine(VoiceEngine* voiceEngine) override {
        voice_ = voiceEngine;
        return 0;
    }
    // Channel ids count up from 0 and are never reused after DeleteChannel. The local SSRC is
    // derived from the id, so channel 2 gets 0x56000002.
    int CreateChannel(int& channel) override {
        std::lock_guard lock(mutex_);
        channel = nextChannel_++;
        channels_[channel].ssrc = 0x56000000u + static_cast<unsigned>(channel);
        return 0;
    }
    // Returns -1 for an unknown id; otherwise the channel's settings and counters are dropped.
    int DeleteChannel(int channel) override { return erase(channel); }
    int StartSend(int channel) override {
        return with(channel, [](VideoChannelState& c) { c.sending = true; });
    }
    int StopSend(int channel) override {
        return with(channel, [](VideoChannelState& c) { c.sending = false; });
    }
    int StartReceive(int channel) override {
        return with(channel, [](VideoChannelState& c) { c.receiving = true; });
    }
    int StopReceive(int channel) override {
        return with(channel, [](VideoChannelState& c) { c.receiving = false; });
    }

    // ViECapture
    int NumberOfCaptureDevices() override { return platform::Camera::shared().isAvailable() ? 1 : 0; }
    // Only index 0 exists, and only while the platform camera reports itself available. The name
    // and id are truncated to the given lengths, and a length of 0 writes nothing.
    int GetCaptureDevice(unsigned int index, char* name, unsigned int nameLength, char* uniqueId,
                         unsigned int uniqueIdLength) override {
        if (static_cast<int>(index) >= NumberOfCaptureDevices() || !name || !uniqueId) return -1;
        std::snprintf(name, nameLength, "%s", kCameraName);
        std::snprintf(uniqueId, uniqueIdLength, "%s", kCameraId);
        return 0;
    }
    // The camera can be allocated only once at a time: a second allocation with the same id fails
    // until ReleaseCaptureDevice. Capture ids come from their own counter, so the first one is
    // 1000.
    int AllocateCaptureDevice(const char* uniqueId, unsigned int, int& captureId) override {
        std::lock_guard lock(mutex_);
        if (!uniqueId || std::strcmp(uniqueId, kCameraId) != 0 || NumberOfCaptureDevices() < 1) return -1;
        for (auto& [id, c] : captures_) {
            if (c.uniqueId == uniqueId) return -1;  // already allocated
        }
        captureId = nextCapture_++;
        captures_[captureId].uniqueId = uniqueId;
        return 0;
    }
    int ReleaseCaptureDevice(int captureId) override {
        std::lock_guard lock(mutex_);
        return captures_.erase(captureId) ? 0 : -1;
    }
    // Connecting replaces any capture id the channel held before. Only the id is recorded, and
    // each of several channels may hold the same one.
    int ConnectCaptureDevice(int captureId, int channel) override {
        std::lock_guard lock(mutex_);
        auto c = channels_.find(channel);
        if (c == channels_.end() || !captures_.count(captureId)) return -1;
        c->second.captureId = captureId;
        return 0;
    }
    int DisconnectCaptureDevice(int channel) override {
        std::lock_guard lock(mutex_);
        auto c = channels_.find(channel);
        if (c == channels_.end() || c->second.captureId < 0) return -1;
        c->second.captureId = -1;
        return 0;
    }
    // The capability argument is ignored. Starting a device that is already capturing still
    // returns 0.
    int StartCapture(int captureId, const CaptureCapability&) override {
        std::lock_guard lock(mutex_);
        auto c = captures_.find(captureId);
        if (c == captures_.end()) return -1;
        c->second.capturing = true;
        return 0;
    }
    // Fails for a device that is not capturing, so a second StopCapture returns -1.
    int StopCapture(int captureId) override {
        std::lock_guard lock(mutex_);
        auto c = captures_.find(captureId);
        if (c == captures_.end() || !c->second.capturing) return -1;
        c->second.capturing = false;
        return 0;
    }
    int SetRotateCapturedFrames(int captureId, RotateCapturedFrame rotation) override {
        std::lock_guard lock(mutex_);
        auto c = captures_.find(captureId);
        if (c == captures_.end()) return -1;
        c->second.rotation = rotation;
        return 0;
    }
    // Answers for the camera's id whether or not it has been allocated, and always reports 90
    // degrees.
    int GetOrientation(const char* uniqueId, RotateCapturedFrame& orientation) override {
        if (!uniqueId || std::strcmp(uniqueId, kCameraId) != 0) return -1;
        orientation = RotateCapturedFrame_90;  // a phone's back camera sits in landscape
        return 0;
    }

    // ViERender
    int AddRenderer(int renderId, void* window, unsigned int, float, float, float, float) override {
        std::lock_guard lock(mutex_);
        // A render id may be added only once and needs a non-null window. The bool stored is
        // whether rendering is started, and it begins false.
        if (!window || renderers_.count(renderId)) return -1;
        renderers_[renderId] = false;
        return 0;
    }
    int RemoveRenderer(int renderId) override {
        std::lock_guard lock(mutex_);
        return renderers_.erase(renderId) ? 0 : -1;
    }
    // Both calls only flip the stored flag; an unknown render id gives -1.
    int StartRender(int renderId) override { return setRender(renderId, true); }
    int StopRender(int renderId) override { return setRender(renderId, false); }

    // ViECodec
    int NumberOfCodecs() override { return 4; }
    // Each call builds a fresh entry with payload types VP8 100, I420 124, RED 96 and ULPFEC 97.
    // Indexes 4 to 255 return -1, which matches NumberOfCodecs.
    int GetCodec(unsigned char index, VideoCodec& codec) override {
        switch (index) {
            case 0:
                codec = makeCodec(kVideoCodecVP8, "VP8", 100);
                return 0;
            case 1:
                codec = makeCodec(kVideoCodecI420, "I420", 124);
                return 0;
            case 2:
                codec = makeCodec(kVideoCodecRED, "RED", 96);
                return 0;
            case 3:
                codec = makeCodec(kVideoCodecULPFEC, "ULPFEC", 97);
                return 0;
            default:
                return -1;
        }
    }
    int SetSendCodec(int channel, const VideoCodec& codec) override {
        // Only VP8 and I420 can be sent; RED and ULPFEC, though listed, are refused. The type is
        // checked before the channel, so a bad type on an unknown channel also gives -1.
        if (codec.codecType != kVideoCodecVP8 && codec.codecType != kVideoCodecI420) return -1;
        return with(channel, [&](VideoChannelState& c) { c.sendCodec = codec; });
    }
    int GetSendCodec(int channel, VideoCodec& codec) override {
        return with(channel, [&](VideoChannelState& c) { codec = c.sendCodec; });
    }
    int SetReceiveCodec(int channel, const VideoCodec& codec) override {
        // Unlike the send side, any codec type is stored as given.
        return with(channel, [&](VideoChannelState& c) { c.receiveCodec = codec; });
    }
    int RegisterEncoderObserver(int channel, ViEEncoderObserver& observer) override {
        // Observers are kept as raw pointers, so the caller must keep each one alive until it is
        // deregistered or the channel is deleted.
        return with(channel, [&](VideoChannelState& c) { c.encoderObserver = &observer; });
    }
    int DeregisterEncoderObserver(int channel) override {
        return with(channel, [&](VideoChannelState& c) { c.encoderObserver = nullptr; });
    }
    int RegisterDecoderObserver(int channel, ViEDecoderObserver& observer) override {
        return with(channel, [&](VideoChannelState& c) { c.decoderObserver = &observer; });
    }
    int DeregisterDecoderObserver(int channel) override {
        return with(channel, [&](VideoChannelState& c) { c.decoderObserver = nullptr; });
    }

    // ViENetwork
    int RegisterSendTransport(int channel, Transport& transport) override {
        // The transport is kept as a raw pointer under the same lifetime rule as the observers.
        return with(channel, [&](VideoChannelState& c) { c.transport = &transport; });
    }
    int DeregisterSendTransport(int channel) override {
        return with(channel, [&](VideoChannelState& c) { c.transport = nullptr; });
    }
    // RTP and RTCP packets are both counted into the same received counters. Their contents are
    // not read.
    int ReceivedRTPPacket(int channel, const void*, std::size_t length) override { return count(channel, length); }
    int ReceivedRTCPPacket(int channel, const void*, std::size_t length) override { return count(channel, length); }
    int SetMTU(int channel, unsigned int mtu) override {
        // The range is inclusive, 28 to 1500, and is checked before the channel lookup.
        if (mtu < 28 || mtu > 1500) return -1;
        return with(channel, [&](VideoChannelState& c) { c.mtu = mtu; });
    }

    // ViERTP_RTCP
    int SetRTCPStatus(int channel, ViERTCPMode mode) override {
        return with(channel, [&](VideoChannelState& c) { c.rtcp = mode; });
    }
    int SetKeyFrameRequestMethod(int channel, ViEKeyFrameRequestMethod method) override {
        return with(channel, [&](VideoChannelState& c) { c.keyFrame = method; });
    }
    int SetNACKStatus(int channel, bool enable) override {
        return with(channel, [&](VideoChannelState& c) { c.nack = enable; });
    }
    int SetFECStatus(int channel, bool enable, unsigned char, unsigned char) override {
        return with(channel, [&](VideoChannelState& c) { c.fec = enable; });
    }
    int SetHybridNACKFECStatus(int channel, bool enable, unsigned char, unsigned char) override {
        return with(channel, [&](VideoChannelState& c) { c.hybrid = enable; });
    }
    int SetRembStatus(int channel, bool sender, bool receiver) override {
        // Sending and receiving REMB share one flag, set if either is requested.
        return with(channel, [&](VideoChannelState& c) { c.remb = sender || receiver; });
    }
    int SetTMMBRStatus(int channel, bool enable) override {
        return with(channel, [&](VideoChannelState& c) { c.tmmbr = enable; });
    }
    int GetLocalSSRC(int channel, unsigned int& ssrc) override {
        return with(channel, [&](VideoChannelState& c) { ssrc = c.ssrc; });
    }
    int GetRemoteSSRC(int channel, unsigned int& ssrc) override {
        // The remote SSRC is reported as 0 for any existing channel; an unknown channel still
        // gives -1.
        return with(channel, [&](VideoChannelState&) { ssrc = 0; });
    }
    int GetBandwidthUsage(int channel, unsigned int& total, unsigned int& video, unsigned int& fec,
                          unsigned int& nack) override {
        // All four usage figures are reported as 0 for any existing channel.
        return with(channel, [&](VideoChannelState&) { total = video = fec = nack = 0; });
    }
    int GetEstimatedSendBandwidth(int channel, unsigned int* estimate) override {
        // A null output pointer is refused before the channel lookup; the estimate is always 0.
        if (!estimate) return -1;
        return with(channel, [&](VideoChannelState&) { *estimate = 0; });
    }
    int GetEstimatedReceiveBandwidth(int channel, unsigned int* estimate) override {
        if (!estimate) return -1;
        return with(channel, [&](VideoChannelState&) { *estimate = 0; });
    }
    int GetRTPStatistics(int channel, unsigned int& bytesSent, unsigned int& packetsSent, unsigned int& bytesReceived,
                         unsigned int& packetsReceived) override {
        // The sent figures are always 0, and the received figures come from count().
        return with(channel, [&](VideoChannelState& c) {
            bytesSent = packetsSent = 0;
            bytesReceived = c.bytesReceived;
            packetsReceived = c.packetsReceived;
        });
    }
    int GetSentRTCPStatistics(int channel, unsigned short& fractionLost, unsigned int& cumulativeLost,
                              unsigned int& extendedMax, unsigned int& jitter, int& rttMs) override {
        return with(channel, [&](VideoChannelState&) {
            fractionLost = 0;
            cumulativeLost = extendedMax = jitter = 0;
            rttMs = 0;
        });
    }
    int GetReceivedRTCPStatistics(int channel, unsigned short& fractionLost, unsigned int& cumulativeLost,
                                  unsigned int& extendedMax, unsigned int& jitter, int& rttMs) override {
        // Received RTCP figures come from the same code as the sent ones, so both report zeros.
        return GetSentRTCPStatistics(channel, fractionLost, cumulativeLost, extendedMax, jitter, rttMs);
    }
    // Negative inputs wrap when cast; a width of -1 is stored as 4294967295 when unsigned int is
    // 32 bits.
    int SetCurResolution(int channel, int width, int height, int framerate) override {
        return with(channel, [&](VideoChannelState& c) {
            c.resolution[0] = static_cast<unsigned>(width);
            c.resolution[1] = static_cast<unsigned>(height);
            c.resolution[2] = static_cast<unsigned>(framerate);
        });
    }

private:
    // Runs f on the channel while holding mutex_, and returns -1 without calling f if the id is
    // unknown. std::mutex is not recursive, so f must not call anything that locks mutex_ again.
    template <typename F>
    int with(int channel, F f) {
        std::lock_guard lock(mutex_);
        auto c = channels_.find(channel);
        if (c == channels_.end()) return -1;
        f(c->second);
        return 0;
    }
    int erase(int channel) {
        std::lock_guard lock(mutex_);
        return channels_.erase(channel) ? 0 : -1;
    }
    // Counts only while the channel is receiving, though the call still returns 0 otherwise. The
    // counters are unsigned and wrap on overflow.
    int count(int channel, std::size_t length) {
        return with(channel, [&](VideoChannelState& c) {
            if (!c.receiving) return;
            c.bytesReceived += static_cast<unsigned>(length);
            ++c.packetsReceived;
        });
    }
    int setRender(int renderId, bool on) {
        std::lock_guard lock(mutex_);
        auto r = renderers_.find(renderId);
        if (r == renderers_.end()) return -1;
        r->second = on;
        return 0;
    }

    // Guards the three maps and both id counters.
    std::mutex mutex_;
    VoiceEngine* voice_ = nullptr;
    std::map<int, VideoChannelState> channels_;
    std::map<int, CaptureState> captures_;
    std::map<int, bool> renderers_;
    int nextChannel_ = 0;
    // The capture id counter starts at 1000, separate from the channel counter.
    int nextCapture_ = 1000;
};

// The static_cast holds because Create is the only source of VideoEngine objects in this file, and
// it always makes a VideoEngineImpl.
VideoEngineImpl* impl(VideoEngine* e) {
    return static_cast<VideoEngineImpl*>(e);
}

}  // namespace

VideoEngine* VideoEngine::Create() {
    return new VideoEngineImpl();
}

// Deleting a null engine is a no-op. The caller's pointer is cleared and the result is always
// true.
bool VideoEngine::Delete(VideoEngine*& engine) {
    delete impl(engine);
    engine = nullptr;
    return true;
}

// The unsigned filter is passed on as an int, so values above INT_MAX convert to negative.
int VideoEngine::SetTraceFilter(unsigned int filter) {
    Trace::SetLevelFilter(static_cast<int>(filter));
    return 0;
}

// A null name is passed on as an empty string, and the second argument is ignored.
int VideoEngine::SetTraceFile(const char* fileName, bool) {
    return Trace::SetTraceFile(fileName ? fileName : "");
}

int VideoEngine::SetTraceCallback(TraceCallback* callback) {
    Trace::SetTraceCallback(callback);
    return 0;
}

// Each GetInterface returns the same engine object upcast to the interface asked for, or null for
// a null engine.
ViEBase* ViEBase::GetInterface(VideoEngine* e) {
    return e ? impl(e) : nullptr;
}
ViECapture* ViECapture::GetInterface(VideoEngine* e) {
    return e ? impl(e) : nullptr;
}
ViERender* ViERender::GetInterface(VideoEngine* e) {
    return e ? impl(e) : nullptr;
}
ViECodec* ViECodec::GetInterface(VideoEngine* e) {
    return e ? impl(e) : nullptr;
}
ViENetwork* ViENetwork::GetInterface(VideoEngine* e) {
    return e ? impl(e) : nullptr;
}
ViERTP_RTCP* ViERTP_RTCP::GetInterface(VideoEngine* e) {
    return e ? impl(e) : nullptr;
}
