/*
 * Runs a voice engine and a video engine for one session and gives callers small integer-returning
 * calls over them. BringUpEngines creates both engines, fetches their sub-interfaces, initialises
 * them, links video to voice and builds the DeviceControl; ReleaseEngines terminates and deletes
 * them and clears every interface pointer and initialized_. Most calls first check initialized_
 * and the interface they need, return -1 if either is missing, and otherwise forward to the
 * engine. Per-channel audio calls use the local audio channel's voice channel, or channel 0 when
 * there is none. Camera calls must run in order: StartCamera allocates and starts capture, and
 * StopCamera stops capture, releases the device and drops the preview.
 */
#include "velk4ios/IMediaSession.h"

#include <cstdio>
#include <cstring>

#include "platform/AppHome.h"
#include "velk4ios/AudioChannel.h"
#include "velk4ios/DeviceControl.h"
#include "velk4ios/StatisticsCollector.h"
#include "velk4ios/VideoChannel.h"
#include "velk4ios/VideoObserver.h"

namespace {

// Trace module tag used by the voice-side messages in BringUpEngines and ReleaseEngines.
constexpr int kVoice = kTraceVoice;

// Codec record passed to the file recording calls: payload type 0, mono PCMU at 8000 Hz. There are
// 160 samples per packet, which is 20 ms at 8000 Hz, and the rate is 64000 bit/s, since 8000
// samples each carry 8 bits.
CodecInst pcmuRecord() {
    CodecInst c;
    c.pltype = 0;
    std::snprintf(c.plname, sizeof c.plname, "PCMU");
    c.plfreq = 8000;
    c.pacsize = 160;
    c.channels = 1;
    c.rate = 64000;
    return c;
}

}  // namespace

// Forwards each engine trace line to the callback stored by SetTraceCallback; with no callback
// stored, the line is dropped.
void IMediaSession::TraceObject::Print(int level, const char* message, int length) {
    if (callback_) callback_(level, message, length);
}

// The default trace file is velk.txt in the app caches directory. SetTraceTile can replace it, and
// BringUpEngines hands it to the voice engine.
IMediaSession::IMediaSession() : tracePath_(platform::fs_util::join(platform::AppHome::caches(), "velk.txt")) {}

// Unregisters the trace callback only while it still points at this session's traceObject_, so a
// callback registered by someone else is left in place.
IMediaSession::~IMediaSession() {
    RemoveLocalPreview();
    if (Trace::GetTraceCallback() == &traceObject_) Trace::SetTraceCallback(nullptr);
}

void IMediaSession::SetStatisticsCollector(std::unique_ptr<StatisticsCollector> collector) {
    statistics_ = std::move(collector);
}

// Only stores the path and level. BringUpEngines reads both, so they take effect when it next
// runs.
int IMediaSession::SetTraceTile(const std::string& path, int fullTrace) {
    tracePath_ = path;
    fullTrace_ = fullTrace;
    return 0;
}

