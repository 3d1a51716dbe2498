#include "velk4ios/AudioChannel.h"

#include <cstdio>

#include "velk4ios/FXExternalTransport.h"
#include "velk4ios/Trace.h"

namespace {

// Type tag under which audio channels are keyed in the transport's map; every register and
// unregister here passes it, so an audio entry is kept apart from a video entry with the same
// channel number.
constexpr int kAudio = FXExternalTransport::kAudio;

// Logs an error line under the voice trace; `format` must hold exactly one %s, which is filled
// with `name`.
void err(const char* format, const char* name) {
    Trace::Add(kTraceError, kTraceVoice, kTraceId, format, name);
}

}  // namespace

// Starts with voice channel -1, so IsCreated reports 0 until Create succeeds. The interface
// pointers are only stored here; CreateCommon checks them for null.
LocalAudioChannel::LocalAudioChannel(VoEBase* base, VoENetwork* network, VoECodec* codec, VoERTP_RTCP* rtpRtcp,
                                     VoEAudioProcessing* processing, FXExternalTransport* transport, int sessionId,
                                     int codecIndex, bool rtcp)
    : AudioChannel(sessionId, -1),
      codecIndex_(codecIndex),
      transport_(transport),
      rtcp_(rtcp),
      base_(base),
      network_(network),
      codec_(codec),
      rtpRtcp_(rtpRtcp),
      processing_(processing) {}

// Undoes a creation that got as far as an engine channel: logs with the %s filled by "Create",
// deletes the engine channel and resets the id to -1 so IsCreated reports 0 again.
void LocalAudioChannel::Fail(const char* format) {
    err(format, "Create");
    base_->DeleteChannel(voiceChannel_);
    voiceChannel_ = -1;
}

// Steps run in order and stop at the first failure: pointer and codec-index checks (nothing to
// undo yet), engine channel, external transport, map entry, send codec. Failures after the channel
// exists go through Fail so the engine channel is not left behind. Example: with 4 codecs, index 4
// fails the range check before any channel is made.
int LocalAudioChannel::CreateCommon(const char* name, bool consoleLine) {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s  into", name);
    if (!base_ || !network_ || !codec_ || !rtpRtcp_ || !processing_ || !transport_) {
        err(" %s param error", name);
        return -1;
    }
    if (codecIndex_ < 0 || codecIndex_ >= codec_->NumOfCodecs()) {
        err(" %s codec index error", name);
        return -1;
    }
    voiceChannel_ = base_->CreateChannel();
    if (voiceChannel_ == -1) {
        err(" %s _voeBase->CreateChannel() fail", name);
        return -1;
    }
    // GetSendTransport(1) returns the audio send transport, so whatever the engine sends on this
    // channel reaches FXSendTransport with kind 0.
    if (network_->RegisterExternalTransport(voiceChannel_, *transport_->GetSendTransport(1)) == -1) {
        Fail(" %s _voeNetwork->RegisterExternalTransport() fail");
        return -1;
    }
    if (consoleLine) Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "create local audio %d , %s", sessionId_, name);
    // Marks this engine channel as the local side of sessionId_; the transport reads this entry to
    // stamp outgoing packets with that session id.
    transport_->RegisterLocalChannel(kAudio, voiceChannel_, sessionId_);
    CodecInst codec;
    if (codec_->GetCodec(codecIndex_, codec) == -1) {
        Fail(" %s _voeCodec->GetCodec() fail");
        return -1;
    }
    if (codec_->SetSendCodec(voiceChannel_, codec) == -1) {
        Fail(" %s _voeCodec->SetSendCodec() fail");
        return -1;
    }
    return 0;
}

