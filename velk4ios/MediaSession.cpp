/*
 * Runs the media session of a two-person call. Init brings up the engines, builds one
 * FXExternalTransport that every channel is given, and, when statistics_ exists, wires the
 * statistics collector to the engine interfaces. The session holds at most one local and one
 * remote channel per medium. A create call returns the id of the channel that already exists, and
 * the remote creators hand over the local channel's id as the shared channel. Incoming datagrams
 * go straight to the transport. Destroy stops and deletes every channel before it drops the
 * transport and releases the engines.
 */
#include "velk4ios/MediaSession.h"

#include <cstdio>

#include "platform/RunLoop.h"
#include "velk4ios/AudioChannel.h"
#include "velk4ios/DeviceControl.h"
#include "velk4ios/StatisticsCollector.h"
#include "velk4ios/VideoObserver.h"

namespace {

// Packs the create arguments into VideoChannelSettings by name; any nonzero rtcp becomes true (2
// gives true, 0 gives false).
VideoChannelSettings settingsOf(int sessionId, void* view, int codecIndex, int maxFramerate, int width, int height,
                                int maxBitrate, int rtcp, int protection) {
    VideoChannelSettings s;
    s.sessionId = sessionId;
    s.render = view;
    s.codecIndex = codecIndex;
    s.maxFramerate = maxFramerate;
    s.width = width;
    s.height = height;
    s.maxBitrate = maxBitrate;
    s.rtcp = rtcp != 0;
    s.protection = protection;
    return s;
}

}  // namespace

MediaSession::MediaSession() = default;

// Tears down only after Init has set initialized_, so a session whose Init failed destroys nothing
// here.
MediaSession::~MediaSession() {
    if (initialized_) Destroy();
}

int MediaSession::Init(TransportSendCallback sendCallback, int transportMode) {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "MediaSession::Init() into...");
    if (initialized_) return 0;
    // An engine failure returns -1 before the transport exists and before initialized_ is set, so
    // a later Init call tries again from the start.
    if (BringUpEngines(true) != 0) return -1;
    transport_ = std::make_unique<FXExternalTransport>(vieNetwork_, voeNetwork_, vieRtpRtcp_, voeRtpRtcp_, sendCallback,
                                                       transportMode, false);
    // Only transport modes 2 and 3 start receiving and sending here; other modes leave both calls
    // to other code.
    if (transportMode == 2 || transportMode == 3) {
        transport_->StartRecv();
        transport_->StartSend();
    }
    if (statistics_) {
        statistics_->SetAudioInterfaces(voeRtpRtcp_, voeCodec_);
        statistics_->SetVideoInterfaces(vieRtpRtcp_, vieCodec_);
        StatisticsCollector* collector = statistics_.get();
        char* model = nullptr;
        int length = 0;
        // The returned buffer is owned here. Exactly `length` bytes are copied into text, so no
        // terminating zero is needed, and the buffer is freed with delete[] at once.
        VELK_GetPhoneStr(&model, &length);
        std::string text(model, static_cast<std::size_t>(length));
        delete[] model;
        collector->SetEngineInfo(0, text.c_str(), static_cast<int>(text.size()), 4, "VELK", 4);
        collector->Start();
    }
    // The observers are built before initialized_ is set. CreateRemoteVideoChannel dereferences
    // them, and it refuses to run until initialized_ is set.
    encoderObserver_ = std::make_unique<VideoEncoderObserver>(vieRtpRtcp_);
    decoderObserver_ = std::make_unique<VideoDecoderObserver>(vieRtpRtcp_);
    initialized_ = 1;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s init end", "Init");
    return 0;
}

