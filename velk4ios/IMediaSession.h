// The media session: owns the voice and video engines with the interfaces
// the media layer uses, the media transport (FXExternalTransport), the
// device control, the trace relay, the video observers and the media
// channels. IMediaSession implements what does not depend on how many
// parties a call has (devices, camera, volumes, audio processing, codecs,
// files, statistics getters, tracing) and declares the channel operations;
// MediaSession implements them for a two-person call, MediaSessionMulti for
// multi-party calls.
//
// Results are 0 for success and -1 for failure; channel numbers are the
// engines' channel ids. A session whose Init failed refuses every engine
// operation with -1.
//
// Thread contract: no lock; one caller at a time (the C API serialises its
// callers). The engines' threads reach the transport, the observers and the
// trace object, which guard themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "velk4ios/FXExternalTransport.h"
#include "velk4ios/MediaStatistics.h"
#include "velk4ios/Trace.h"
#include "velk4ios/VideoChannel.h"
#include "velk4ios/engine/VideoEngine.h"
#include "velk4ios/engine/VoiceEngine.h"

class DeviceControl;
class LocalAudioChannel;
class LocalVideoChannel;
class StatisticsCollector;
class VideoEncoderObserver;
class VideoDecoderObserver;

using VelkTraceCallback = void (*)(int level, const char* message, int length);

class IMediaSession {
public:
    // Relays the engines' trace lines to the application's callback.
    class TraceObject final : public TraceCallback {
    public:
        void Print(int level, const char* message, int length) override;
        void SetCallback(VelkTraceCallback callback) { callback_ = callback; }
        VelkTraceCallback callback() const { return callback_; }

    private:
        VelkTraceCallback callback_ = nullptr;
    };

    IMediaSession();
    virtual ~IMediaSession();
    IMediaSession(const IMediaSession&) = delete;
    IMediaSession& operator=(const IMediaSession&) = delete;

    virtual int Init(TransportSendCallback sendCallback, int transportMode) = 0;
    virtual int Destroy() = 0;
    // The trace file and the full-trace value for the next Init. The default
    // file is "velk.txt" in the application home's caches folder.
    virtual int SetTraceTile(const std::string& path, int fullTrace);

    virtual int GetMicDeviceNum(int& count);
    virtual int GetMicDevice(int index, char name[128], char id[128]);
    virtual int SetMicDevice(int index);
    virtual int GetSpeakerDeviceNum(int& count);
    virtual int GetSpeakerDevice(int index, char name[128], char id[128]);
    virtual int SetSpeakerDevice(int index);
    virtual int SetMicVolume(unsigned int volume);
    virtual int GetMicVolume(unsigned int& volume);
    virtual int SetSpeakerVolume(unsigned int volume);
    virtual int GetSpeakerVolume(unsigned int& volume);
    virtual int EnableAgc(int enable);
    virtual int GetAgcEnable(int& enabled);
    virtual int EnableEc(int enable);
    virtual int GetEcEnable(int& enabled);
    virtual int EnableNs(int enable);
    virtual int GetNsEnable(int& enabled);
    virtual int SetLoudspeakerStatus(int enable);
    virtual int GetLoudspeakerStatus(int& enabled);
    virtual int ReservedA() { return 0; }
    virtual int ReservedB() { return 0; }
    virtual int GetAudioCodecNum(int& count);
    virtual int GetAudioCodec(int index, char text[64], int& payloadType);
    virtual int GetCaptureDeviceNum(int& count);
    virtual int GetSystemCPULoad();
    virtual int GetCaptureDevice(int index, char* name, int nameSize, char* uniqueId, int idSize);
    virtual int SetCaptureDevice(int index);
    virtual int StartCaptureDetect(void* window);
    virtual int StopCaptureDetect();
    virtual int StopCamera();
    virtual int StartCamera(int index, int width, int height, int degrees);
    virtual int GetCameraOrientation(int index, int& degrees);
    virtual int SetRotation(int index, int degrees);
    virtual int GetVideoCodecNum(int& count);
    virtual int GetVideoCodec(int index, char name[32], int& payloadType);
    virtual int ChangeLocalRender(void* view);
    virtual int ChangeRemoteRender(int sessionId, void* view) = 0;
    virtual int CreateLocalAudioChannel(int sessionId, int codecIndex, int rtcp) = 0;
    virtual int DeleteLocalAudioChannel(int sessionId) = 0;
    // Both sessions: start or stop the local channel when there is one; 0.
    virtual int StartSendLocalAudio(int sessionId);
    virtual int StopSendLocalAudio(int sessionId);
    virtual int CreateLocalVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width,
                                        int height, int maxBitrate, int rtcp, int protection) = 0;
    virtual int DeleteLocalVideoChannel(int sessionId) = 0;
    virtual int StartSendLocalVideo(int sessionId);
    virtual int StopSendLocalVideo(int sessionId);
    virtual int CreateRemoteVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width,
                                         int height, int maxBitrate, int rtcp, int protection) = 0;
    virtual int DeleteRemoteVideoChannel(int sessionId) = 0;
    virtual int StartRecvRemoteVideo(int sessionId) = 0;
    virtual int StopRecvRemoteVideo(int sessionId) = 0;
    virtual int CreateRemoteAudioChannel(int sessionId, int codecIndex, int rtcp) = 0;
    virtual int DeleteRemoteAudioChannel(int sessionId) = 0;
    virtual int StartRecvRemoteAudio(int sessionId) = 0;
    virtual int StopRecvRemoteAudio(int sessionId) = 0;
    virtual int SetLocalPreview(void* view);
    virtual int RemoveLocalPreview();
    virtual int StartRemoteRender(int sessionId) = 0;
    virtual int StopRemoteRender(int sessionId) = 0;
    virtual int GetVideoChannelId(int sessionId) = 0;
    virtual int GetAudioChannelId(int sessionId) = 0;
    virtual int GetAudioNetworkStatistics(int sessionId, NetworkStatistics* stats) = 0;
    virtual int GetVideoSendStatistics(int sessionId, VideoSendStatistics* record);
    virtual int GetVideoRecvStatistics(int sessionId, VideoRecvStatistics* record);
    virtual int GetAudioSendStatistics(int sessionId, AudioSendStatistics* record);
    virtual int GetAudioRecvStatistics(int sessionId, AudioRecvStatistics* record);
    virtual int StartRecordingPlayout(const char* file);
    virtual int StopRecordingPlayout();
    virtual int StartRecordingMicrophone(const char* file);
    virtual int StopRecordingMicrophone();
    virtual int EnableVoiceEnhancement();
    virtual int DisableVoiceEnhancement();
    virtual int SetFecStatus(int enable);
    virtual int SetVadStatus(int enable, int mode, int disableDTX);
    virtual int SetNsMode(int enable, int mode);
    virtual int SetSendCodec(int codecIndex);
    virtual int SetRxAgcMode(int enable, int mode);
    virtual int SetRxNsMode(int enable, int mode);
    virtual int SetAgcMode(int enable, int mode);
    virtual int SetBgnMode(int mode);
    virtual int StartPlayingFileLocally(const char* file, int loop);
    virtual int StopPlayingFileLocally();
    virtual int StartPlayingFileAsMicrophone(const char* file, int loop, int mix);
    virtual int StopPlayingFileAsMicrophone();
    virtual int ReservedPointer(void* pointer) = 0;
    virtual int IncomingData(const std::uint8_t* data, int length) { return -1; }
    virtual int IncomingOriginalData(int audio, int rtcp, const std::uint8_t* data, int length) { return -1; }

    int SetTraceFilter(int filter);
    int SetTraceCallback(VelkTraceCallback callback);
    int StartTransport(int mode, const char* localIP, std::uint16_t localPort, const char* remoteIP,
                       std::uint16_t remotePort, NoDataCallback noData, const std::uint8_t* credKey);
    int SetMute(int mute);

    // For tests and tools: the engines and the transport of this session.
    VoiceEngine* voiceEngine() const { return voiceEngine_; }
    VideoEngine* videoEngine() const { return videoEngine_; }
    FXExternalTransport* transport() const { return transport_.get(); }
    bool initialized() const { return initialized_ != 0; }
    const std::string& traceFilePath() const { return tracePath_; }
    int captureId() const { return captureId_; }
    void* localRenderView() const { return localView_; }
    bool hasPreviewLayer() const { return previewLayer_; }
    VideoEncoderObserver* encoderObserver() const { return encoderObserver_.get(); }
    VideoDecoderObserver* decoderObserver() const { return decoderObserver_.get(); }
    // No session of the system makes a collector; a tool may hand one in
    // before Init.
    void SetStatisticsCollector(std::unique_ptr<StatisticsCollector> collector);

