/*
 * Builds and tears down video engine channels on top of the interfaces in vie_, for the local
 * (sending) and the remote (receiving) side of a call, and registers them with the external
 * transport by session id. Both sides share ConfigureRtcp, which sets RTCP, key-frame requests and
 * loss protection from settings_. Create returns the engine channel id or -1, and nearly every
 * failure once the engine channel exists deletes it and sets channel_ back to -1. Delete undoes
 * Create and always returns 0. StartSend, StartRecv and the render calls run between the two, and
 * the multi flag switches each class between its two-person and multi-party behaviour.
 */
#include "velk4ios/VideoChannel.h"

#include "velk4ios/FXExternalTransport.h"
#include "velk4ios/Trace.h"

namespace {

// The transport's stream kind under which these channels register and unregister.
constexpr int kVideo = FXExternalTransport::kVideo;
// The payload types the sender uses for RED and FEC, which the receiver writes into its RED and
// ULPFEC codecs; both ends must keep the same pair.
constexpr unsigned char kRedPayloadType = 96;
constexpr unsigned char kFecPayloadType = 97;

}  // namespace

// With settings_.rtcp on, sets compound RTCP, PLI key-frame requests and the loss protection; with
// it off, turns RTCP and key-frame requests off. Returns -1 only when the RTCP status or the
// key-frame method cannot be set. A protection call that fails is traced, and 0 is still returned.
// multiForms picks which trace wording is used.
int VideoChannel::ConfigureRtcp(const char* name, bool multiForms) {
    // Every format passed here takes name, then channel_; in the multi forms the channel id sits
    // inside the call's parentheses.
    auto err = [&](const char* format) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, format, name, channel_);
        return -1;
    };
    if (multiForms)
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, settings_.rtcp ? "%s use RTCP" : "%s not use RTCP", name);
    if (settings_.rtcp) {
        if (vie_.rtpRtcp->SetRTCPStatus(channel_, kRtcpCompound_RFC4585) == -1) {
            return err(multiForms ? "%s _vieRTPRTCP->SetRTCPStatus(%d,kRtcpCompound_RFC4585) fail"
                                  : "%s _vieRTPRTCP->SetRTCPStatus(kRtcpCompound_RFC4585) fail,channel=%d");
        }
        if (vie_.rtpRtcp->SetKeyFrameRequestMethod(channel_, kViEKeyFrameRequestPliRtcp) == -1) {
            return err(multiForms
                           ? "%s _vieRTPRTCP->SetKeyFrameRequestMethod(%d,kViEKeyFrameRequestPliRtcp) fail"
                           : "%s _vieRTPRTCP->SetKeyFrameRequestMethod(kViEKeyFrameRequestPliRtcp) fail,channel=%d");
        }
        // 1 is NACK only, 2 is FEC only and 3 is both; any other value leaves protection off. The
        // two-person local channel has this forced to 3 before the call.
        switch (settings_.protection) {
            case 3:
                Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s kProtectionMethodHybridNackAndFec", name);
                if (vie_.rtpRtcp->SetHybridNACKFECStatus(channel_, true, kRedPayloadType, kFecPayloadType) == -1) {
                    err("%s _vieRTPRTCP->SetHybridNACKFECStatus fail,channel=%d");
                }
                break;
            case 2:
                Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s kProtectionMethodFecOnly", name);
                if (vie_.rtpRtcp->SetFECStatus(channel_, true, kRedPayloadType, kFecPayloadType) == -1) {
                    err("%s _vieRTPRTCP->SetFECStatus fail,channel=%d");
                }
                break;
            case 1:
                Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s kProtectionMethodNackOnly", name);
                if (vie_.rtpRtcp->SetNACKStatus(channel_, true) == -1)
                    err("%s _vieRTPRTCP->SetNACKStatus fail,channel=%d");
                break;
            default:
                break;
        }
    } else {
        if (vie_.rtpRtcp->SetRTCPStatus(channel_, kRtcpNone) == -1) {
            return err(multiForms ? "%s _vieRTPRTCP->SetRTCPStatus(%d,kRtcpNone) fail"
                                  : "%s _vieRTPRTCP->SetRTCPStatus(kRtcpNone) fail,channel=%d");
        }
        if (vie_.rtpRtcp->SetKeyFrameRequestMethod(channel_, kViEKeyFrameRequestNone) == -1) {
            return err(multiForms
                           ? "%s _vieRTPRTCP->SetKeyFrameRequestMethod(%d,kViEKeyFrameRequestNone) fail"
                           : "%s _vieRTPRTCP->SetKeyFrameRequestMethod(kViEKeyFrameRequestNone) fail,channel=%d");
        }
    }
    return 0;
}