int MediaSession::Destroy() {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s into", "Destroy");
    // Statistics report and go away first, while every channel is still alive.
    if (statistics_) {
        statistics_->Report(3);
        statistics_.reset();
    }
    // Local channels stop sending, then the transport stops both ways, then the remote channels
    // stop receiving, all before any channel is deleted.
    if (localAudio_) localAudio_->StopSend();
    if (localVideo_) localVideo_->StopSend();
    if (transport_) {
        transport_->StopSend();
        transport_->StopRecv();
    }
    if (remoteAudio_) remoteAudio_->StopRecv();
    if (remoteVideo_) remoteVideo_->StopRecv();
    // Each medium loses its remote channel before its local one, because the remote channel may be
    // using the local channel's engine channel.
    if (remoteAudio_) {
        remoteAudio_->Delete();
        remoteAudio_.reset();
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s delete remote audio channel OK", "Destroy");
    }
    if (localAudio_) {
        localAudio_->Delete();
        localAudio_.reset();
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s delete local audio channel OK", "Destroy");
    }
    if (remoteVideo_) {
        remoteVideo_->Delete();
        remoteVideo_.reset();
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, " %s delete remote video channel OK", "Destroy");
    }
    if (localVideo_) {
        localVideo_->Delete();
        localVideo_.reset();
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, " %s delete local video channel OK", "Destroy");
    }
    // The transport goes first: its socket thread must not deliver into
    // engines that are going away.
    transport_.reset();
    // The engines are released only after every channel and the transport are gone, since all of
    // them hold engine interface pointers.
    ReleaseEngines();
    deviceControl_.reset();
    encoderObserver_.reset();
    decoderObserver_.reset();
    // Resetting the ids to -1 keeps lookups such as GetAudioChannelId and IncomingOriginalData
    // from matching a session id from the ended call.
    localAudioSessionId_ = remoteAudioSessionId_ = localVideoSessionId_ = remoteVideoSessionId_ = -1;
    return 0;
}

// The session id is ignored; the one remote video channel, if any, gets the new view.
int MediaSession::ChangeRemoteRender(int, void* view) {
    if (!remoteVideo_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, " %s _remote_video_channel is NULL", "ChangeRemoteRender");
        return -1;
    }
    return remoteVideo_->SetRender(view);
}

int MediaSession::CreateLocalAudioChannel(int sessionId, int codecIndex, int rtcp) {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "create local audio %d , %s", sessionId, "CreateLocalAudioChannel");
    // The lambda captures by reference, so CreateLocalAudio may call it only while this call is
    // still running.
    return CreateLocalAudio(sessionId, [&] {
        return std::make_unique<LocalAudioChannel>(voeBase_, voeNetwork_, voeCodec_, voeRtpRtcp_, voeProcessing_,
                                                   transport_.get(), sessionId, codecIndex, rtcp != 0);
    });
}

// The session id is ignored. With no local audio channel this still returns 0.
int MediaSession::DeleteLocalAudioChannel(int) {
    if (!localAudio_) return 0;
    localAudio_->Delete();
    localAudio_.reset();
    localAudioSessionId_ = -1;
    return 0;
}

int MediaSession::CreateLocalVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width,
                                          int height, int maxBitrate, int rtcp, int protection) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s session_id=%d  render=%0x codec_index=%d",
               "CreateLocalVideoChannel", sessionId, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(view)),
               codecIndex);
    // An existing channel's id is returned for any session id, before even the initialized_ check.
    if (localVideo_) return localVideo_->ChannelId();
    if (!initialized_) return -1;
    auto channel = std::make_unique<LocalVideoChannel>(
        vieInterfaces(), transport_.get(),
        settingsOf(sessionId, view, codecIndex, maxFramerate, width, height, maxBitrate, rtcp, protection), captureId_);
    if (channel->Create() == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s channel create fail", "CreateLocalVideoChannel");
        return -1;
    }
    // REMB and TMMBR are switched on before the channel is stored; their results are not checked.
    vieRtpRtcp_->SetRembStatus(channel->ChannelId(), true, true);
    vieRtpRtcp_->SetTMMBRStatus(channel->ChannelId(), true);
    // The channel is kept only when Create succeeds. On failure the unique_ptr destroys it when
    // the function returns.
    localVideo_ = std::move(channel);
    localVideoSessionId_ = sessionId;
    return localVideo_->ChannelId();
}

