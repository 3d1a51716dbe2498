// The media session of a multi-party call: one local audio and one local
// video stream go out; any number of remote streams come in, each known by
// its own 32-bit session id. Every channel owns its engine channel. The
// transport uses the multi-party header and, given a credential key,
// registers with the relay. See IMediaSession.h.
#pragma once

#include <memory>
#include <vector>

#include "velk4ios/AudioChannel.h"
#include "velk4ios/IMediaSession.h"
#include "velk4ios/VideoChannel.h"

// Keeps the base class's constructors and replaces only how the channel is created and how sending
// starts and stops.
class LocalAudioChannelMulti final : public LocalAudioChannel {
public:
    using LocalAudioChannel::LocalAudioChannel;
    int Create() override;
    int StartSend() override;
    int StopSend() override;
};

class RemoteAudioChannelMulti final : public RemoteAudioChannel {
public:
    // Takes its session id, codec index and RTCP flag at construction, and overrides only Create.
    RemoteAudioChannelMulti(VoEBase* base, VoENetwork* network, VoECodec* codec, VoERTP_RTCP* rtpRtcp,
                            FXExternalTransport* transport, int sessionId, int codecIndex, bool rtcp);
    int Create() override;
};

class LocalVideoChannelMulti final : public LocalVideoChannel {
public:
    // Forwards its arguments to LocalVideoChannel and always passes true as the base's last
    // argument.
    LocalVideoChannelMulti(const VideoInterfaces& vie, FXExternalTransport* transport,
                           const VideoChannelSettings& settings, int captureId)
        : LocalVideoChannel(vie, transport, settings, captureId, true) {}
    // Changes the render target of an existing channel by calling SetRender, and returns that
    // call's result unchanged.
    int ChangeRender(void* view) { return SetRender(view); }
};

class RemoteVideoChannelMulti final : public RemoteVideoChannel {
public:
    // Passes -1 where LocalVideoChannelMulti passes its capture id, and true as the last base
    // argument, as the local variant does.
    RemoteVideoChannelMulti(const VideoInterfaces& vie, FXExternalTransport* transport,
                            const VideoChannelSettings& settings)
        : RemoteVideoChannel(vie, transport, settings, -1, true) {}
};

// Implements IMediaSession; the remote channels it creates are held in the two vectors below, and
// those vectors give remoteAudioCount and remoteVideoCount their values.
class MediaSessionMulti final : public IMediaSession {
public:
    MediaSessionMulti();
    ~MediaSessionMulti() override;

    int Init(TransportSendCallback sendCallback, int transportMode) override;
    int Destroy() override;
    int ChangeRemoteRender(int sessionId, void* view) override;
    int CreateLocalAudioChannel(int sessionId, int codecIndex, int rtcp) override;
    int DeleteLocalAudioChannel(int sessionId) override;
    int CreateLocalVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width, int height,
                                int maxBitrate, int rtcp, int protection) override;
    int DeleteLocalVideoChannel(int sessionId) override;
    int CreateRemoteVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width, int height,
                                 int maxBitrate, int rtcp, int protection) override;
    int DeleteRemoteVideoChannel(int sessionId) override;
    int StartRecvRemoteVideo(int sessionId) override;
    int StopRecvRemoteVideo(int sessionId) override;
    int CreateRemoteAudioChannel(int sessionId, int codecIndex, int rtcp) override;
    int DeleteRemoteAudioChannel(int sessionId) override;
    int StartRecvRemoteAudio(int sessionId) override;
    int StopRecvRemoteAudio(int sessionId) override;
    int StartRemoteRender(int sessionId) override;
    int StopRemoteRender(int sessionId) override;
    int GetVideoChannelId(int sessionId) override;
    int GetAudioChannelId(int sessionId) override;
    int GetAudioNetworkStatistics(int sessionId, NetworkStatistics* stats) override;
    // Ignores its argument and always returns 0.
    int ReservedPointer(void*) override { return 0; }

    std::size_t remoteAudioCount() const { return remoteAudio_.size(); }
    std::size_t remoteVideoCount() const { return remoteVideo_.size(); }

private:
    // Looks up a channel by session id in the vectors below; the pointer it returns stays owned by
    // the vector, not by the caller.
    RemoteAudioChannelMulti* FindAudio(int sessionId);
    RemoteVideoChannelMulti* FindVideo(int sessionId);

    // Each element owns its channel, so erasing the element destroys the channel. The channels
    // live on the heap, so pointers from FindAudio and FindVideo stay valid while the vector
    // grows, until their element is erased.
    std::vector<std::unique_ptr<RemoteAudioChannelMulti>> remoteAudio_;
    std::vector<std::unique_ptr<RemoteVideoChannelMulti>> remoteVideo_;
};