// captureId is the camera to connect in Create, or -1 for none.
LocalVideoChannel::LocalVideoChannel(const VideoInterfaces& vie, FXExternalTransport* transport,
                                     const VideoChannelSettings& settings, int captureId, bool multi)
    : VideoChannel(vie, transport, settings), captureId_(captureId), multi_(multi) {}

// Checks the interfaces and the codec index first, then creates the engine channel and sets up
// RTCP, the send transport, the codec and the camera in that order. With NumberOfCodecs 3, indexes
// 0 to 2 pass, while 3 or -1 fail before any channel exists.
int LocalVideoChannel::Create() {
    const char* name = "LocalVideoChannel::Create";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into", name);
    if (!vie_.base || !vie_.network || !vie_.rtpRtcp || !vie_.codec || !vie_.capture || !vie_.render || !transport_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s param error", name);
        return -1;
    }
    int count = vie_.codec->NumberOfCodecs();
    if (settings_.codecIndex < 0 || settings_.codecIndex >= count) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _codec_index error range,numOfCodecs=%d,_codec_index=%d",
                   name, count, settings_.codecIndex);
        return -1;
    }
    if (vie_.base->CreateChannel(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieBase->CreateChannel() fail", name);
        // Reset so that later calls see no channel rather than whatever CreateChannel left behind.
        channel_ = -1;
        return -1;
    }
    // The formats take name, channel_ and the codec index in that order; a format with fewer
    // conversions leaves the extra arguments unused. The channel is deleted before channel_ is
    // cleared, since DeleteChannel needs the id.
    auto fail = [&](const char* format) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, format, name, channel_, settings_.codecIndex);
        vie_.base->DeleteChannel(channel_);
        channel_ = -1;
        return -1;
    };
    // The two-person channel always uses NACK plus FEC, whatever the settings say, and the
    // overwrite stays in settings_.
    if (!multi_) settings_.protection = 3;
    // ConfigureRtcp has already traced the cause, so only the channel is released here.
    if (ConfigureRtcp(name, multi_) == -1) {
        vie_.base->DeleteChannel(channel_);
        channel_ = -1;
        return -1;
    }
    if (vie_.network->RegisterSendTransport(channel_, *transport_->GetSendTransport(0)) == -1) {
        return fail("%s _vieNetwork->RegisterSendTransport() fail,channel=%d");
    }
    // From here on, the transport routes this session's video to channel_.
    transport_->RegisterLocalChannel(kVideo, channel_, settings_.sessionId);
    if (vie_.codec->GetCodec(static_cast<unsigned char>(settings_.codecIndex), codec_) == -1) {
        return fail("%s _vieCodec->GetCodec() fail,channel=%d,codec_index=%d");
    }
    if (codec_.codecType == kVideoCodecVP8) {
        codec_.vp8.feedbackModeOn = true;
        codec_.vp8.pictureLossIndicationOn = true;
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s feedbackModeOn and pictureLossIndicationOn", name);
    }
    codec_.maxFramerate = static_cast<unsigned char>(settings_.maxFramerate);
    // Raw I420 keeps the codec's own bitrates. Other codecs start 10 below the maximum; for
    // example, maxBitrate 500 gives a start of 490 and a maximum of 500.
    if (codec_.codecType != kVideoCodecI420) {
        codec_.startBitrate = static_cast<unsigned>(settings_.maxBitrate - 10);
        codec_.maxBitrate = static_cast<unsigned>(settings_.maxBitrate);
        Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s _codec.maxBitrate =%d", name, settings_.maxBitrate);
    }
    // The multi-party channel then overrides both branches: start and minimum are 200 and the
    // maximum comes from settings. So maxBitrate 500 gives 200, 200 and 500, even for I420.
    if (multi_) {
        codec_.maxBitrate = static_cast<unsigned>(settings_.maxBitrate);
        codec_.startBitrate = 200;
        codec_.minBitrate = 200;
    }
    // Width and height are narrowed to unsigned short, so they must lie between 0 and 65535.
    codec_.width = static_cast<unsigned short>(settings_.width);
    codec_.height = static_cast<unsigned short>(settings_.height);
    if (vie_.codec->SetSendCodec(channel_, codec_) == -1) {
        return fail("%s _vieCodec->SetSendCodec() fail,channel=%d,codec_index=%d");
    }
    // -1 means no camera: the channel is then created without one, and StartCamera can connect one
    // later.
    if (captureId_ != -1 && vie_.capture->ConnectCaptureDevice(captureId_, channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s _vieCapture->ConnectCaptureDevice() fail,channel=%d,_capture_id=%d", name, channel_, captureId_);
        vie_.base->DeleteChannel(channel_);
        channel_ = -1;
        return -1;
    }
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s out", name);
    // The id of the new engine channel, which the caller keeps for the other calls.
    return channel_;
}

