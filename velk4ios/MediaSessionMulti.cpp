/*
 * Runs the multi-party media session, where each remote party has its own audio and video channel,
 * found by session id. MediaSessionMulti keeps remote channels in lists. FindAudio and FindVideo
 * look them up by linear search, and create refuses a session id that is already present instead
 * of returning the existing channel. Init ignores the requested transport mode and sets up no
 * statistics collector or observers. Destroy follows the two-person order: stop sending and
 * receiving, delete remote before local per medium, then drop the transport and release the
 * engines. The channel subclasses here differ from the two-person ones: a remote audio channel
 * always makes its own engine channel, and the local one applies a fixed set of voice processing
 * settings.
 */
#include "velk4ios/MediaSessionMulti.h"

#include <algorithm>

#include "velk4ios/DeviceControl.h"
#include "velk4ios/FXExternalTransport.h"

// After the common setup, only a failed RTCP setting fails creation. The processing calls that
// follow have their results ignored, and the noise, gain and echo calls take no channel argument.
int LocalAudioChannelMulti::Create() {
    if (CreateCommon("Create", false) == -1) return -1;
    if (rtpRtcp_->SetRTCPStatus(voiceChannel_, rtcp_) == -1) {
        Fail(rtcp_ ? " %s  _voeRTPRTCP->SetRTCPStatus(true) fail" : " %s  _voeRTPRTCP->SetRTCPStatus(false) fail");
        return -1;
    }
    processing_->SetNsStatus(true, kNsModerateSuppression);
    codec_->SetVADStatus(voiceChannel_, true, kVadConventional, false);
    processing_->SetAgcStatus(true, kAgcAdaptiveDigital);
    rtpRtcp_->SetFECStatus(voiceChannel_, true, 127);
    processing_->SetEcStatus(true, kEcAecm);
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s  out", "Create");
    return voiceChannel_;
}

int LocalAudioChannelMulti::StartSend() {
    return StartSendAs("LocalAudioChannelMulti", true);
}

// Returns 0 without engine calls when not sending. sending_ is cleared only after both stop calls
// succeed, so a failed stop leaves it true and a retry repeats both calls.
int LocalAudioChannelMulti::StopSend() {
    if (!sending_) {
        Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "%s already stop send!", "StopSend");
        return 0;
    }
    if (base_->StopSend(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s audio channel(%d) stop send fail!", "StopSend",
                   voiceChannel_);
        return -1;
    }
    if (base_->StopReceive(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, " %s audio channel(%d) stop receive fail!", "StopSend",
                   voiceChannel_);
        return -1;
    }
    sending_ = false;
    return 0;
}

// Passes -1 as the shared channel to the base; name_ is set afterwards, so it replaces whatever
// the base constructor set.
RemoteAudioChannelMulti::RemoteAudioChannelMulti(VoEBase* base, VoENetwork* network, VoECodec* codec,
                                                 VoERTP_RTCP* rtpRtcp, FXExternalTransport* transport, int sessionId,
                                                 int codecIndex, bool rtcp)
    : RemoteAudioChannel(base, network, codec, rtpRtcp, transport, sessionId, codecIndex, rtcp, -1) {
    name_ = "RemoteAudioChannelMulti";
}

int RemoteAudioChannelMulti::Create() {
    const char* name = "RemoteAudioChannelMulti::Create";
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s into", name);
    if (!base_ || !network_ || !codec_ || !rtpRtcp_ || !transport_) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s param error", name);
        return -1;
    }
    // Always asks the engine for a new voice channel; no channel is shared with the local side.
    voiceChannel_ = base_->CreateChannel();
    if (voiceChannel_ == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s _voeBase->CreateChannel() fail", name);
        return -1;
    }
    if (network_->RegisterExternalTransport(voiceChannel_, *transport_->GetSendTransport(1)) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s _voeNetwork->RegisterExternalTransport(%d) fail", name,
                   voiceChannel_);
        return -1;
    }
    // Registers the new voice channel under sessionId_ with the transport as an audio remote
    // channel.
    transport_->RegisterRemoteChannel(FXExternalTransport::kAudio, voiceChannel_, sessionId_);
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s _use_rtcp=%d", name, rtcp_);
    if (rtpRtcp_->SetRTCPStatus(voiceChannel_, rtcp_) == -1) {
        Trace::Add(
            kTraceError, kTraceVoice, kTraceId,
            rtcp_ ? "%s _voeRTPRTCP->SetRTCPStatus(%d,true) fail" : "%s _voeRTPRTCP->SetRTCPStatus(%d,false) fail",
            name, voiceChannel_);
        return -1;
    }
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s out", name);
    return voiceChannel_;
}