// Creates and initialises the voice engine, then the video engine. Any failure deletes whatever
// was built so far, nulls the matching interface pointers and returns -1. On success it returns 0
// and a DeviceControl exists.
int IMediaSession::BringUpEngines(bool withFile) {
    voiceEngine_ = VoiceEngine::Create();
    if (!voiceEngine_) {
        Trace::Add(kTraceError, kVoice, kTraceId, "VoiceEngine::Create() fail");
        return -1;
    }
    // Any fullTrace_ of 1 or more traces everything; otherwise only errors are traced. The same
    // filter is applied to the video engine once it exists.
    int filter = fullTrace_ >= 1 ? kTraceAll : kTraceError;
    VoiceEngine::SetTraceFilter(static_cast<unsigned>(filter));
    // Creates the caches directory before the trace file is set, so the default trace path has a
    // directory to live in.
    platform::fs_util::createDirectories(platform::AppHome::caches());
    VoiceEngine::SetTraceFile(tracePath_.c_str(), false);
    voeBase_ = VoEBase::GetInterface(voiceEngine_);
    voeNetwork_ = VoENetwork::GetInterface(voiceEngine_);
    voeCodec_ = VoECodec::GetInterface(voiceEngine_);
    voeRtpRtcp_ = VoERTP_RTCP::GetInterface(voiceEngine_);
    voeProcessing_ = VoEAudioProcessing::GetInterface(voiceEngine_);
    voeHardware_ = VoEHardware::GetInterface(voiceEngine_);
    voeVolume_ = VoEVolumeControl::GetInterface(voiceEngine_);
    voeNetEqStats_ = VoENetEqStats::GetInterface(voiceEngine_);
    // The file interface is fetched only when withFile is true. Every recording and playing call
    // checks voeFile_ and returns -1 without it.
    voeFile_ = withFile ? VoEFile::GetInterface(voiceEngine_) : nullptr;
    // Deletes the voice engine and nulls each voice interface pointer, so the later null checks
    // fail instead of reaching a deleted engine.
    auto dropVoice = [this] {
        VoiceEngine::Delete(voiceEngine_);
        voeBase_ = nullptr;
        voeNetwork_ = nullptr;
        voeCodec_ = nullptr;
        voeRtpRtcp_ = nullptr;
        voeProcessing_ = nullptr;
        voeHardware_ = nullptr;
        voeVolume_ = nullptr;
        voeNetEqStats_ = nullptr;
        voeFile_ = nullptr;
    };
    // At this point no video engine exists yet, so only the voice side is unwound.
    if (voeBase_->Init() != 0) {
        dropVoice();
        Trace::Add(kTraceError, kVoice, kTraceId, "_voeBase->Init() fail");
        return -1;
    }
    Trace::Add(kTraceDebug, kVoice, kTraceId, "_voeBase->Init() ok");
    videoEngine_ = VideoEngine::Create();
    if (!videoEngine_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "VideoEngine::Create() fail");
        dropVoice();
        return -1;
    }
    VideoEngine::SetTraceFilter(static_cast<unsigned>(filter));
    vieBase_ = ViEBase::GetInterface(videoEngine_);
    vieCapture_ = ViECapture::GetInterface(videoEngine_);
    vieRtpRtcp_ = ViERTP_RTCP::GetInterface(videoEngine_);
    vieRender_ = ViERender::GetInterface(videoEngine_);
    vieCodec_ = ViECodec::GetInterface(videoEngine_);
    vieNetwork_ = ViENetwork::GetInterface(videoEngine_);
    // Deletes the video engine and nulls its interfaces, unwinds the voice side, logs the message
    // and yields -1. Callers can therefore write return dropBoth(...).
    auto dropBoth = [&](const char* message) {
        VideoEngine::Delete(videoEngine_);
        vieBase_ = nullptr;
        vieCapture_ = nullptr;
        vieRtpRtcp_ = nullptr;
        vieRender_ = nullptr;
        vieCodec_ = nullptr;
        vieNetwork_ = nullptr;
        dropVoice();
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s", message);
        return -1;
    };
    if (vieBase_->Init() != 0) return dropBoth("_vieBase->Init() fail");
    // Links the video engine to the voice engine. A failure here still unwinds both engines.
    if (vieBase_->SetVoiceEngine(voiceEngine_) != 0) return dropBoth("_vieBase->SetVoiceEngine() fail");
    // DeviceControl is built only after both engines are up. Every VELK_DEVICE call needs it,
    // along with SetMicDevice, SetSpeakerDevice and SetCaptureDevice.
    deviceControl_ = std::make_unique<DeviceControl>(voeHardware_, voeVolume_, voeProcessing_, vieCapture_, vieRender_);
    return 0;
}

// Terminates the voice base before deleting the voice engine, then deletes the video engine. It
// nulls every interface pointer and clears initialized_, so the guarded calls return -1
// afterwards.
void IMediaSession::ReleaseEngines() {
    if (voeBase_) voeBase_->Terminate();
    if (voiceEngine_) VoiceEngine::Delete(voiceEngine_);
    Trace::Add(kTraceDebug, kVoice, kTraceId, " %s destroy VOE OK", "Destroy");
    if (videoEngine_) VideoEngine::Delete(videoEngine_);
    voeBase_ = nullptr;
    voeNetwork_ = nullptr;
    voeCodec_ = nullptr;
    voeRtpRtcp_ = nullptr;
    voeProcessing_ = nullptr;
    voeHardware_ = nullptr;
    voeVolume_ = nullptr;
    voeNetEqStats_ = nullptr;
    voeFile_ = nullptr;
    vieBase_ = nullptr;
    vieCapture_ = nullptr;
    vieRtpRtcp_ = nullptr;
    vieRender_ = nullptr;
    vieCodec_ = nullptr;
    vieNetwork_ = nullptr;
    initialized_ = 0;
}

// Bundles the six video interface pointers. All of them are null after ReleaseEngines or a failed
// BringUpEngines.
VideoInterfaces IMediaSession::vieInterfaces() const {
    VideoInterfaces v;
    v.base = vieBase_;
    v.network = vieNetwork_;
    v.rtpRtcp = vieRtpRtcp_;
    v.codec = vieCodec_;
    v.capture = vieCapture_;
    v.render = vieRender_;
    return v;
}

// Returns -1 without a local audio channel. Most per-channel calls below then fall back to channel
// 0 through std::max(0, ...).
int IMediaSession::LocalVoiceChannel() const {
    return localAudio_ ? localAudio_->VoiceChannel() : -1;
}