// Stops sending first, then undoes each Create step. Each failure is only traced, so teardown
// always runs to the end, leaves channel_ at -1 and returns 0.
int LocalVideoChannel::Delete() {
    const char* name = "LocalVideoChannel::Delete";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into", name);
    StopSend();
    if (vie_.network->DeregisterSendTransport(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieNetwork->DeregisterSendTransport() fail,channel=%d",
                   name, channel_);
    }
    transport_->UnRegisterLocalChannel(kVideo, channel_, settings_.sessionId);
    // Trace helper for the capture calls; every format takes name, channel_ and captureId_.
    auto check = [&](int result, const char* format) {
        if (result == -1) Trace::Add(kTraceError, kTraceVideo, kTraceId, format, name, channel_, captureId_);
    };
    check(vie_.capture->StopCapture(captureId_), "%s _vieCapture->StopCapture() fail,channel=%d,_capture_id=%d");
    check(vie_.capture->DisconnectCaptureDevice(channel_),
          "%s _vieCapture->DisconnectCaptureDevice() fail,channel=%d,_capture_id=%d");
    check(vie_.capture->ReleaseCaptureDevice(captureId_),
          "%s _vieCapture->ReleaseCaptureDevice() fail,channel=%d,_capture_id=%d");
    // Only the two-person channel deregisters an encoder observer.
    if (!multi_) vie_.codec->DeregisterEncoderObserver(channel_);
    vie_.base->DeleteChannel(channel_);
    channel_ = -1;
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s out", name);
    return 0;
}