// After the shared steps, sets processing for a sending channel: AGC off, very high noise
// suppression on capture and on receive, aggressive VAD, high-pass filter, background noise off.
// Only the RTCP step's result is checked. Returns the engine channel id rather than 0, so callers
// must test for -1.
int LocalAudioChannel::Create() {
    if (CreateCommon("Create", true) == -1) return -1;
    processing_->SetAgcStatus(false, kAgcUnchanged);
    processing_->SetNsStatus(true, kNsVeryHighSuppression);
    codec_->SetVADStatus(voiceChannel_, true, kVadAggressiveHigh, false);
    processing_->EnableHighPassFilter(true);
    base_->SetNetEQBGNMode(voiceChannel_, kBgnOff);
    processing_->SetRxNsStatus(voiceChannel_, true, kNsVeryHighSuppression);
    if (rtpRtcp_->SetRTCPStatus(voiceChannel_, rtcp_) == -1) {
        Fail(rtcp_ ? " %s  _voeRTPRTCP->SetRTCPStatus(true) fail" : " %s  _voeRTPRTCP->SetRTCPStatus(false) fail");
        return -1;
    }
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s  out", "Create");
    return voiceChannel_;
}

// Stops sending first; a channel still sending once its map entry is gone would have each packet
// refused by the transport for lack of a session id. A failed deregister is only logged: the
// engine channel is deleted regardless and the id reset, and 0 is always returned.
int LocalAudioChannel::Delete() {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s  into", "Delete");
    StopSend();
    transport_->UnRegisterLocalChannel(kAudio, voiceChannel_, sessionId_);
    if (network_->DeRegisterExternalTransport(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, " %s _voeNetwork->DeRegisterExternalTransport(%d) fail",
                   "Delete", voiceChannel_);
    }
    base_->DeleteChannel(voiceChannel_);
    voiceChannel_ = -1;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, " %s  out", "Delete");
    return 0;
}

int LocalAudioChannel::StartSend() {
    return StartSendAs("LocalAudioChannel", false);
}

// Returns 0 at once while sending_ is set, so repeated calls do not restart the engine. sending_
// is set only after every engine call here succeeded.
int LocalAudioChannel::StartSendAs(const char* className, bool alsoReceive) {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s::%s into!", className, "StartSend");
    if (sending_) {
        Trace::Add(kTraceInfo, kTraceVoice, kTraceId, " %s already seding!", "StartSend");
        return 0;
    }
    if (base_->StartSend(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, " %s audio channel(%d) start send fail!", "StartSend",
                   voiceChannel_);
        return -1;
    }
    if (alsoReceive && base_->StartReceive(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, " %s audio channel(%d) start receive fail!", "StartSend",
                   voiceChannel_);
        return -1;
    }
    sending_ = true;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s::%s out!", className, "StartSend");
    return 0;
}

// Returns 0 when already stopped; sending_ is cleared only after the engine stop succeeded, so a
// failed stop can be retried.
int LocalAudioChannel::StopSend() {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "LocalAudioChannel::%s into!", "StopSend");
    if (!sending_) {
        Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "%s already stop send!", "StopSend");
        return 0;
    }
    if (base_->StopSend(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s audio channel(%d) stop send fail!", "StopSend",
                   voiceChannel_);
        return -1;
    }
    sending_ = false;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "LocalAudioChannel::%s out!", "StopSend");
    return 0;
}

// Any channel id other than -1 marks the channel shared: it is adopted as voiceChannel_, so
// IsCreated reports 1 even before Create, and Create/Delete leave that engine channel to its
// owner.
RemoteAudioChannel::RemoteAudioChannel(VoEBase* base, VoENetwork* network, VoECodec* codec, VoERTP_RTCP* rtpRtcp,
                                       FXExternalTransport* transport, int sessionId, int codecIndex, bool rtcp,
                                       int sharedVoiceChannel)
    : AudioChannel(sessionId, sharedVoiceChannel),
      codecIndex_(codecIndex),
      rtcp_(rtcp),
      shared_(sharedVoiceChannel != -1),
      transport_(transport),
      base_(base),
      network_(network),
      codec_(codec),
      rtpRtcp_(rtpRtcp) {}