// If a channel already exists, this logs and returns 0, keeping the existing channel and session
// id. make() runs only when initialized_ is set. The new channel is kept only if Create succeeds;
// on failure it is destroyed when the function returns.
int IMediaSession::CreateLocalAudio(int sessionId, const std::function<std::unique_ptr<LocalAudioChannel>()>& make) {
    if (localAudio_) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s channel create already", "CreateLocalAudioChannel");
        return 0;
    }
    if (!initialized_) return -1;
    std::unique_ptr<LocalAudioChannel> channel = make();
    if (channel->Create() == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s channel create fail", "CreateLocalAudioChannel");
        return -1;
    }
    localAudio_ = std::move(channel);
    localAudioSessionId_ = sessionId;
    return 0;
}

// The session id argument is ignored. Without a local channel this does nothing and still returns
// 0, as do the other three start and stop calls.
int IMediaSession::StartSendLocalAudio(int) {
    if (localAudio_) localAudio_->StartSend();
    return 0;
}

int IMediaSession::StopSendLocalAudio(int) {
    if (localAudio_) localAudio_->StopSend();
    return 0;
}

int IMediaSession::StartSendLocalVideo(int) {
    if (localVideo_) localVideo_->StartSend();
    return 0;
}

int IMediaSession::StopSendLocalVideo(int) {
    if (localVideo_) localVideo_->StopSend();
    return 0;
}

// Forwards to DeviceControl only when initialized_ is set and DeviceControl exists, returning its
// result unchanged; otherwise it returns -1.
#define VELK_DEVICE(call) return initialized_ && deviceControl_ ? deviceControl_->call : -1

int IMediaSession::GetMicDeviceNum(int& count) {
    VELK_DEVICE(GetMicDeviceNum(count));
}
int IMediaSession::GetMicDevice(int index, char name[128], char id[128]) {
    VELK_DEVICE(GetMicDevice(index, name, id));
}
// The index is recorded only after DeviceControl accepts it, so a failed switch keeps the previous
// index. SetSpeakerDevice follows the same rule.
int IMediaSession::SetMicDevice(int index) {
    if (!initialized_ || !deviceControl_ || deviceControl_->SetMicDevice(index) != 0) return -1;
    micDeviceIndex_ = index;
    return 0;
}
int IMediaSession::GetSpeakerDeviceNum(int& count) {
    VELK_DEVICE(GetSpeakerDeviceNum(count));
}
int IMediaSession::GetSpeakerDevice(int index, char name[128], char id[128]) {
    VELK_DEVICE(GetSpeakerDevice(index, name, id));
}
int IMediaSession::SetSpeakerDevice(int index) {
    if (!initialized_ || !deviceControl_ || deviceControl_->SetSpeakerDevice(index) != 0) return -1;
    speakerDeviceIndex_ = index;
    return 0;
}
int IMediaSession::SetMicVolume(unsigned int volume) {
    VELK_DEVICE(SetMicVolume(volume));
}
int IMediaSession::GetMicVolume(unsigned int& volume) {
    VELK_DEVICE(GetMicVolume(volume));
}
int IMediaSession::SetSpeakerVolume(unsigned int volume) {
    VELK_DEVICE(SetSpeakerVolume(volume));
}
int IMediaSession::GetSpeakerVolume(unsigned int& volume) {
    VELK_DEVICE(GetSpeakerVolume(volume));
}
int IMediaSession::EnableAgc(int enable) {
    VELK_DEVICE(EnableAgc(enable));
}
int IMediaSession::GetAgcEnable(int& enabled) {
    VELK_DEVICE(GetAgcEnable(enabled));
}
int IMediaSession::EnableEc(int enable) {
    VELK_DEVICE(EnableEc(enable));
}
int IMediaSession::GetEcEnable(int& enabled) {
    VELK_DEVICE(GetEcEnable(enabled));
}
int IMediaSession::EnableNs(int enable) {
    VELK_DEVICE(EnableNs(enable));
}
int IMediaSession::GetNsEnable(int& enabled) {
    VELK_DEVICE(GetNsEnable(enabled));
}
int IMediaSession::SetLoudspeakerStatus(int enable) {
    VELK_DEVICE(SetLoudspeakerStatus(enable));
}
int IMediaSession::GetLoudspeakerStatus(int& enabled) {
    VELK_DEVICE(GetLoudspeakerStatus(enabled));
}
int IMediaSession::GetCaptureDeviceNum(int& count) {
    VELK_DEVICE(GetCaptureDeviceNum(count));
}
int IMediaSession::GetCaptureDevice(int index, char* name, int nameSize, char* uniqueId, int idSize) {
    VELK_DEVICE(GetCaptureDevice(index, name, nameSize, uniqueId, idSize));
}
int IMediaSession::StartCaptureDetect(void* window) {
    VELK_DEVICE(StartCaptureDetect(window));
}
int IMediaSession::StopCaptureDetect() {
    VELK_DEVICE(StopCaptureDetect());
}

#undef VELK_DEVICE