// sending_ makes repeated calls return 0 without touching the engine. The multi-party local
// channel also starts receiving on the same engine channel, and sending_ is set only after both
// engine calls succeed.
int LocalVideoChannel::StartSend() {
    if (sending_) {
        Trace::Add(kTraceInfo, kTraceVideo, kTraceId, "%s already sending", "StartSend");
        return 0;
    }
    if (vie_.base->StartSend(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s video channel(%d) start send fail!", "StartSend", channel_);
        return -1;
    }
    if (multi_ && vie_.base->StartReceive(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s video channel(%d) start receive fail!", "StartSend",
                   channel_);
        return -1;
    }
    sending_ = true;
    return 0;
}

// Mirrors StartSend; the multi-party channel stops receiving as well.
int LocalVideoChannel::StopSend() {
    if (!sending_) {
        Trace::Add(kTraceInfo, kTraceVideo, kTraceId, "%s already stop", "StopSend");
        return 0;
    }
    if (vie_.base->StopSend(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s video channel(%d) stop send fail!", "StopSend", channel_);
        return -1;
    }
    if (multi_ && vie_.base->StopReceive(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s video channel(%d) stop receive fail!", "StopSend", channel_);
        return -1;
    }
    sending_ = false;
    return 0;
}

// Disconnects the camera only when a channel exists. Either way, success clears captureId_, so a
// later StartCamera must name the camera again.
int LocalVideoChannel::StopCamera() {
    if (channel_ != -1 && vie_.capture->DisconnectCaptureDevice(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s _vieCapture->DisconnectCaptureDevice() fail,channel=%d,_capture_id=%d", "StopCamera", channel_,
                   captureId_);
        return -1;
    }
    captureId_ = -1;
    return 0;
}

// Without a channel it returns 0 and does not record captureId. The id is stored before
// connecting, so a failed connect still leaves it in captureId_. A multi-party channel given -1
// just records that no camera is attached.
int LocalVideoChannel::StartCamera(int captureId) {
    if (channel_ == -1) return 0;
    captureId_ = captureId;
    if (multi_ && captureId == -1) return 0;
    if (vie_.capture->ConnectCaptureDevice(captureId, channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId,
                   "%s _vieCapture->ConnectCaptureDevice() fail,channel=%d,_capture_id=%d", "StartCamera", channel_,
                   captureId);
        return -1;
    }
    return 0;
}

int LocalVideoChannel::SetMTU(unsigned int bytes) {
    if (vie_.network->SetMTU(channel_, bytes) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s SetMTU(%d) fail,channel=%d", "SetMTU",
                   static_cast<int>(bytes), channel_);
        return -1;
    }
    return 0;
}

// The two-person channel only stores the view, which takes effect at the next StartRender. The
// multi-party one restarts its renderer, keyed by captureId_, in the order stop, remove, add,
// start. settings_.render changes only when all four succeed, so a failure leaves the old view
// recorded.
int LocalVideoChannel::SetRender(void* view) {
    if (!multi_) {
        settings_.render = view;
        return 0;
    }
    // The multi-party channel moves its renderer to the new view at once.
    const char* name = "ChangeRender";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into,new_render=%0x,old_render=%0x", name,
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(view)),
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(settings_.render)));
    if (vie_.render->StopRender(captureId_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  StopRender fail, render id=%d", name, captureId_);
        return -1;
    }
    if (vie_.render->RemoveRenderer(captureId_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s  RemoveRenderer fail,_render id=%d", name, captureId_);
        return -1;
    }
    if (vie_.render->AddRenderer(captureId_, view, 0, 0.0f, 0.0f, 1.0f, 1.0f) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s   _vieRender->AddRenderer (renfer id=%d)fail", name,
                   captureId_);
        return -1;
    }
    if (vie_.render->StartRender(captureId_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieRender->StartRender(renfer id=%d) fail", name,
                   captureId_);
        return -1;
    }
    settings_.render = view;
    return 0;
}

// The local preview renderer is keyed by captureId_, not by channel_. Returns -1 without a stored
// view, or else the engine's result for the add and the start.
int LocalVideoChannel::StartRender() {
    if (!settings_.render) return -1;
    if (vie_.render->AddRenderer(captureId_, settings_.render, 0, 0.0f, 0.0f, 1.0f, 1.0f) == -1) return -1;
    return vie_.render->StartRender(captureId_);
}

// The stop result is ignored; the caller gets the result of the removal.
int LocalVideoChannel::StopRender() {
    vie_.render->StopRender(captureId_);
    return vie_.render->RemoveRenderer(captureId_);
}

