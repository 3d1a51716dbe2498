/*
 * Carries a call's RTP and RTCP between the voice and video engines and one UDP socket, framing
 * each packet with the session id it belongs to. Outgoing packets enter through FXSendTransport,
 * one for audio and one for video: mode 3 hands the raw packet to the callback; otherwise the
 * owner looks up the channel's session id in its map, wraps the packet in a media frame (plus a
 * relay header in mode 1, or a multi-party frame when multi) and sends it by callback or UDP.
 * Incoming datagrams are unwrapped, mapped back to an engine channel through the map and passed to
 * the matching engine. mapLock_ guards the map; eventMutex_ and event_ let the destructor and
 * incoming confirmations stop the register thread.
 */
#include "velk4ios/FXExternalTransport.h"

#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "velk4ios/MediaFrame.h"
#include "velk4ios/Trace.h"
#include "velk4ios/engine/VideoEngine.h"
#include "velk4ios/engine/VoiceEngine.h"

namespace {

// Marks an empty session id slot in a map entry and a failed lookup.
constexpr int kNone = -1;

// Key for one (type, channel) pair, e.g. type 1 and channel 3 give 65539. Keys stay distinct while
// channel is within 0..65535.
std::int32_t mapKey(int type, int channel) {
    return channel + type * 65536;
}

}  // namespace

// kind 0 is audio and 1 video; mode and multi copy the owner's and choose the path in Send.
FXSendTransport::FXSendTransport(FXExternalTransport* owner, int kind, int mode, TransportSendCallback callback,
                                 bool multi)
    : owner_(owner), kind_(kind), mode_(mode), callback_(std::move(callback)), multi_(multi) {}

int FXSendTransport::SendPacket(int channel, const void* data, std::size_t length) {
    return Send(channel, data, length, false);
}

int FXSendTransport::SendRTCPPacket(int channel, const void* data, std::size_t length) {
    return Send(channel, data, length, true);
}

// Mode 3 skips framing: the raw packet goes to the callback, with 1 as the audio flag for the
// audio transport, and the full length is reported sent; it is refused when multi is set or no
// callback exists. In other modes a closed send switch returns 0, which the engine sees as nothing
// sent rather than as an error.
int FXSendTransport::Send(int channel, const void* data, std::size_t length, bool rtcp) {
    const char* name = rtcp ? "FXSendTransport::SendRTCPPacket" : "FXSendTransport::SendPacket";
    if (mode_ == 3) {
        if (!callback_ || multi_) {
            Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s error:%s", name,
                       "when original transport send_callback must not be null,mode must be two person mode");
            return -1;
        }
        callback_(kind_ == 0 ? 1 : 0, rtcp ? 1 : 0, data, static_cast<int>(length));
        return static_cast<int>(length);
    }
    if (!owner_->sendEnabled()) {
        Trace::Add(kTraceStream, kTraceTransport, kTraceId, "%s not sending!", name);
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return multi_ ? owner_->BuildAndSendMulti(kind_, channel, bytes, length, rtcp)
                  : owner_->BuildAndSend(kind_, channel, bytes, length, rtcp);
}

// Both send transports get the same callback, mode and multi flag and point back here; the owner
// holds them through unique_ptr, so it outlives them.
FXExternalTransport::FXExternalTransport(ViENetwork* vieNetwork, VoENetwork* voeNetwork, ViERTP_RTCP* vieRtpRtcp,
                                         VoERTP_RTCP* voeRtpRtcp, TransportSendCallback callback, int mode, bool multi)
    : vieNetwork_(vieNetwork), voeNetwork_(voeNetwork), mode_(mode), multi_(multi), callback_(callback) {
    audioSend_ = std::make_unique<FXSendTransport>(this, 0, mode, callback, multi);
    videoSend_ = std::make_unique<FXSendTransport>(this, 1, mode, callback, multi);
}

// Order matters: the register thread is woken and joined before the socket is destroyed, since it
// sends through udp_; the process thread stops next, as udp_ is registered with it; only then is
// receiving stopped and the socket freed.
FXExternalTransport::~FXExternalTransport() {
    {
        std::lock_guard lock(eventMutex_);
        eventSignalled_ = true;
    }
    event_.notify_all();
    if (registerThread_.joinable()) {
        registerThread_.join();
        Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "register thread stopped!");
    }
    if (udp_ && processThread_.Stop() == 0)
        Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "callback thread stopped!");
    if (udp_) {
        if (udp_->IsReceiving()) udp_->StopReceiving();
        FXUdpTransportImpl::Destroy(udp_);
        udp_ = nullptr;
    }
}