// Unlike the other device calls, this skips the initialized_ check. It records the index even
// without DeviceControl, does not look at DeviceControl's result and always returns 0. StartCamera
// later overwrites the index.
int IMediaSession::SetCaptureDevice(int index) {
    captureListIndex_ = index;
    if (deviceControl_) deviceControl_->SetCaptureDevice(index);
    return 0;
}

int IMediaSession::GetAudioCodecNum(int& count) {
    if (!initialized_ || !voeCodec_) return -1;
    count = voeCodec_->NumOfCodecs();
    return 0;
}

// Writes plname/plfreq/channels, for example "PCMU/8000/1" for mono PCMU at 8000 Hz. Out-of-range
// indexes return -1 before the engine is asked.
int IMediaSession::GetAudioCodec(int index, char text[64], int& payloadType) {
    if (!initialized_ || !voeCodec_) return -1;
    if (index < 0 || index >= voeCodec_->NumOfCodecs()) return -1;
    CodecInst codec;
    if (voeCodec_->GetCodec(index, codec) != 0) return -1;
    std::snprintf(text, 64, "%s/%d/%d", codec.plname, codec.plfreq, codec.channels);
    payloadType = codec.pltype;
    return 0;
}

// Returns the status of the engine call; the load it writes into the local variable is not passed
// out.
int IMediaSession::GetSystemCPULoad() {
    if (!initialized_ || !voeHardware_) return -1;
    int load = 0;
    return voeHardware_->GetSystemCPULoad(load);
}

int IMediaSession::GetVideoCodecNum(int& count) {
    if (!initialized_ || !vieCodec_) return -1;
    count = vieCodec_->NumberOfCodecs();
    return 0;
}

// Only VP8, I420, RED and ULPFEC get a name. Any other codec type returns -1 even when the index
// is in range.
int IMediaSession::GetVideoCodec(int index, char name[32], int& payloadType) {
    if (!initialized_ || !vieCodec_) return -1;
    if (index < 0 || index >= vieCodec_->NumberOfCodecs()) return -1;
    VideoCodec codec;
    if (vieCodec_->GetCodec(static_cast<unsigned char>(index), codec) != 0) return -1;
    const char* text = nullptr;
    switch (codec.codecType) {
        case kVideoCodecVP8:
            text = "VP8";
            break;
        case kVideoCodecI420:
            text = "I420";
            break;
        case kVideoCodecRED:
            text = "RED";
            break;
        case kVideoCodecULPFEC:
            text = "ULPFEC";
            break;
        default:
            return -1;
    }
    std::snprintf(name, 32, "%s", text);
    payloadType = codec.plType;
    return 0;
}

// Validates the index against the device count, looks up the device's unique id, allocates it into
// captureId_, sets the rotation, attaches the capture to the local video channel and starts
// capture at the requested size.
int IMediaSession::StartCamera(int index, int width, int height, int degrees) {
    const char* name = "StartCamera";
    if (!initialized_ || !vieCapture_) return -1;
    int count = vieCapture_->NumberOfCaptureDevices();
    if (count < 1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s no capture device", name);
        return -1;
    }
    if (index < 0 || index >= count) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s capture_list_index error range", name);
        return -1;
    }
    // This must be set before SetRotation, which rejects any index other than captureListIndex_.
    captureListIndex_ = index;
    char device[256] = {}, uniqueId[256] = {};
    if (vieCapture_->GetCaptureDevice(static_cast<unsigned>(index), device, 256, uniqueId, 256) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieCapture->GetCaptureDevice() fail", name);
        return -1;
    }
    // On failure captureId_ goes back to -1, so StopCamera and SetLocalPreview see that no camera
    // is running.
    if (vieCapture_->AllocateCaptureDevice(uniqueId, static_cast<unsigned>(std::strlen(uniqueId)), captureId_) == -1) {
        captureId_ = -1;
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieCapture->AllocateCaptureDevice() fail", name);
        return -1;
    }
    if (SetRotation(index, degrees) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  SetRotation(_capture_list_index, degrees); fail", name);
        return -1;
    }
    if (localVideo_) localVideo_->StartCamera(captureId_);
    CaptureCapability capability;
    capability.width = static_cast<unsigned>(width);
    capability.height = static_cast<unsigned>(height);
    // The capture frame rate is fixed at 10, whatever the caller wants.
    capability.maxFPS = 10;
    if (vieCapture_->StartCapture(captureId_, capability) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  _vieCapture->StartCapture() fail,_capture_id=%d", name,
                   captureId_);
        return -1;
    }
    return 0;
}