// The multi-party channel reports its configured framerate. The two-person one reads maxFramerate
// from a fresh GetCodec for the codec index, not from codec_ as set up in Create.
int LocalVideoChannel::GetSetupFrame() {
    if (multi_) return settings_.maxFramerate;
    VideoCodec codec;
    if (vie_.codec->GetCodec(static_cast<unsigned char>(settings_.codecIndex), codec) == -1) {
        Trace::Add(kTraceInfo, kTraceVideo, kTraceId, "%s _vieCodec->GetCodec() fail,channel=%d,codec_index=%d",
                   "GetSetupFrame", channel_, settings_.codecIndex);
        return -1;
    }
    return codec.maxFramerate;
}

// A no-op returning 0 for the multi-party channel. Otherwise the values go to the engine, whose
// result is not checked.
int LocalVideoChannel::SetCurResolution(int width, int height, int framerate) {
    if (multi_) return 0;
    if (!vie_.rtpRtcp) return -1;
    vie_.rtpRtcp->SetCurResolution(channel_, width, height, framerate);
    return 0;
}

// A remote channel shares the local one's engine channel only in a two-person call where a shared
// id is given. For example, sharedChannel 4 with multi false gives shared_ true and channel_ 4,
// while multi true gives channel_ -1, and Create makes its own channel.
RemoteVideoChannel::RemoteVideoChannel(const VideoInterfaces& vie, FXExternalTransport* transport,
                                       const VideoChannelSettings& settings, int sharedChannel, bool multi)
    : VideoChannel(vie, transport, settings), shared_(sharedChannel != -1 && !multi), multi_(multi) {
    channel_ = shared_ ? sharedChannel : -1;
}

// Needs a render view before anything else. A shared channel skips creation, RTCP and
// send-transport setup; it only registers with the transport and sets the receive codecs.
int RemoteVideoChannel::Create() {
    const char* name = "RemoteVideoChannel::Create";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into, _local_remote_in_the_same_channel=%d", name, shared_);
    if (!vie_.base || !vie_.network || !vie_.rtpRtcp || !vie_.codec || !vie_.render || !transport_) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s param NULL", name);
        return -1;
    }
    if (!settings_.render) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s render NULL", name);
        return -1;
    }
    if (!shared_) {
        if (vie_.base->CreateChannel(channel_) == -1) {
            Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieBase->CreateChannel(_channel_id) fail", name);
            channel_ = -1;
            return -1;
        }
        if (multi_) Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s _use_rtcp=%d", name, settings_.rtcp);
        if (ConfigureRtcp(name, multi_) == -1) {
            vie_.base->DeleteChannel(channel_);
            channel_ = -1;
            return -1;
        }
        if (vie_.network->RegisterSendTransport(channel_, *transport_->GetSendTransport(0)) == -1) {
            Trace::Add(kTraceError, kTraceVideo, kTraceId,
                       "%s _vieNetwork->RegisterSendTransport(_channel_id,_transport) fail", name);
            vie_.base->DeleteChannel(channel_);
            channel_ = -1;
            return -1;
        }
    }
    transport_->RegisterRemoteChannel(kVideo, channel_, settings_.sessionId);
    int count = vie_.codec->NumberOfCodecs();
    // Registers every codec the engine lists as a receive codec, so the sender may use any of
    // them. A codec that GetCodec cannot read is skipped.
    for (int i = 0; i < count; ++i) {
        VideoCodec codec;
        if (vie_.codec->GetCodec(static_cast<unsigned char>(i), codec) == -1) continue;
        if (codec.codecType == kVideoCodecI420) {
            codec.maxFramerate = static_cast<unsigned char>(settings_.maxFramerate);
            codec.width = static_cast<unsigned short>(settings_.width);
            codec.height = static_cast<unsigned short>(settings_.height);
        } else if (codec.codecType == kVideoCodecVP8) {
            codec.vp8.feedbackModeOn = true;
            codec.vp8.pictureLossIndicationOn = true;
            codec.maxFramerate = static_cast<unsigned char>(settings_.maxFramerate);
            codec.startBitrate = static_cast<unsigned>(settings_.maxBitrate - 10);
            codec.maxBitrate = static_cast<unsigned>(settings_.maxBitrate);
            codec.width = static_cast<unsigned short>(settings_.width);
            codec.height = static_cast<unsigned short>(settings_.height);
        } else if (settings_.protection == 2 || settings_.protection == 3) {
            if (codec.codecType == kVideoCodecULPFEC) {
                codec.plType = kFecPayloadType;
                Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s  VCM_ULPFEC_PAYLOAD_TYPE", name);
            } else if (codec.codecType == kVideoCodecRED) {
                codec.plType = kRedPayloadType;
                Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s  VCM_RED_PAYLOAD_TYPE", name);
            }
        }
        // One failed registration deletes channel_ and fails the whole Create.
        if (vie_.codec->SetReceiveCodec(channel_, codec) == -1) {
            Trace::Add(kTraceError, kTraceVideo, kTraceId,
                       "%s  _vieCodec->SetReceiveCodec(_channel_id=%d,codec.codecType=%d) fail", name, channel_,
                       static_cast<int>(codec.codecType));
            vie_.base->DeleteChannel(channel_);
            channel_ = -1;
            return -1;
        }
    }
    return channel_;
}