// Only for a transport that owns its socket: with a callback, or when asked for mode 2 or 3, it
// refuses. A second start while a socket exists returns 0 and changes nothing. Every failure after
// the socket is made goes through DropUdp, so a failed start can be retried.
int FXExternalTransport::StartTransport(int mode, const char* localIP, std::uint16_t localPort, const char* remoteIP,
                                        std::uint16_t remotePort, NoDataCallback noData, const std::uint8_t* credKey) {
    const char* name = "FXExternalTransport::StartTransport";
    if (callback_ || mode == 2 || mode == 3) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _fx_udp_transport is using external transport!", name);
        return -1;
    }
    if (mode < 0 || mode > 3) {
        // An unsupported mode is an error, not a silent success.
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s fx_avlib_transport_type not support", name);
        return -1;
    }
    if (udp_) {
        // Started already: the running transport stays as it is.
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _fx_udp_transport not NULL", name);
        return 0;
    }
    udp_ = FXUdpTransportImpl::Create(-1, 1);
    if (!udp_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _fx_udp_transport create fail", name);
        return -1;
    }
    udp_->SetNoDataCallback(std::move(noData));
    // The key and the relay's transaction id are in place before the socket
    // thread can read them.
    if (multi_ && credKey) std::memcpy(credKey_, credKey, sizeof credKey_);
    // Mode 1 frames carry a relay header whose transaction id is made once per start from the
    // current time; SendWire reuses it for every packet.
    if (mode == 1) {
        mediaframe::StunMsgHeadr::MakeTransactionId(static_cast<std::int64_t>(platform::clock().now()), transactionId_);
    }
    // Copies are truncated to the buffers and null addresses become empty strings; an empty local
    // IP is passed on as null.
    std::snprintf(localIP_, sizeof localIP_, "%s", localIP ? localIP : "");
    std::snprintf(remoteIP_, sizeof remoteIP_, "%s", remoteIP ? remoteIP : "");
    localPort_ = localPort;
    remotePort_ = remotePort;
    if (udp_->InitializeReceiveSockets(this, localPort_, localIP_[0] ? localIP_ : nullptr) == -1) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _fx_udp_transport InitializeReceiveSockets fail", name);
        DropUdp();
        return -1;
    }
    // Port 0 asked the system for a port: the one bound is the call's port.
    char boundIP[64], multicastIP[64];
    std::uint16_t boundPort = 0;
    if (udp_->GetReceiveSocketInfo(boundIP, boundPort, multicastIP) == 0 && boundPort != 0) localPort_ = boundPort;
    // Receiving is stopped here and only restarted below, once the send address and the filters
    // are in place.
    if (udp_->IsReceiving()) {
        Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "_fx_udp_transport will stop recving");
        udp_->StopReceiving();
    }
    udp_->SetSendIP(remoteIP_);
    udp_->SetSendPort(remotePort_);
    // Datagrams are taken only from where the media goes (the relay's address
    // and port): one from anywhere else is counted and dropped, so a stranger
    // cannot feed the call's channels.
    udp_->SetIPFilter(remoteIP_);
    udp_->SetPortFilter(remotePort_);
    if (udp_->StartReceiving(8) == -1) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _fx_udp_transport StartReceiving fail", name);
        recvEnabled_ = false;
        DropUdp();
        return -1;
    }
    // The receive switch goes on only once the socket is receiving; the OnIncoming* handlers drop
    // everything while it is off.
    recvEnabled_ = true;
    // The first watch period starts now.
    udp_->TimeUntilNextProcess();
    processThread_.RegisterModule(udp_);
    processThread_.Start();
    // Multi-party with a key: the first five key bytes are logged and a register thread keeps
    // sending the registration request until a matching confirmation arrives (see
    // IncomingRTPPacket) or the destructor signals.
    if (multi_ && credKey) {
        for (int i = 0; i < 5; ++i) {
            Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "%s _credkey[%d]=%01x ", name, i, credKey_[i]);
        }
        registerThread_ = std::thread([this] {
            while (RegisterThreadProcess()) {
            }
        });
    }
    return 0;
}

// Requires udp_ to be set. Also clears localPort_, which may already hold the bound port.
void FXExternalTransport::DropUdp() {
    // A transport that failed to start keeps no socket: a retry starts afresh.
    if (udp_->IsReceiving()) udp_->StopReceiving();
    FXUdpTransportImpl::Destroy(udp_);
    udp_ = nullptr;
    localPort_ = 0;
}