// Needs a selected index and an allocated capture id. It stops capture, detaches the local video
// channel, releases the device, clears the preview and views, and only then sets captureId_ to -1.
int IMediaSession::StopCamera() {
    const char* name = "StopCamera";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into", name);
    if (captureListIndex_ < 0 || captureId_ < 0 || !vieCapture_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _capture_list_index error(old:%d,new:%d)", name,
                   captureListIndex_, captureListIndex_);
        return -1;
    }
    if (vieCapture_->StopCapture(captureId_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieCapture->StopCapture() fail,_capture_id=%d", name,
                   captureId_);
        return -1;
    }
    if (localVideo_) localVideo_->StopCamera();
    if (vieCapture_->ReleaseCaptureDevice(captureId_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieCapture->ReleaseCaptureDevice() fail,_capture_id=%d",
                   name, captureId_);
        return -1;
    }
    RemoveLocalPreview();
    captureId_ = -1;
    return 0;
}

// Works only for the currently selected index. The orientation is looked up by the device's unique
// id and returned as the RotateCapturedFrame value cast to int.
int IMediaSession::GetCameraOrientation(int index, int& degrees) {
    const char* name = "GetCameraOrientation";
    if (index != captureListIndex_ || !vieCapture_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s ,capture_list_index error(old:%d,new:%d)", name,
                   captureListIndex_, index);
        return -1;
    }
    char device[256] = {}, uniqueId[256] = {};
    if (vieCapture_->GetCaptureDevice(static_cast<unsigned>(index), device, 256, uniqueId, 256) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieCapture->GetCaptureDevice() fail, capture_id=%d", name,
                   captureId_);
        return -1;
    }
    RotateCapturedFrame orientation;
    if (vieCapture_->GetOrientation(uniqueId, orientation) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieCapture->GetOrientation() fail, capture_id=%d", name,
                   captureId_);
        return -1;
    }
    degrees = static_cast<int>(orientation);
    return 0;
}

// Applies to captureId_, so a device must already be allocated, as StartCamera does before calling
// this. Degrees other than 90, 180 or 270 fall back to no rotation; for example, 45 becomes
// RotateCapturedFrame_0.
int IMediaSession::SetRotation(int index, int degrees) {
    const char* name = "SetRotation";
    if (index != captureListIndex_ || !vieCapture_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s ,capture_list_index error(old:%d,new:%d)", name,
                   captureListIndex_, index);
        return -1;
    }
    RotateCapturedFrame rotation = RotateCapturedFrame_0;
    if (degrees == 90) rotation = RotateCapturedFrame_90;
    if (degrees == 180) rotation = RotateCapturedFrame_180;
    if (degrees == 270) rotation = RotateCapturedFrame_270;
    if (vieCapture_->SetRotateCapturedFrames(captureId_, rotation) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s _vieCapture->SetRotateCapturedFrames() fail, capture_index=%d,capture_id=%d", name, index,
                   captureId_);
        return -1;
    }
    return 0;
}

int IMediaSession::SetLocalPreview(void* view) {
    // The preview needs a running camera and a view to put its layer in.
    if (captureId_ < 0 || !view) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "local channel not create");
        return -1;
    }
    // Only records the view and the flag. RemoveLocalPreview clears them, and both StopCamera and
    // the destructor call it.
    previewLayer_ = true;
    previewView_ = view;
    return 0;
}

int IMediaSession::RemoveLocalPreview() {
    // Returns early when neither view is stored. Otherwise it clears the flag and both views
    // together, including the render view set by ChangeLocalRender.
    if (!previewView_ && !localView_) return 0;
    previewLayer_ = false;
    previewView_ = nullptr;
    localView_ = nullptr;
    return 0;
}

// Needs a non-null view and an existing local video channel; it only stores the view.
int IMediaSession::ChangeLocalRender(void* view) {
    if (!view) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, " %s new_render is NULL", "ChangeLocalRender");
        return -1;
    }
    if (!localVideo_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, " %s _local_video_channel is NULL", "ChangeLocalRender");
        return -1;
    }
    localView_ = view;
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s out", "ChangeLocalRender");
    return 0;
}

// Resets the output first, so fields that are not filled stay zero. The first engine query that
// returns nonzero has its status returned at once, which leaves the later fields zero.
int IMediaSession::GetVideoSendStatistics(int sessionId, VideoSendStatistics* r) {
    if (!r || !initialized_ || !vieRtpRtcp_ || !vieCodec_) return -1;
    int channel = GetVideoChannelId(sessionId);
    if (channel < 0) return -1;
    *r = VideoSendStatistics{};
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The four outputs are total, video, FEC and NACK bitrates. The same locals are reused by the
    // next two queries.
    if (int e = vieRtpRtcp_->GetBandwidthUsage(channel, a, b, c, d)) return e;
    r->totalBitrate = static_cast<int>(a);
    r->videoBitrate = static_cast<int>(b);
    r->fecBitrate = static_cast<int>(c);
    r->nackBitrate = static_cast<int>(d);
    if (int e = vieRtpRtcp_->GetEstimatedSendBandwidth(channel, &a)) return e;
    r->estimatedSendBandwidth = static_cast<int>(a);
    if (int e = vieRtpRtcp_->GetRTPStatistics(channel, a, b, c, d)) return e;
    r->bytesSent = static_cast<int>(a);
    r->packetsSent = static_cast<int>(b);
    r->bytesReceived = static_cast<int>(c);
    r->packetsReceived = static_cast<int>(d);
    unsigned short fraction = 0;
    int rtt = 0;
    int result = vieRtpRtcp_->GetSentRTCPStatistics(channel, fraction, a, b, c, rtt);
    if (result) return result;
    r->fractionLost = fraction;
    r->cumulativeLost = static_cast<int>(a);
    r->extendedMax = static_cast<int>(b);
    r->jitter = static_cast<int>(c);
    r->rttMs = rtt;
    // The maximum frame rate comes from the local video codec, and the encoder figures come from
    // the observer. Each is filled only if it exists.
    if (localVideo_) r->maxFramerate = localVideo_->codec().maxFramerate;
    if (encoderObserver_) {
        r->encoderFramerate = static_cast<int>(encoderObserver_->lastFrameRate());
        r->encoderBitrate = static_cast<int>(encoderObserver_->lastBitRate());
    }
    // Every earlier nonzero status has already returned, so this is 0.
    return result;
}