// Unregisters from the transport before stopping reception, then removes the renderer keyed by
// channel_. Failures are at most traced, and channel_ ends at -1. A shared channel leaves the send
// transport and the engine channel in place.
int RemoteVideoChannel::Delete() {
    const char* name = "RemoteVideoChannel::Delete";
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s into _channel_id(%d)", name, channel_);
    transport_->UnRegisterRemoteChannel(kVideo, channel_, settings_.sessionId);
    StopRecv();
    if (!shared_ && vie_.network->DeregisterSendTransport(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s _vieNetwork->DeregisterSendTransport(%d) fail", name,
                   channel_);
    }
    vie_.render->StopRender(channel_);
    vie_.render->RemoveRenderer(channel_);
    // The multi-party channel releases its own engine channel too (the
    // engine's teardown would otherwise keep it until the session ends).
    if (!shared_) vie_.base->DeleteChannel(channel_);
    if (!multi_) vie_.codec->DeregisterEncoderObserver(channel_);
    channel_ = -1;
    Trace::Add(kTraceDebug, kTraceVideo, kTraceId, "%s out", name);
    return 0;
}

// receiving_ makes repeated calls return 0 without touching the engine.
int RemoteVideoChannel::StartRecv() {
    if (receiving_) {
        Trace::Add(kTraceInfo, kTraceVideo, kTraceId, "%s already recving", "StartRecv");
        return 0;
    }
    if (vie_.base->StartReceive(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s StartReceive fail,_channel_id=%d", "StartRecv", channel_);
        return -1;
    }
    receiving_ = true;
    return 0;
}

int RemoteVideoChannel::StopRecv() {
    if (!receiving_) {
        Trace::Add(kTraceInfo, kTraceVideo, kTraceId, "%s already stop recving", "StopRecv");
        return 0;
    }
    if (vie_.base->StopReceive(channel_) == -1) {
        Trace::Add(kTraceError, kTraceVideo, kTraceId, "%s StopReceive fail,_channel_id=%d", "StopRecv", channel_);
        return -1;
    }
    receiving_ = false;
    return 0;
}

// The remote renderer is keyed by channel_, unlike the local one, which uses captureId_. Returns
// -1 without a stored view.
int RemoteVideoChannel::StartRender() {
    if (!settings_.render) return -1;
    if (vie_.render->AddRenderer(channel_, settings_.render, 0, 0.0f, 0.0f, 1.0f, 1.0f) == -1) return -1;
    return vie_.render->StartRender(channel_);
}

// Returns -1 without a view. Otherwise the stop result is ignored, and the result of the removal
// is returned.
int RemoteVideoChannel::StopRender() {
    if (!settings_.render) return -1;
    vie_.render->StopRender(channel_);
    return vie_.render->RemoveRenderer(channel_);
}
