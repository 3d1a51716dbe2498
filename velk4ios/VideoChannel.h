// A video channel binds one video engine channel to one stream of a call
// (see VideoEngine.h: the video engine keeps the bookkeeping but carries no
// video). LocalVideoChannel sends from the camera, RemoteVideoChannel
// receives and renders. They configure RTCP, key-frame requests, the
// protection method and the codec, register with the transport's session
// map and its video send transport.
//
// Thread contract: called only by their media session, one call at a time.
#pragma once

#include "velk4ios/engine/VideoEngine.h"

class FXExternalTransport;

struct VideoChannelSettings {
    int sessionId = -1;
    void* render = nullptr;
    int codecIndex = 0;
    int maxFramerate = 15;
    int width = 352;
    int height = 288;
    int maxBitrate = 300;  // kbit/s
    bool rtcp = true;
    int protection = 0;  // 1 NACK, 2 FEC, 3 hybrid NACK and FEC
};

struct VideoInterfaces {
    ViEBase* base = nullptr;
    ViENetwork* network = nullptr;
    ViERTP_RTCP* rtpRtcp = nullptr;
    ViECodec* codec = nullptr;
    ViECapture* capture = nullptr;
    ViERender* render = nullptr;
};

class VideoChannel {
public:
    virtual ~VideoChannel() = default;
    virtual int Create() = 0;
    virtual int Delete() = 0;
    virtual int IsCreated() const { return channel_ != -1 ? 1 : 0; }
    virtual int ChannelId() const { return channel_; }
    virtual int SessionId() const { return settings_.sessionId; }
    virtual int CodecIndex() const { return settings_.codecIndex; }
    virtual int StartSend() = 0;
    virtual int StopSend() = 0;
    virtual int StartRecv() = 0;
    virtual int StopRecv() = 0;
    virtual int StopCamera() = 0;
    virtual int StartCamera(int captureId) = 0;
    virtual int SetMTU(unsigned int bytes) = 0;
    virtual int SetRender(void* view) = 0;
    virtual int StopRender() = 0;
    virtual int StartRender() = 0;
    virtual int GetSetupFrame() = 0;
    virtual int SetCurResolution(int width, int height, int framerate) = 0;
    void* render() const { return settings_.render; }
    int protection() const { return settings_.protection; }

protected:
    VideoChannel(const VideoInterfaces& vie, FXExternalTransport* transport, const VideoChannelSettings& settings)
        : vie_(vie), transport_(transport), settings_(settings) {}
    // RTCP, key-frame request and protection settings; -1 when a required call fails.
    int ConfigureRtcp(const char* name, bool multiForms);

    VideoInterfaces vie_;
    FXExternalTransport* transport_;
    VideoChannelSettings settings_;
    int channel_ = -1;
};

class LocalVideoChannel : public VideoChannel {
public:
    LocalVideoChannel(const VideoInterfaces& vie, FXExternalTransport* transport, const VideoChannelSettings& settings,
                      int captureId, bool multi = false);
    int Create() override;
    int Delete() override;
    int StartSend() override;
    int StopSend() override;
    int StartRecv() override { return -1; }
    int StopRecv() override { return -1; }
    int StopCamera() override;
    int StartCamera(int captureId) override;
    int SetMTU(unsigned int bytes) override;
    int SetRender(void* view) override;
    int StopRender() override;
    int StartRender() override;
    int GetSetupFrame() override;
    int SetCurResolution(int width, int height, int framerate) override;
    int captureId() const { return captureId_; }
    const VideoCodec& codec() const { return codec_; }

protected:
    int captureId_;
    bool sending_ = false;
    bool multi_;
    VideoCodec codec_;
};

class RemoteVideoChannel : public VideoChannel {
public:
    RemoteVideoChannel(const VideoInterfaces& vie, FXExternalTransport* transport, const VideoChannelSettings& settings,
                       int sharedChannel, bool multi = false);
    int Create() override;
    int Delete() override;
    int StartSend() override { return -1; }
    int StopSend() override { return -1; }
    int StartRecv() override;
    int StopRecv() override;
    int StopCamera() override { return -1; }
    int StartCamera(int) override { return -1; }
    int SetMTU(unsigned int) override { return -1; }
    int SetRender(void* view) override {
        settings_.render = view;
        return 0;
    }
    int StopRender() override;
    int StartRender() override;
    int GetSetupFrame() override { return settings_.maxFramerate; }
    int SetCurResolution(int, int, int) override { return 0; }
    virtual int RequestKeyFrame() { return -1; }
    virtual int SetReceiveResolution(int, int) { return -1; }

protected:
    bool receiving_ = false;
    bool shared_;
    bool multi_;
};