// Same pattern as the send side. Width and height come from the last codec the decoder observer
// saw.
int IMediaSession::GetVideoRecvStatistics(int sessionId, VideoRecvStatistics* r) {
    if (!r || !initialized_ || !vieRtpRtcp_) return -1;
    int channel = GetVideoChannelId(sessionId);
    if (channel < 0) return -1;
    *r = VideoRecvStatistics{};
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (int e = vieRtpRtcp_->GetEstimatedReceiveBandwidth(channel, &a)) return e;
    r->estimatedReceiveBandwidth = static_cast<int>(a);
    if (int e = vieRtpRtcp_->GetRTPStatistics(channel, a, b, c, d)) return e;
    r->bytesSent = static_cast<int>(a);
    r->packetsSent = static_cast<int>(b);
    r->bytesReceived = static_cast<int>(c);
    r->packetsReceived = static_cast<int>(d);
    unsigned short fraction = 0;
    int rtt = 0;
    if (int e = vieRtpRtcp_->GetReceivedRTCPStatistics(channel, fraction, a, b, c, rtt)) return e;
    r->fractionLost = fraction;
    r->cumulativeLost = static_cast<int>(a);
    r->extendedMax = static_cast<int>(b);
    r->jitter = static_cast<int>(c);
    r->rttMs = rtt;
    if (decoderObserver_) {
        r->decoderFramerate = static_cast<int>(decoderObserver_->lastFrameRate());
        r->decoderBitrate = static_cast<int>(decoderObserver_->lastBitRate());
        VideoCodec codec = decoderObserver_->lastCodec();
        r->width = codec.width;
        r->height = codec.height;
    }
    return 0;
}

// Byte and packet counts come from this channel's own RTCP statistics. Loss and jitter come from
// the first remote report block only, and stay zero when no block has arrived.
int IMediaSession::GetAudioSendStatistics(int sessionId, AudioSendStatistics* r) {
    if (!r || !initialized_ || !voeRtpRtcp_) return -1;
    int channel = GetAudioChannelId(sessionId);
    if (channel < 0) return -1;
    *r = AudioSendStatistics{};
    CallStatistics stats;
    if (int e = voeRtpRtcp_->GetRTCPStatistics(channel, stats)) return e;
    r->bytesSent = stats.bytesSent;
    r->packetsSent = stats.packetsSent;
    std::vector<ReportBlock> blocks;
    if (int e = voeRtpRtcp_->GetRemoteRTCPReportBlocks(channel, &blocks)) return e;
    if (!blocks.empty()) {
        r->fractionLost = static_cast<int>(blocks[0].fractionLost);
        r->cumulativeLost = static_cast<int>(blocks[0].cumulativeNumPacketsLost);
        r->extendedMax = static_cast<int>(blocks[0].extendedHighestSequenceNumber);
        r->jitter = static_cast<int>(blocks[0].interarrivalJitter);
    }
    return 0;
}

// Uses the same reset-then-fill pattern. The jitter buffer averages and the discarded count come
// from a second RTP query.
int IMediaSession::GetAudioRecvStatistics(int sessionId, AudioRecvStatistics* r) {
    if (!r || !initialized_ || !voeRtpRtcp_) return -1;
    int channel = GetAudioChannelId(sessionId);
    if (channel < 0) return -1;
    *r = AudioRecvStatistics{};
    CallStatistics stats;
    if (int e = voeRtpRtcp_->GetRTCPStatistics(channel, stats)) return e;
    r->fractionLost = stats.fractionLost;
    r->cumulativeLost = static_cast<int>(stats.cumulativeLost);
    r->extendedMax = static_cast<int>(stats.extendedMax);
    r->jitter = static_cast<int>(stats.jitterSamples);
    r->rttMs = stats.rttMs;
    r->bytesReceived = stats.bytesReceived;
    r->packetsReceived = stats.packetsReceived;
    unsigned average = 0, maximum = 0, discarded = 0;
    if (int e = voeRtpRtcp_->GetRTPStatistics(channel, average, maximum, discarded)) return e;
    r->averageJitterMs = static_cast<int>(average);
    r->maxJitterMs = static_cast<int>(maximum);
    r->discardedPackets = static_cast<int>(discarded);
    SenderInfo sender;
    // Before the first sender report there is no sender information yet.
    if (voeRtpRtcp_->GetRemoteRTCPSenderInfo(channel, &sender) == 0) {
        r->remotePacketsSent = static_cast<int>(sender.senderPacketCount);
        r->remoteOctetsSent = static_cast<int>(sender.senderOctetCount);
    }
    return 0;
}