// One round of the register loop: sends 0x00 followed by the five key bytes, then waits on event_
// with a 0.3 timeout for the destructor's signal or a confirmation. Returns false to end the loop
// once either has happened, true to send again.
bool FXExternalTransport::RegisterThreadProcess() {
    if (udp_) {
        std::uint8_t request[6] = {0x00};
        std::memcpy(request + 1, credKey_, 5);
        udp_->SendDatagram(request, sizeof request, false);
    }
    std::unique_lock lock(eventMutex_);
    bool signalled =
        platform::clock().waitFor(lock, event_, 0.3, [this] { return eventSignalled_ || registered_.load(); });
    if (signalled || registered_) {
        Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "channel has register,register thread quit");
        return false;
    }
    return true;
}

// Only flips the switch that FXSendTransport::Send and SendWire read; the socket is not touched.
int FXExternalTransport::StartSend() {
    sendEnabled_ = true;
    return 0;
}

int FXExternalTransport::StopSend() {
    sendEnabled_ = false;
    return 0;
}

// Turns receiving back on: restarts the socket if it is not receiving, or, with no socket but a
// callback, just sets the switch. Returns 0 even when the restart fails; recvEnabled_ then stays
// false.
int FXExternalTransport::StartRecv() {
    if (recvEnabled_) return 0;
    if (udp_) {
        if (udp_->IsReceiving()) {
            recvEnabled_ = true;
        } else if (udp_->StartReceiving(8) == -1) {
            Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s _fx_udp_transport->StartReceiving() fail ",
                       "FXExternalTransport::StartRecv");
        } else {
            recvEnabled_ = true;
        }
    } else if (callback_) {
        recvEnabled_ = true;
    }
    return 0;
}

// The switch is cleared before the socket stops, so any packet still arriving meanwhile is dropped
// by the handlers.
int FXExternalTransport::StopRecv() {
    if (recvEnabled_) {
        recvEnabled_ = false;
        if (udp_ && udp_->IsReceiving()) udp_->StopReceiving();
    }
    return 0;
}

// A local and a remote channel sharing one engine channel map to the same key: the first register
// creates the entry and the second fills in its own slot. Registering the same session id again
// fails, while a different id replaces the old one.
int FXExternalTransport::RegisterLocalChannel(int type, int channel, int sessionId) {
    std::lock_guard lock(mapLock_);
    Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "register local channel session_id=%d type=%d", sessionId, type);
    auto key = mapKey(type, channel);
    auto it = map_.find(key);
    if (it == map_.end()) {
        map_[key] = Entry{type, channel, sessionId, kNone};
        return 0;
    }
    if (it->second.localId == sessionId) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s map_id(%d) already exsit",
                   "FXExternalTransport::RegisterLocalChannel", key);
        return -1;
    }
    it->second.localId = sessionId;
    return 0;
}

int FXExternalTransport::RegisterRemoteChannel(int type, int channel, int sessionId) {
    std::lock_guard lock(mapLock_);
    auto key = mapKey(type, channel);
    auto it = map_.find(key);
    if (it == map_.end()) {
        map_[key] = Entry{type, channel, kNone, sessionId};
        return 0;
    }
    if (it->second.remoteId == sessionId) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s map_id(%d) already exsit",
                   "FXExternalTransport::RegisterRemoteChannel", key);
        return -1;
    }
    it->second.remoteId = sessionId;
    return 0;
}

// Only the matching session id can clear its slot; the entry stays in the map with the slot set to
// kNone, so the other side's registration survives.
int FXExternalTransport::UnRegisterLocalChannel(int type, int channel, int sessionId) {
    std::lock_guard lock(mapLock_);
    auto key = mapKey(type, channel);
    auto it = map_.find(key);
    if (it == map_.end()) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s map id(%d) not exsit",
                   "FXExternalTransport::UnRegisterLocalChannel", key);
        return -1;
    }
    if (it->second.localId != sessionId) return -1;
    it->second.localId = kNone;
    return 0;
}

int FXExternalTransport::UnRegisterRemoteChannel(int type, int channel, int sessionId) {
    std::lock_guard lock(mapLock_);
    auto key = mapKey(type, channel);
    auto it = map_.find(key);
    if (it == map_.end()) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s map id(%d) not exsit",
                   "FXExternalTransport::UnRegisterRemoteChannel", key);
        return -1;
    }
    if (it->second.remoteId != sessionId) return -1;
    it->second.remoteId = kNone;
    return 0;
}