int MediaSession::DeleteLocalVideoChannel(int) {
    if (!localVideo_) return 0;
    // The channel is removed from the statistics by its id before the engine channel is deleted.
    if (statistics_) statistics_->UnregisterVideo(localVideo_->ChannelId());
    localVideo_->Delete();
    localVideo_.reset();
    localVideoSessionId_ = -1;
    return 0;
}

int MediaSession::CreateRemoteVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width,
                                           int height, int maxBitrate, int rtcp, int protection) {
    const char* name = "CreateRemoteVideoChannel";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s session_id=%d  render=%0x codec_index=%d", name, sessionId,
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(view)), codecIndex);
    // A second create returns the existing channel's id and logs only at info level, whatever
    // session id is passed.
    if (remoteVideo_) {
        Trace::Add(kTraceInfo, kTraceVideo, kTraceId, "%s _remote_video_channel not NULL", name);
        return remoteVideo_->ChannelId();
    }
    if (!initialized_) return -1;
    // shared stays -1 when there is no local video; the log says a new engine channel is made for
    // the remote side in that case.
    int shared = -1;
    if (localVideo_) {
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s _local_video_channel  Not NULL", name);
        shared = localVideo_->ChannelId();
    } else {
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId,
                   "%s _local_video_channel  NULL, will create a new channel for remote", name);
    }
    auto channel = std::make_unique<RemoteVideoChannel>(
        vieInterfaces(), transport_.get(),
        settingsOf(sessionId, view, codecIndex, maxFramerate, width, height, maxBitrate, rtcp, protection), shared);
    if (channel->Create() == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _remote_video_channel->Create() fail!", name);
        return -1;
    }
    remoteVideo_ = std::move(channel);
    remoteVideoSessionId_ = sessionId;
    int id = remoteVideo_->ChannelId();
    // Both observers are registered on the remote channel's id. When the channel was created with
    // a shared id, that id may be the local channel's.
    vieCodec_->RegisterDecoderObserver(id, *decoderObserver_);
    vieCodec_->RegisterEncoderObserver(id, *encoderObserver_);
    if (statistics_) statistics_->RegisterVideo(id, encoderObserver_.get(), decoderObserver_.get());
    return id;
}

// Unlike DeleteRemoteAudioChannel, this returns -1 when there is no remote video channel.
int MediaSession::DeleteRemoteVideoChannel(int sessionId) {
    if (!remoteVideo_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s delete fail,cannot find session_id(%d)",
                   "DeleteRemoteVideoChannel", sessionId);
        return -1;
    }
    remoteVideo_->Delete();
    remoteVideo_.reset();
    remoteVideoSessionId_ = -1;
    return 0;
}

// The session id is ignored; -1 only when no remote video channel exists.
int MediaSession::StartRecvRemoteVideo(int) {
    return remoteVideo_ ? remoteVideo_->StartRecv() : -1;
}

int MediaSession::StopRecvRemoteVideo(int) {
    return remoteVideo_ ? remoteVideo_->StopRecv() : -1;
}