// Shared or not, the channel is registered as remote for sessionId_, which is how incoming frames
// carrying that session id find this engine channel. Only a channel of its own is created, given
// the audio send transport and set for RTCP. Returns the engine channel id.
int RemoteAudioChannel::Create() {
    const char* name = "RemoteAudioChannel::Create";
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s into, _local_remote_in_the_same_channel=%d", name, shared_);
    if (!base_ || !network_ || !codec_ || !rtpRtcp_ || !transport_) {
        err("%s param error", name);
        return -1;
    }
    if (codecIndex_ < 0 || codecIndex_ >= codec_->NumOfCodecs()) {
        err("%s codec index range out of", name);
        return -1;
    }
    if (!shared_) {
        voiceChannel_ = base_->CreateChannel();
        if (voiceChannel_ == -1) {
            err("%s _voeBase->CreateChannel() fail", name);
            return -1;
        }
        if (network_->RegisterExternalTransport(voiceChannel_, *transport_->GetSendTransport(1)) == -1) {
            Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s _voeNetwork->RegisterExternalTransport(%d) fail", name,
                       voiceChannel_);
            return -1;
        }
    }
    transport_->RegisterRemoteChannel(kAudio, voiceChannel_, sessionId_);
    if (!shared_) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s _use_rtcp=%d", name, rtcp_);
        if (rtpRtcp_->SetRTCPStatus(voiceChannel_, rtcp_) == -1) {
            Trace::Add(
                kTraceError, kTraceVoice, kTraceId,
                rtcp_ ? "%s _voeRTPRTCP->SetRTCPStatus(%d,true) fail" : "%s _voeRTPRTCP->SetRTCPStatus(%d,false) fail",
                name, voiceChannel_);
            return -1;
        }
    }
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s out", name);
    return voiceChannel_;
}

// Unregisters first, so incoming frames for this session stop being routed here before receive and
// playout stop. A shared engine channel is neither deregistered nor deleted, only forgotten (id
// -1), since the local channel still uses it.
int RemoteAudioChannel::Delete() {
    const char* name = "RemoteAudioChannel::Delete";
    transport_->UnRegisterRemoteChannel(kAudio, voiceChannel_, sessionId_);
    StopRecv();
    if (!shared_) {
        if (network_->DeRegisterExternalTransport(voiceChannel_) == -1) {
            Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s  _voeNetwork->DeRegisterExternalTransport(%d) fail",
                       name, voiceChannel_);
        }
        base_->DeleteChannel(voiceChannel_);
    }
    voiceChannel_ = -1;
    return 0;
}

// Starts engine receive, then playout; receiving_ is set only when both succeed. Returns 0 without
// engine calls when already receiving.
int RemoteAudioChannel::StartRecv() {
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s::%s into", name_, "StartRecv");
    if (receiving_) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s already recving!", "StartRecv");
        return 0;
    }
    if (base_->StartReceive(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s star recv fail! channel id=%d", "StartRecv", voiceChannel_);
        return -1;
    }
    if (base_->StartPlayout(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s _voeBase->StartPlayout(%d) fail", "StartRecv",
                   voiceChannel_);
        return -1;
    }
    receiving_ = true;
    Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s::%s out", name_, "StartRecv");
    return 0;
}

// Stops receive, then playout; receiving_ is cleared only after both succeed, so a failed stop can
// be retried.
int RemoteAudioChannel::StopRecv() {
    if (!receiving_) {
        Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "%s already stop recv!", "StopRecv");
        return 0;
    }
    if (base_->StopReceive(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s stop recv fail! channel id=%d", "StopRecv", voiceChannel_);
        return -1;
    }
    if (base_->StopPlayout(voiceChannel_) == -1) {
        Trace::Add(kTraceError, kTraceVoice, kTraceId, "%s stop palyout fail! channel id=%d", "StopRecv",
                   voiceChannel_);
        return -1;
    }
    receiving_ = false;
    return 0;
}
