// The media session of a two-person call: at most one local and one remote
// channel per medium; the remote channels share the local channels' engine
// channels when those exist (one full-duplex channel). See IMediaSession.h.
#pragma once

#include <memory>

#include "velk4ios/IMediaSession.h"

// Forward declarations are enough because the constructor and destructor are defined out of line,
// where the unique_ptr members are built and destroyed.
class RemoteAudioChannel;
class RemoteVideoChannel;

// Most methods ignore their sessionId argument, because each medium has at most one remote
// channel. The session ids are only compared in the Get*ChannelId lookups.
class MediaSession final : public IMediaSession {
public:
    MediaSession();
    ~MediaSession() override;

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
    // Stores nothing: it returns 0 for any non-null pointer and -1 for null.
    int ReservedPointer(void* pointer) override { return pointer ? 0 : -1; }
    int IncomingData(const std::uint8_t* data, int length) override;
    int IncomingOriginalData(int audio, int rtcp, const std::uint8_t* data, int length) override;

private:
    // Null when there is no remote audio channel; the session id is -1 then. IncomingOriginalData
    // tags audio data with this id.
    std::unique_ptr<RemoteAudioChannel> remoteAudio_;
    int remoteAudioSessionId_ = -1;
    // Same pairing for video: null channel with id -1, set together in CreateRemoteVideoChannel
    // and cleared together on delete.
    std::unique_ptr<RemoteVideoChannel> remoteVideo_;
    int remoteVideoSessionId_ = -1;
};