MediaSessionMulti::MediaSessionMulti() = default;

// As in the two-person session, Destroy runs only if Init completed.
MediaSessionMulti::~MediaSessionMulti() {
    if (initialized_) Destroy();
}

int MediaSessionMulti::Init(TransportSendCallback sendCallback, int) {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "MediaSessionMulti::Init() into...");
    if (initialized_) return 0;
    if (BringUpEngines(false) != 0) return -1;
    // The transport is always built in mode 0 with the final flag true, and no StartRecv or
    // StartSend is called here.
    transport_ = std::make_unique<FXExternalTransport>(vieNetwork_, voeNetwork_, vieRtpRtcp_, voeRtpRtcp_,
                                                       std::move(sendCallback), 0, true);
    initialized_ = 1;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s init end", "Init");
    return 0;
}

int MediaSessionMulti::Destroy() {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s into", "Destroy");
    if (localAudio_) localAudio_->StopSend();
    if (localVideo_) localVideo_->StopSend();
    if (transport_) {
        transport_->StopSend();
        transport_->StopRecv();
    }
    // Every remote channel stops receiving before any channel is deleted. Remote audio is then
    // deleted before local audio, and remote video before local video.
    for (auto& c : remoteAudio_) c->StopRecv();
    for (auto& c : remoteVideo_) c->StopRecv();
    for (auto& c : remoteAudio_) c->Delete();
    remoteAudio_.clear();
    if (localAudio_) {
        localAudio_->Delete();
        localAudio_.reset();
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s delete local audio channel OK", "Destroy");
    }
    for (auto& c : remoteVideo_) c->Delete();
    remoteVideo_.clear();
    if (localVideo_) {
        localVideo_->Delete();
        localVideo_.reset();
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, " %s delete local video channel OK", "Destroy");
    }
    transport_.reset();
    ReleaseEngines();
    deviceControl_.reset();
    // Only local ids are reset; remote session ids live in the channels, which the cleared lists
    // have already destroyed.
    localAudioSessionId_ = localVideoSessionId_ = -1;
    return 0;
}

// Returns the first channel with that session id, or null. Create refuses duplicates, so there is
// at most one match.
RemoteAudioChannelMulti* MediaSessionMulti::FindAudio(int sessionId) {
    for (auto& c : remoteAudio_) {
        if (c->SessionId() == sessionId) return c.get();
    }
    return nullptr;
}

RemoteVideoChannelMulti* MediaSessionMulti::FindVideo(int sessionId) {
    for (auto& c : remoteVideo_) {
        if (c->SessionId() == sessionId) return c.get();
    }
    return nullptr;
}

// Returns 0 whenever the channel exists, whatever SetRender reports.
int MediaSessionMulti::ChangeRemoteRender(int sessionId, void* view) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s session_id=%d", "ChangeRemoteRender", sessionId);
    RemoteVideoChannelMulti* c = FindVideo(sessionId);
    if (!c) return -1;
    c->SetRender(view);
    return 0;
}

int MediaSessionMulti::CreateLocalAudioChannel(int sessionId, int codecIndex, int rtcp) {
    return CreateLocalAudio(sessionId, [&] {
        return std::make_unique<LocalAudioChannelMulti>(voeBase_, voeNetwork_, voeCodec_, voeRtpRtcp_, voeProcessing_,
                                                        transport_.get(), sessionId, codecIndex, rtcp != 0);
    });
}

// Returns Delete's result, but the channel and its session id are dropped even when Delete fails.
int MediaSessionMulti::DeleteLocalAudioChannel(int) {
    if (!localAudio_) return 0;
    int result = localAudio_->Delete();
    localAudio_.reset();
    localAudioSessionId_ = -1;
    return result;
}