int MediaSession::CreateRemoteAudioChannel(int sessionId, int codecIndex, int rtcp) {
    const char* name = "CreateRemoteAudioChannel";
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s session_id=%d codec_index=%d", name, sessionId, codecIndex);
    // Returns the existing voice channel for any session id, before checking initialized_.
    if (remoteAudio_) return remoteAudio_->VoiceChannel();
    if (!initialized_) return -1;
    int shared = -1;
    if (localAudio_) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s _local_audio_channel Not NULL!", name);
        shared = localAudio_->VoiceChannel();
    } else {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId,
                   "%s _local_audio_channel NULL, will create a new channel for remote!", name);
    }
    // shared is the local voice channel or -1 and is passed last, as the channel to reuse.
    auto channel = std::make_unique<RemoteAudioChannel>(voeBase_, voeNetwork_, voeCodec_, voeRtpRtcp_, transport_.get(),
                                                        sessionId, codecIndex, rtcp != 0, shared);
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s creating", name);
    if (channel->Create() == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId,
                   "%s create remote audio channel fail, session_id(%d) codec_index(%d)!", name, sessionId, codecIndex);
        return -1;
    }
    remoteAudio_ = std::move(channel);
    remoteAudioSessionId_ = sessionId;
    int voice = remoteAudio_->VoiceChannel();
    // The voice channel id, not the session id, is what the statistics are keyed by.
    if (statistics_) statistics_->RegisterAudio(voice);
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s channel create chan=%d session_id=%d codec_index=%d", name,
               voice, sessionId, codecIndex);
    return voice;
}

int MediaSession::DeleteRemoteAudioChannel(int) {
    if (!remoteAudio_) return 0;
    remoteAudio_->Delete();
    remoteAudio_.reset();
    remoteAudioSessionId_ = -1;
    return 0;
}

// Always returns 0, with or without a channel, and discards StartRecv's result.
int MediaSession::StartRecvRemoteAudio(int) {
    if (remoteAudio_) remoteAudio_->StartRecv();
    return 0;
}

int MediaSession::StopRecvRemoteAudio(int) {
    if (remoteAudio_) remoteAudio_->StopRecv();
    return 0;
}

int MediaSession::StartRemoteRender(int) {
    if (!remoteVideo_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, " %s _remote_video_channel is NULL", "StartRemoteRender");
        return -1;
    }
    return remoteVideo_->StartRender();
}

int MediaSession::StopRemoteRender(int) {
    if (!remoteVideo_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, " %s _remote_video_channel is NULL", "StopRemoteRender");
        return -1;
    }
    return remoteVideo_->StopRender();
}

// Returns the local channel only on an exact session match; any other id gets the remote channel.
// With local session 1 and remote session 2, GetVideoChannelId(5) returns the remote channel's id.
int MediaSession::GetVideoChannelId(int sessionId) {
    if (localVideo_ && sessionId == localVideoSessionId_) return localVideo_->ChannelId();
    return remoteVideo_ ? remoteVideo_->ChannelId() : -1;
}

int MediaSession::GetAudioChannelId(int sessionId) {
    if (localAudio_ && sessionId == localAudioSessionId_) return localAudio_->VoiceChannel();
    return remoteAudio_ ? remoteAudio_->VoiceChannel() : -1;
}

// The session id is ignored; the NetEq figures always come from the one remote voice channel.
int MediaSession::GetAudioNetworkStatistics(int, NetworkStatistics* stats) {
    if (!initialized_ || !voeNetEqStats_ || !remoteAudio_ || !stats) return -1;
    return voeNetEqStats_->GetNetworkStatistics(remoteAudio_->VoiceChannel(), *stats);
}

int MediaSession::IncomingData(const std::uint8_t* data, int length) {
    if (!transport_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _external_transport is null", "IncomingData");
        return -1;
    }
    // A null pointer or a negative length is refused. Otherwise the whole datagram goes to the
    // transport unchanged.
    if (!data || length < 0) return -1;
    transport_->OnIncomingRTPPacket(data, static_cast<std::size_t>(length));
    return 0;
}

int MediaSession::IncomingOriginalData(int audio, int rtcp, const std::uint8_t* data, int length) {
    if (!transport_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _external_transport is null", "IncomingOriginalData");
        return -1;
    }
    if (!data || length < 0) return -1;
    // A nonzero audio flag routes the data under remoteAudioSessionId_, zero routes it under
    // remoteVideoSessionId_. The chosen id is -1 when that remote channel does not exist.
    transport_->OnIncomingOriginalPacket(audio ? remoteAudioSessionId_ : remoteVideoSessionId_, audio, rtcp, data,
                                         static_cast<std::size_t>(length));
    return 0;
}