// Records playout of the local voice channel, or channel 0 when there is none, as PCMU. The last
// argument is passed through unchanged.
int IMediaSession::StartRecordingPlayout(const char* file) {
    if (!initialized_ || !voeFile_) return -1;
    CodecInst pcmu = pcmuRecord();
    return voeFile_->StartRecordingPlayout(LocalVoiceChannel() >= 0 ? LocalVoiceChannel() : 0, file, &pcmu, -1);
}

int IMediaSession::StopRecordingPlayout() {
    if (!initialized_ || !voeFile_) return -1;
    return voeFile_->StopRecordingPlayout(LocalVoiceChannel() >= 0 ? LocalVoiceChannel() : 0);
}

// Microphone recording is not tied to a channel, so no channel id is passed.
int IMediaSession::StartRecordingMicrophone(const char* file) {
    if (!initialized_ || !voeFile_) return -1;
    CodecInst pcmu = pcmuRecord();
    return voeFile_->StartRecordingMicrophone(file, &pcmu, -1);
}

int IMediaSession::StopRecordingMicrophone() {
    if (!initialized_ || !voeFile_) return -1;
    return voeFile_->StopRecordingMicrophone();
}

// Turns on high noise suppression, FEC on the local or 0 channel, and AECM echo control.
// DisableVoiceEnhancement turns the same three off, and neither checks the engine results.
int IMediaSession::EnableVoiceEnhancement() {
    if (!initialized_) return -1;
    voeProcessing_->SetNsStatus(true, kNsHighSuppression);
    voeRtpRtcp_->SetFECStatus(std::max(0, LocalVoiceChannel()), true, 127);
    voeProcessing_->SetEcStatus(true, kEcAecm);
    return 0;
}

int IMediaSession::DisableVoiceEnhancement() {
    if (!initialized_) return -1;
    voeProcessing_->SetNsStatus(false, kNsUnchanged);
    voeRtpRtcp_->SetFECStatus(std::max(0, LocalVoiceChannel()), false, 127);
    voeProcessing_->SetEcStatus(false, kEcAecm);
    return 0;
}

int IMediaSession::SetFecStatus(int enable) {
    if (!initialized_) return -1;
    voeRtpRtcp_->SetFECStatus(std::max(0, LocalVoiceChannel()), enable == 1, 127);
    return 0;
}

// Only an enable of exactly 1 turns VAD on, with mode cast straight to VadModes; any nonzero
// disableDTX becomes true. Any other enable value turns VAD off with fixed arguments.
int IMediaSession::SetVadStatus(int enable, int mode, int disableDTX) {
    if (!initialized_) return -1;
    int channel = std::max(0, LocalVoiceChannel());
    if (enable == 1) {
        voeCodec_->SetVADStatus(channel, true, static_cast<VadModes>(mode), disableDTX != 0);
    } else {
        voeCodec_->SetVADStatus(channel, false, kVadAggressiveMid, false);
    }
    return 0;
}

int IMediaSession::SetNsMode(int enable, int mode) {
    if (!initialized_) return -1;
    if (enable == 1) {
        voeProcessing_->SetNsStatus(true, static_cast<NsModes>(mode));
    } else {
        voeProcessing_->SetNsStatus(false, kNsUnchanged);
    }
    return 0;
}

// Looks up codecIndex in the engine's list and sets it on the local channel. It then always turns
// VAD on at high aggressiveness, replacing any earlier SetVadStatus choice.
int IMediaSession::SetSendCodec(int codecIndex) {
    if (!initialized_ || !localAudio_) return -1;
    CodecInst codec;
    if (voeCodec_->GetCodec(codecIndex, codec) != 0) return -1;
    // A codec the engine refuses is a failure, not a silent success.
    if (voeCodec_->SetSendCodec(LocalVoiceChannel(), codec) != 0) return -1;
    voeCodec_->SetVADStatus(LocalVoiceChannel(), true, kVadAggressiveHigh, false);
    return 0;
}