int MediaSessionMulti::CreateLocalVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width,
                                               int height, int maxBitrate, int rtcp, int protection) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s session_id=%d  render=%0x codec_index=%d",
               "CreateLocalVideoChannel", sessionId, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(view)),
               codecIndex);
    // An existing local channel's id is returned. Unlike the two-person session, REMB and TMMBR
    // are not switched on for a new one.
    if (localVideo_) return localVideo_->ChannelId();
    if (!initialized_) return -1;
    // Aggregate initialisation is positional, so this list must follow the member order of
    // VideoChannelSettings.
    VideoChannelSettings s{sessionId, view, codecIndex, maxFramerate, width, height, maxBitrate, rtcp != 0, protection};
    auto channel = std::make_unique<LocalVideoChannelMulti>(vieInterfaces(), transport_.get(), s, captureId_);
    if (channel->Create() == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s channel create fail", "CreateLocalVideoChannel");
        return -1;
    }
    localVideo_ = std::move(channel);
    localVideoSessionId_ = sessionId;
    return localVideo_->ChannelId();
}

int MediaSessionMulti::DeleteLocalVideoChannel(int) {
    if (!localVideo_) return 0;
    int result = localVideo_->Delete();
    localVideo_.reset();
    localVideoSessionId_ = -1;
    return result;
}

int MediaSessionMulti::CreateRemoteVideoChannel(int sessionId, void* view, int codecIndex, int maxFramerate, int width,
                                                int height, int maxBitrate, int rtcp, int protection) {
    const char* name = "CreateRemoteVideoChannel";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s session_id=%d  render=%0x codec_index=%d", name, sessionId,
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(view)), codecIndex);
    // A duplicate session id is an error here (-1), where the two-person session returns the
    // existing id.
    if (FindVideo(sessionId)) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s remote video channel(session_id=%d) already exsit!", name,
                   sessionId);
        return -1;
    }
    if (!initialized_) return -1;
    VideoChannelSettings s{sessionId, view, codecIndex, maxFramerate, width, height, maxBitrate, rtcp != 0, protection};
    auto channel = std::make_unique<RemoteVideoChannelMulti>(vieInterfaces(), transport_.get(), s);
    if (channel->Create() == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _remote_video_channel->Create() fail!", name);
        return -1;
    }
    // The channel is appended only after Create succeeds, and the id is read from the stored
    // element.
    remoteVideo_.push_back(std::move(channel));
    return remoteVideo_.back()->ChannelId();
}

int MediaSessionMulti::DeleteRemoteVideoChannel(int sessionId) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s session_id=%d", "DeleteRemoteVideoChannel", sessionId);
    auto it =
        std::find_if(remoteVideo_.begin(), remoteVideo_.end(), [&](auto& c) { return c->SessionId() == sessionId; });
    if (it == remoteVideo_.end()) {
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s delete remote video channel(session_i=%d) fail,cannot find ",
                   "DeleteRemoteVideoChannel", sessionId);
        return -1;
    }
    (*it)->Delete();
    remoteVideo_.erase(it);
    return 0;
}

int MediaSessionMulti::StartRecvRemoteVideo(int sessionId) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s chan_id=%d", "StartRecvRemoteVideo", sessionId);
    RemoteVideoChannelMulti* c = FindVideo(sessionId);
    if (!c) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s remote video channel(session_id=%d) not found, start recv fail", "StartRecvRemoteVideo",
                   sessionId);
        return -1;
    }
    // StartRecv's result is discarded; 0 means only that the channel was found.
    c->StartRecv();
    return 0;
}

int MediaSessionMulti::StopRecvRemoteVideo(int sessionId) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s session_id=%d", "StopRecvRemoteVideo", sessionId);
    RemoteVideoChannelMulti* c = FindVideo(sessionId);
    if (!c) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s remote video channel(session_id=%d) not found, stop recv fail", "StopRecvRemoteVideo",
                   sessionId);
        return -1;
    }
    c->StopRecv();
    return 0;
}

int MediaSessionMulti::CreateRemoteAudioChannel(int sessionId, int codecIndex, int rtcp) {
    const char* name = "CreateRemoteAudioChannel";
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s session_id=%d codec_index=%d,use_rtcp=%d", name, sessionId,
               codecIndex, rtcp);
    if (FindAudio(sessionId)) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId,
                   "%s create remote audio channel fail, audio channel exsit,session_id(%d) !", name, sessionId);
        return -1;
    }
    if (!initialized_) return -1;
    auto channel = std::make_unique<RemoteAudioChannelMulti>(voeBase_, voeNetwork_, voeCodec_, voeRtpRtcp_,
                                                             transport_.get(), sessionId, codecIndex, rtcp != 0);
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s creating", name);
    if (channel->Create() == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId,
                   "%s create remote audio channel fail, session_id(%d) codec_index(%d)!", name, sessionId, codecIndex);
        return -1;
    }
    // The id is read before push_back, which moves from channel and leaves it null.
    int voice = channel->VoiceChannel();
    remoteAudio_.push_back(std::move(channel));
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s channel create chan=%d session_id=%d codec_index=%d", name,
               voice, sessionId, codecIndex);
    return voice;
}