// Scans every entry; as keys are unique per (type, channel) for channels under 65536, at most one
// entry can match.
int FXExternalTransport::LookupLocal(int type, int channel) {
    std::lock_guard lock(mapLock_);
    for (auto& [key, e] : map_) {
        if (e.type == type && e.channel == channel && e.localId != kNone) return e.localId;
    }
    return kNone;
}

int FXExternalTransport::LookupRemote(int type, int channel) {
    std::lock_guard lock(mapLock_);
    for (auto& [key, e] : map_) {
        if (e.type == type && e.channel == channel && e.remoteId != kNone) return e.remoteId;
    }
    return kNone;
}

// Reverse lookup by session id; if several channels of one type carry the same remote id, the
// first one found in map order wins.
int FXExternalTransport::ChannelByRemote(int type, int sessionId) {
    std::lock_guard lock(mapLock_);
    for (auto& [key, e] : map_) {
        if (e.type == type && e.remoteId != kNone && e.remoteId == sessionId) return e.channel;
    }
    return kNone;
}

int FXExternalTransport::ChannelByLocal(int type, int sessionId) {
    std::lock_guard lock(mapLock_);
    for (auto& [key, e] : map_) {
        if (e.type == type && e.localId != kNone && e.localId == sessionId) return e.channel;
    }
    return kNone;
}

// Any non-zero value selects audio.
Transport* FXExternalTransport::GetSendTransport(int audio) {
    return audio ? static_cast<Transport*>(audioSend_.get()) : videoSend_.get();
}

// Two-party send path: the local session id is preferred, and the remote one is used when the
// channel is registered only as remote. Returns length on success and 0 on every failure, so the
// engine never gets -1 from here.
int FXExternalTransport::BuildAndSend(int kind, int channel, const std::uint8_t* data, std::size_t length, bool rtcp) {
    const char* name = "FXExternalTransport::BuildAndSend";
    if (kind != 0 && kind != 1) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s send unknow packet for channel(%d) rtcp(%d) len(%d)",
                   name, channel, rtcp, static_cast<int>(length));
        return 0;
    }
    int type = kind == 0 ? kAudio : kVideo;
    int sessionId = LookupLocal(type, channel);
    if (sessionId == kNone) sessionId = LookupRemote(type, channel);
    if (sessionId == kNone) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId,
                   "%s cannot find session id both in register local and remote, for channel(%d) rtcp(%d) len(%d)",
                   name, channel, rtcp, static_cast<int>(length));
        return 0;
    }
    // The record: relay header, media header and a 1500-byte payload area.
    std::uint8_t record[mediaframe::kRelayHeaderSize + mediaframe::kMediaHeaderSize + 1500];
    // The media frame starts kRelayHeaderSize bytes in, leaving room for SendWire to put the relay
    // header in front without copying.
    std::uint8_t* media = record + mediaframe::kRelayHeaderSize;
    std::size_t mediaLength = mediaframe::WriteMediaPacket(media, kind == 1, rtcp, sessionId, data, length);
    if (mediaLength == 0) {
        // Too large for the record (or a session id the frame cannot carry):
        // refused, never sent unframed.
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s send packet fail,for channel(%d) rtcp(%d) len(%d)", name,
                   channel, rtcp, static_cast<int>(length));
        return 0;
    }
    if (SendWire(media, mediaLength) == -1) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s send packet fail,for channel(%d) rtcp(%d) len(%d)", name,
                   channel, rtcp, static_cast<int>(length));
        return 0;
    }
    return static_cast<int>(length);
}

// media must point kRelayHeaderSize bytes into a writable buffer, as BuildAndSend's record does,
// because mode 1 writes the header into the bytes before it. Mode 2 with a callback hands the
// framed bytes over and reports 0, which BuildAndSend takes as success.
int FXExternalTransport::SendWire(const std::uint8_t* media, std::size_t mediaLength) {
    const char* name = "FXExternalTransport::SendPacket";
    if (!sendEnabled_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s send not enable", name);
        return -1;
    }
    const std::uint8_t* wire = media;
    std::size_t wireLength = mediaLength;
    if (mode_ == 1) {
        // The relay header sits right before the media frame in the record.
        auto* relay = const_cast<std::uint8_t*>(media) - mediaframe::kRelayHeaderSize;
        mediaframe::StunMsgHeadr::Write(relay, mediaLength, transactionId_);
        wire = relay;
        wireLength += mediaframe::kRelayHeaderSize;
    }
    if (callback_ && mode_ == 2) {
        callback_(1, 0, wire, static_cast<int>(wireLength));
        return 0;
    }
    if (!udp_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s no transport function,drop  packet", name);
        return -1;
    }
    return udp_->SendDatagram(wire, wireLength, false);
}