protected:
    // Brings up both engines, their interfaces and the device control, as
    // every session does. 0, or -1 with everything made so far deleted.
    int BringUpEngines(bool withFile);
    void ReleaseEngines();
    int LocalVoiceChannel() const;
    // The steps both sessions take to make their local audio channel (the
    // channel `make` builds): none while one exists (0), none before Init
    // (-1), then its Create; on success it becomes the local channel.
    int CreateLocalAudio(int sessionId, const std::function<std::unique_ptr<LocalAudioChannel>()>& make);
    bool Ready() const { return initialized_ && voeBase_; }
    VideoInterfaces vieInterfaces() const;

    VideoEngine* videoEngine_ = nullptr;
    ViEBase* vieBase_ = nullptr;
    ViECapture* vieCapture_ = nullptr;
    ViERender* vieRender_ = nullptr;
    ViECodec* vieCodec_ = nullptr;
    ViENetwork* vieNetwork_ = nullptr;
    ViERTP_RTCP* vieRtpRtcp_ = nullptr;
    VoiceEngine* voiceEngine_ = nullptr;
    VoEBase* voeBase_ = nullptr;
    VoENetwork* voeNetwork_ = nullptr;
    VoECodec* voeCodec_ = nullptr;
    VoERTP_RTCP* voeRtpRtcp_ = nullptr;
    VoEAudioProcessing* voeProcessing_ = nullptr;
    VoEHardware* voeHardware_ = nullptr;
    VoEVolumeControl* voeVolume_ = nullptr;
    VoENetEqStats* voeNetEqStats_ = nullptr;
    VoEFile* voeFile_ = nullptr;
    int initialized_ = 0;
    std::string tracePath_;
    int fullTrace_ = 0;
    int micDeviceIndex_ = 0;
    int speakerDeviceIndex_ = 0;
    int captureListIndex_ = -1;
    std::unique_ptr<DeviceControl> deviceControl_;
    TraceObject traceObject_;
    std::unique_ptr<FXExternalTransport> transport_;
    int captureId_ = -1;
    int mtu_ = 1000;
    std::unique_ptr<LocalAudioChannel> localAudio_;
    int localAudioSessionId_ = -1;
    std::unique_ptr<LocalVideoChannel> localVideo_;
    int localVideoSessionId_ = -1;
    bool previewLayer_ = false;
    void* previewView_ = nullptr;
    void* localView_ = nullptr;
    std::unique_ptr<StatisticsCollector> statistics_;
    std::unique_ptr<VideoEncoderObserver> encoderObserver_;
    std::unique_ptr<VideoDecoderObserver> decoderObserver_;
};