int MediaSessionMulti::DeleteRemoteAudioChannel(int sessionId) {
    const char* name = "DeleteRemoteAudioChannel";
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s into.... session_id=%d ", name, sessionId);
    auto it =
        std::find_if(remoteAudio_.begin(), remoteAudio_.end(), [&](auto& c) { return c->SessionId() == sessionId; });
    if (it == remoteAudio_.end()) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s remote audio channel(session_id=%d) not found, delete fail",
                   name, sessionId);
        return -1;
    }
    (*it)->Delete();
    remoteAudio_.erase(it);
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s delete remote audio channel, session_id=%d ", name, sessionId);
    return 0;
}

int MediaSessionMulti::StartRecvRemoteAudio(int sessionId) {
    const char* name = "StartRecvRemoteAudio";
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s into.... session_id=%d ", name, sessionId);
    RemoteAudioChannelMulti* c = FindAudio(sessionId);
    if (!c) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId,
                   "%s remote audio channel(session_id=%d) not found, start recv fail", name, sessionId);
        return -1;
    }
    // As for video, only a missing channel yields -1; StartRecv's result is discarded.
    c->StartRecv();
    return 0;
}

int MediaSessionMulti::StopRecvRemoteAudio(int sessionId) {
    const char* name = "StopRecvRemoteAudio";
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s into.... session_id=%d ", name, sessionId);
    RemoteAudioChannelMulti* c = FindAudio(sessionId);
    if (!c) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId,
                   "%s remote audio channel(session_id=%d) not found, stop recv fail", name, sessionId);
        return -1;
    }
    c->StopRecv();
    return 0;
}

int MediaSessionMulti::StartRemoteRender(int sessionId) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s chan_id=%d", "StartRemoteRender", sessionId);
    RemoteVideoChannelMulti* c = FindVideo(sessionId);
    if (!c) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s remote video channel(session_id=%d) not found, start StartRemoteRender fail",
                   "StartRemoteRender", sessionId);
        return -1;
    }
    // StartRender's result is discarded; 0 means only that the session was found.
    c->StartRender();
    return 0;
}

int MediaSessionMulti::StopRemoteRender(int sessionId) {
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s chan_id=%d", "StopRemoteRender", sessionId);
    RemoteVideoChannelMulti* c = FindVideo(sessionId);
    if (!c) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s remote video channel(session_id=%d) not found, StopRemoteRender fail", "StopRemoteRender",
                   sessionId);
        return -1;
    }
    c->StopRender();
    return 0;
}

int MediaSessionMulti::GetVideoChannelId(int sessionId) {
    // Fails when the NetEq statistics interface is missing, even though this lookup is for video.
    if (!initialized_ || !voeNetEqStats_) return -1;
    if (localVideo_ && sessionId == localVideoSessionId_) return localVideo_->ChannelId();
    RemoteVideoChannelMulti* c = FindVideo(sessionId);
    return c ? c->ChannelId() : -1;
}

int MediaSessionMulti::GetAudioChannelId(int sessionId) {
    if (!initialized_ || !voeNetEqStats_) return -1;
    // The local channel wins on an exact session match; otherwise the id is looked up among the
    // remote audio channels.
    if (localAudio_ && sessionId == localAudioSessionId_) return localAudio_->VoiceChannel();
    RemoteAudioChannelMulti* c = FindAudio(sessionId);
    return c ? c->VoiceChannel() : -1;
}

// Unlike the two-person session, the statistics come from the remote audio channel of the given
// session, and an unknown session gives -1.
int MediaSessionMulti::GetAudioNetworkStatistics(int sessionId, NetworkStatistics* stats) {
    if (!initialized_ || !voeNetEqStats_ || !stats) return -1;
    RemoteAudioChannelMulti* c = FindAudio(sessionId);
    if (!c) return -1;
    return voeNetEqStats_->GetNetworkStatistics(c->VoiceChannel(), *stats);
}