// Multi-party send path: the source id is the channel's local session id if it has one; otherwise
// the remote id serves as both source and destination. Example: a channel registered only as
// remote 7 gives source 7 and destination 7, while one registered as local 5 gives source 5 and no
// destination. Returns length on success and 0 on failure.
int FXExternalTransport::BuildAndSendMulti(int kind, int channel, const std::uint8_t* data, std::size_t length,
                                           bool rtcp) {
    const char* name = "FXExternalTransport::BuildAndSendMulti";
    if (kind != 0 && kind != 1) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s send unknow packet for channel(%d) rtcp(%d) len(%d)",
                   name, channel, rtcp, static_cast<int>(length));
        return 0;
    }
    int type = kind == 0 ? kAudio : kVideo;
    int local = LookupLocal(type, channel);
    int remote = local == kNone ? LookupRemote(type, channel) : kNone;
    if (local == kNone && remote == kNone) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId,
                   "%s cannot find session id both in register local and remote, for channel(%d) rtcp(%d) len(%d)",
                   name, channel, rtcp, static_cast<int>(length));
        return 0;
    }
    // A zero length from Write means it did not frame the packet, and nothing is sent.
    std::uint8_t record[mediaframe::kMultiHeaderSizeWithDestination + mediaframe::kMultiMaxPayload];
    std::int32_t destination = remote;
    std::size_t wireLength =
        mediaframe::FXMediaPacketMulti::Write(record, kind == 1, rtcp, local != kNone ? local : remote,
                                              local != kNone ? nullptr : &destination, data, length);
    int result = -1;
    Trace::Add(kTraceDebug, kTraceTransport, kTraceId,
               "FXExternalTransport::SendPacket(struct FXTransportPacketMulti) into");
    if (wireLength == 0) {
        result = -1;
    } else if (!sendEnabled_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s send not enable", name);
    } else if (!udp_) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s no transport function,drop  packet", name);
    } else {
        result = udp_->SendDatagram(record, wireLength, false);
    }
    if (result == -1) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s send packet fail,for channel(%d) rtcp(%d) len(%d)", name,
                   channel, rtcp, static_cast<int>(length));
        return 0;
    }
    return static_cast<int>(length);
}

// RTCP and RTP share one path; whether a packet is RTCP is read from its frame, not from which
// socket callback delivered it.
void FXExternalTransport::IncomingRTCPPacket(const std::uint8_t* data, std::size_t length, const char* fromIP,
                                             std::uint16_t fromPort) {
    IncomingRTPPacket(data, length, fromIP, fromPort);
}

// In multi-party mode two control datagrams are handled before media parsing: a single 0x03 byte
// is answered with 0x04 plus the five key bytes, and 0x01 followed by the five matching key bytes
// sets registered_ and wakes the register thread so it stops. A six-byte datagram with a different
// key falls through to media parsing. The source address and port are not used.
void FXExternalTransport::IncomingRTPPacket(const std::uint8_t* data, std::size_t length, const char*, std::uint16_t) {
    if (!multi_) {
        OnIncomingRTPPacket(data, length);
        return;
    }
    if (length == 1 && data[0] == 0x03) {
        Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "%s: recv cred request",
                   "FXExternalTransport::CheckCredRequest");
        if (udp_) {
            std::uint8_t answer[6] = {0x04};
            std::memcpy(answer + 1, credKey_, 5);
            udp_->SendDatagram(answer, sizeof answer, false);
        }
        return;
    }
    if (length == 6 && data[0] == 0x01 && std::memcmp(data + 1, credKey_, 5) == 0) {
        // registered_ is set before the signal, so the register thread's wait predicate already
        // sees it when woken.
        registered_ = true;
        {
            std::lock_guard lock(eventMutex_);
            eventSignalled_ = true;
        }
        event_.notify_all();
        Trace::Add(kTraceDebug, kTraceTransport, kTraceId, "channel has register!!!");
        return;
    }
    OnIncomingRTPPacketMulti(data, length);
}