// Only an enable of exactly 1 turns it on; for example, enable 2 turns it off and passes mode 0.
// SetRxNsMode follows the same rule.
int IMediaSession::SetRxAgcMode(int enable, int mode) {
    if (!initialized_) return -1;
    return voeProcessing_->SetRxAgcStatus(std::max(0, LocalVoiceChannel()), enable == 1,
                                          static_cast<AgcModes>(enable == 1 ? mode : 0));
}

int IMediaSession::SetRxNsMode(int enable, int mode) {
    if (!initialized_) return -1;
    return voeProcessing_->SetRxNsStatus(std::max(0, LocalVoiceChannel()), enable == 1,
                                         static_cast<NsModes>(enable == 1 ? mode : 0));
}

// Enabling always returns 0, whatever the engine reports; disabling returns the engine's status.
int IMediaSession::SetAgcMode(int enable, int mode) {
    if (!initialized_) return -1;
    if (enable == 1) {
        voeProcessing_->SetAgcStatus(true, static_cast<AgcModes>(mode));
        return 0;
    }
    return voeProcessing_->SetAgcStatus(false, kAgcUnchanged);
}

// The mode is cast straight to NetEqBgnModes; the engine alone decides what is valid.
int IMediaSession::SetBgnMode(int mode) {
    if (!initialized_) return -1;
    return voeBase_->SetNetEQBGNMode(std::max(0, LocalVoiceChannel()), static_cast<NetEqBgnModes>(mode));
}

// Plays a WAV file on the local channel at unchanged volume scaling, looping when loop is nonzero.
// This needs a local audio channel.
int IMediaSession::StartPlayingFileLocally(const char* file, int loop) {
    if (!initialized_ || !voeFile_ || !localAudio_) return -1;
    return voeFile_->StartPlayingFileLocally(LocalVoiceChannel(), file, loop != 0, kFileFormatWavFile, 1.0f, 0, 0);
}

int IMediaSession::StopPlayingFileLocally() {
    if (!initialized_ || !voeFile_ || !localAudio_) return -1;
    return voeFile_->StopPlayingFileLocally(LocalVoiceChannel());
}

// When mix is nonzero, the file is mixed with the microphone rather than replacing it.
int IMediaSession::StartPlayingFileAsMicrophone(const char* file, int loop, int mix) {
    if (!initialized_ || !voeFile_ || !localAudio_) return -1;
    return voeFile_->StartPlayingFileAsMicrophone(LocalVoiceChannel(), file, loop != 0, mix != 0, kFileFormatWavFile,
                                                  1.0f);
}

int IMediaSession::StopPlayingFileAsMicrophone() {
    if (!initialized_ || !voeFile_ || !localAudio_) return -1;
    return voeFile_->StopPlayingFileAsMicrophone(LocalVoiceChannel());
}

// Applies the filter only to engines that currently exist, and always returns 0.
int IMediaSession::SetTraceFilter(int filter) {
    if (videoEngine_) VideoEngine::SetTraceFilter(static_cast<unsigned>(filter));
    if (voiceEngine_) VoiceEngine::SetTraceFilter(static_cast<unsigned>(filter));
    return 0;
}

// A null callback is rejected. The session's traceObject_ is registered with each existing engine
// and forwards lines to the stored callback.
int IMediaSession::SetTraceCallback(VelkTraceCallback callback) {
    if (!callback) return -1;
    traceObject_.SetCallback(callback);
    if (videoEngine_) VideoEngine::SetTraceCallback(&traceObject_);
    if (voiceEngine_) VoiceEngine::SetTraceCallback(&traceObject_);
    return 0;
}

// Sets the local video MTU before starting the transport. For example, an mtu_ of 1500 with 28
// bytes of overhead gives 1472. It then starts the transport with the no-data callback moved in,
// and starts receiving before sending.
int IMediaSession::StartTransport(int mode, const char* localIP, std::uint16_t localPort, const char* remoteIP,
                                  std::uint16_t remotePort, NoDataCallback noData, const std::uint8_t* credKey) {
    Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "%s init external transport begin", "StartTransport");
    if (!transport_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "_external_transport NULL");
        return -1;
    }
    if (localVideo_ && localVideo_->SetMTU(static_cast<unsigned>(mtu_ - transport_->TransportOverhead())) == -1) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "local_video_channel->SetMTU() fail");
        return -1;
    }
    int result = transport_->StartTransport(mode, localIP, localPort, remoteIP, remotePort, std::move(noData), credKey);
    if (result == -1) {
        // A transport that did not start leaves sending and receiving off.
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s start transport fail", "StartTransport");
        return -1;
    }
    transport_->StartRecv();
    transport_->StartSend();
    Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "%s init external transport end", "StartTransport");
    return 0;
}

int IMediaSession::SetMute(int mute) {
    if (!initialized_ || !localAudio_ || !voeVolume_) return -1;
    // Any nonzero mute mutes the local channel's input; the engine's status is returned.
    return voeVolume_->SetInputMute(LocalVoiceChannel(), mute != 0);
}