// Mode 1 first checks and strips the relay header; what remains must be a media frame whose
// session id is registered as remote for its type. A packet failing any check is logged and
// dropped.
void FXExternalTransport::OnIncomingRTPPacket(const std::uint8_t* data, std::size_t length) {
    const char* name = "FXExternalTransport::OnIncomingRTPPacket";
    if (!recvEnabled_) {
        Trace::Add(kTraceStream, kTraceTransport, kTraceId, "%s recv not enable", name);
        return;
    }
    if (mode_ == 1) {
        std::size_t offset = 0;
        if (length <= mediaframe::kRelayHeaderSize) {
            Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s wrong stun header,d_len(%d)", name,
                       static_cast<int>(length));
            Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s StunMsgHeadr::Parse() fail", name);
            return;
        }
        if (!mediaframe::StunMsgHeadr::Parse(data, length, &offset)) {
            int mediaLength = (data[22] << 8) | data[23];
            Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s wrong stun packet length,media_len(%d),src_len(%d)",
                       name, mediaLength, static_cast<int>(length));
            Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s StunMsgHeadr::Parse() fail", name);
            return;
        }
        data += offset;
        length -= offset;
    }
    mediaframe::MediaHeader header;
    if (!mediaframe::ParseMediaPacket(data, length, &header)) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s wrong media packet header", name);
        return;
    }
    int channel = ChannelByRemote(header.video ? kVideo : kAudio, header.sessionId);
    if (channel == kNone) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s cannot find channel id for session_id(%d)", name,
                   header.sessionId);
        return;
    }
    Deliver(header.video, header.rtcp, channel, header.payload, header.payloadLength);
}

// Multi-party frames name their sender: the source id is looked up among remote entries first,
// then local ones. The destination id is only logged, never checked.
void FXExternalTransport::OnIncomingRTPPacketMulti(const std::uint8_t* data, std::size_t length) {
    const char* name = "FXExternalTransport::OnIncomingRTPPacketMulti";
    if (!recvEnabled_) {
        Trace::Add(kTraceStream, kTraceTransport, kTraceId, "%s recv not enable", name);
        return;
    }
    mediaframe::MultiHeader header;
    if (!mediaframe::FXMediaPacketMulti::Parse(data, length, &header)) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "FXMediaPacketMulti::Parse() fail,src_data=%0x,src_len=%d",
                   length ? data[0] : 0u, static_cast<int>(length));
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s wrong media packet header", name);
        return;
    }
    int type = header.video ? kVideo : kAudio;
    int channel = ChannelByRemote(type, header.source);
    if (channel == kNone) channel = ChannelByLocal(type, header.source);
    if (channel == kNone) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId,
                   "%s cannot find channel id both in register remote and local, for src_session_id(%d)", name,
                   header.source);
        return;
    }
    Trace::Add(kTraceStream, kTraceTransport, kTraceId, "%s dst_session_id(%d)", name, header.destination);
    Deliver(header.video, header.rtcp, channel, header.payload, header.payloadLength);
}

// Entry for packets that reach the transport outside the socket in mode 3; any other mode drops
// them. The audio flag is inverted into Deliver's video flag.
void FXExternalTransport::OnIncomingOriginalPacket(int sessionId, int audio, int rtcp, const std::uint8_t* data,
                                                   std::size_t length) {
    const char* name = "FXExternalTransport::OnIncomingOriginalPacket";
    if (mode_ != 3) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s,error transport type", name);
        return;
    }
    int channel = ChannelByRemote(audio ? kAudio : kVideo, sessionId);
    if (channel == kNone) {
        Trace::Add(kTraceError, kTraceTransport, kTraceId, "%s cannot find channel id for session_id(%d)", name,
                   sessionId);
        return;
    }
    Deliver(!audio, rtcp != 0, channel, data, length);
}

// Hands the payload to the video or voice engine's network interface for the given channel; with
// no such interface the packet is dropped.
void FXExternalTransport::Deliver(bool video, bool rtcp, int channel, const std::uint8_t* data, std::size_t length) {
    if (video) {
        if (!vieNetwork_) return;
        if (rtcp) {
            vieNetwork_->ReceivedRTCPPacket(channel, data, length);
        } else {
            vieNetwork_->ReceivedRTPPacket(channel, data, length);
        }
    } else {
        if (!voeNetwork_) return;
        if (rtcp) {
            voeNetwork_->ReceivedRTCPPacket(channel, data, length);
        } else {
            voeNetwork_->ReceivedRTPPacket(channel, data, length);
        }
    }
}
