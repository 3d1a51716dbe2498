#include "protocol-stack/Sockets/CTkSocket.h"

#include <algorithm>
#include <string>

#include "platform/Clock.h"
#include "protocol-stack/Sockets/NavDiscovery.h"

namespace {

struct ConnackText {
    int code;
    const char* text;
};
const ConnackText kConnack[10] = {
    {0, ""},
    {2001, "version is incorrect"},
    {2002, "id reject"},
    {2003, "server unavaliable"},
    {2004, "username or password error"},
    {2005, "not authorized"},
    {2006, "request redirected"},
    {2007, "package name is invalid"},
    {2008, "APP is blocked or deleted"},
    {2009, "current user is blocked"},
};
}  // namespace

// ---------------------------------------------------------------- CTmtpSendWaitting

int CTmtpSendWaitting::Callme(const char* data, uint32_t length) {
    for (ICallback* c : combined) {
        TMTP_LOG("combine call me %p", static_cast<void*>(c));
        c->Callme(data, length);
    }
    return callback ? callback->Callme(data, length) : 0;
}

void CTmtpSendWaitting::Error(int code, const char* text) {
    for (ICallback* c : combined) {
        TMTP_LOG("combine error %p", static_cast<void*>(c));
        c->Error(code, text);
    }
    if (callback) callback->Error(code, text);
}

// ---------------------------------------------------------------- CConnectCallbackProxy

int CConnectCallbackProxy::Callme(const char* data, uint32_t length) {
    int result = 0;
    ReportToConnect(channel_, [&](ICallback& c) { result = c.Callme(data, length); });
    return result;
}

void CConnectCallbackProxy::Error(int code, const char* text) {
    if (errors_.fetch_add(1) == 0) ReportToConnect(channel_, [&](ICallback& c) { c.Error(code, text); });
}

// ---------------------------------------------------------------- CTkSocket

CTkSocket::CTkSocket(SocketHandler& handler, TmtpChannel& channel)
    : TcpSocket(handler), channel_(channel), proxy_(channel), connectCallback_(&proxy_) {
    DisableInputBuffer(true);
}

CTkSocket::~CTkSocket() = default;

std::string CTkSocket::GetTmtpQueryMd5(const std::string& topic, const std::string& targetId, const void* payload,
                                       std::size_t length) {
    std::string all = topic + targetId;
    if (payload && length) all.append(static_cast<const char*>(payload), length);
    return Md5Digest(all).GetText();
}

void CTkSocket::SendTmtpConnect(const std::string& clientId, const std::string& userName, const std::string& password) {
    if (CloseAndDelete() || !IsConnected()) {
        TMTP_LOG("IsConnected() return false, retry later.");
        return;
    }
    std::string will = channel_.appName.empty() ? "CONNECT" : channel_.appName;
    CTmtpConnect packet(will, clientId, userName, password, 2, true, MakeVersionStr());
    if (SendBuf(packet.GetData(), packet.GetSize(), 0) == -2) {
        connectCallback_->Error(901, "send fail");
        return;
    }
    lastSendTime_ = platform::clock().now();
    state_ = 1;
    disconnectSent_ = false;
    ready_ = true;
}

bool CTkSocket::Refuse(const char* what, std::size_t length, ICallback* callback) {
    if (!CloseAndDelete() && IsConnected() && ready_) return false;
    TMTP_LOG("--- send %s (%ld bytes) (%d)", what, static_cast<long>(length), GetSocket());
    if (callback) callback->Error(3001, "net unavaliable.");
    return true;
}

std::optional<uint16_t> CTkSocket::Enlist(ICallback* callback, const std::string& digest) {
    Record replaced;
    std::unique_ptr<ICallback> staleLate;
    uint16_t id;
    {
        platform::MutexLock g(waitMutex_);
        if (!digest.empty()) {
            for (auto& [mid, rec] : waiting_) {
                if (rec->digest == digest) {
                    TMTP_LOG("last query not response!!!!");
                    rec->combined.push_back(callback);
                    return std::nullopt;
                }
            }
        }
        id = ++counter_;
        auto rec = std::make_unique<CTmtpSendWaitting>(platform::clock().now(), callback);
        rec->digest = digest;
        auto it = waiting_.find(id);
        if (it != waiting_.end()) replaced = std::move(it->second);
        waiting_[id] = std::move(rec);
        // A late answer left under this id belongs to the packet that had it
        // before the wrap-around: a PUBACK for the id is this one's now.
        if (auto late = late_.find(id); late != late_.end()) {
            staleLate = std::move(late->second);
            late_.erase(late);
        }
    }
    // After a wrap-around the id's older packet is still waiting: it gets its
    // one final answer now rather than never.
    if (replaced) replaced->Error(900, "ack timeout");
    return id;
}

uint16_t CTkSocket::NextMessageId() {
    platform::MutexLock g(waitMutex_);
    return ++counter_;
}

void CTkSocket::SendPackage(CTmtpPackage& packet, uint16_t messageId) {
    if (!packet.GetCallback()) {
        TMTP_LOG("callback is null!!!!!!");
        return;
    }
    // -3: queued until the connect completes; it goes out then.
    if (SendBuf(packet.GetData(), packet.GetSize(), messageId) == -2) {
        if (Record rec = FindAndEraseWaittingPackage(messageId)) rec->Error(901, "send fail");
    }
}

void CTkSocket::SendTmtpPublish(const std::string& topic, const std::string& targetId, int qos, int reserved,
                                const void* payload, std::size_t length, ICallback* callback) {
    if (Refuse("publish", length, callback)) return;
    if (!callback) {
        TMTP_LOG("callback is null!!!!!!");
        return;
    }
    if (qos == 0) {
        // Nothing acknowledges a qos-0 publish: it is done once the socket
        // has taken it, and waits on no list (where it would only time out).
        uint16_t id = NextMessageId();
        CTmtpPublish packet(id, payload, length, topic, targetId, qos, reserved, callback);
        if (SendBuf(packet.GetData(), packet.GetSize(), id) == -2)
            callback->Error(901, "send fail");
        else
            callback->Error(0, nullptr);
        return;
    }
    auto id = Enlist(callback, "");
    CTmtpPublish packet(*id, payload, length, topic, targetId, qos, reserved, callback);
    SendPackage(packet, *id);
}

void CTkSocket::SendTmtpQuery(const std::string& topic, const std::string& targetId, int qos, int reserved,
                              const void* payload, std::size_t length, ICallback* callback) {
    if (Refuse("query", length, callback)) return;
    if (!callback) {
        TMTP_LOG("callback is null!!!!!!");
        return;
    }
    auto id = Enlist(callback, GetTmtpQueryMd5(topic, targetId, payload, length));
    if (!id) return;
    CTmtpQuery packet(*id, payload, length, topic, targetId, qos, reserved, callback);
    SendPackage(packet, *id);
}

void CTkSocket::SendTmtpPublishAck(uint16_t messageId) {
    TMTP_LOG("--- send publish ack");
    CTmtpPublishAck p(messageId);
    SendBuf(p.GetData(), p.GetSize(), messageId);
}

void CTkSocket::SendTmtpQueryConfirm(uint16_t messageId) {
    TMTP_LOG("send query confirm");
    CTmtpQueryConfirm p(messageId);
    SendBuf(p.GetData(), p.GetSize(), messageId);
}

void CTkSocket::SendTmtpDisconnect(int reason) {
    TMTP_LOG("disconnect to server");
    if (CloseAndDelete() || !IsConnected()) return;
    CTmtpDisconnect p(static_cast<uint16_t>(reason));
    SendBuf(p.GetData(), p.GetSize(), 0);
    disconnectSent_ = true;
}

void CTkSocket::SendTmtpPing() {
    if (state_ != 2) return;
    double now = platform::clock().now();
    lastSendTime_ = now;
    // The response check measures from the oldest unanswered ping, so a
    // link that never answers is found out even with pings every 181 s.
    if (pingAnswered_.exchange(false)) pingSentTime_ = now;
    const unsigned char ping[3] = {0xC0, 0xC0, 0x00};
    int r = SendBuf(ping, 3, 0);
    if (r == -2 || r == -3) tmtp_state::reportStatus(3006, "ping error.");
}

void CTkSocket::Kill() {
    SetLost();
    SetFlushBeforeClose(false);
    SetCloseAndDelete(true);
}

void CTkSocket::CheckPingResp() {
    if (pingAnswered_ || platform::clock().now() - pingSentTime_ < 300) return;
    TMTP_LOG("no ping response, close it");
    pingAnswered_ = true;
    Kill();
    tmtp_state::reportStatus(3001, "ping no response.");
}

void CTkSocket::CheckTmtpConnectState() {
    if (state_ != 1 || platform::clock().now() - lastSendTime_ < 10) return;
    TMTP_LOG("timeout for waiting connect ack , close it");
    state_ = 0;
    connectCallback_->Error(900, "ack timeout");
    Kill();
}

void CTkSocket::ScanWaittingList() {
    std::vector<std::pair<uint16_t, Record>> expired;
    {
        platform::MutexLock g(waitMutex_);
        double now = platform::clock().now();
        // An acknowledgement comes behind the frame the server is writing:
        // while that frame's bytes arrive, the waits behind it go on.
        const double lastByte = lastReceiveTime_;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            // Packets still queued for the wire time out like written ones.
            if (!it->second->receiving && now - std::max(it->second->sendTime, lastByte) >= 11) {
                TMTP_LOG("!error: waitting ack timeout!");
                expired.emplace_back(it->first, std::move(it->second));
                it = waiting_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& [id, r] : expired) {
        // A publish's acknowledgement may still come (the server has the
        // packet, its answer is only late): who is to hear it is asked
        // before the failure is reported, and kept once it has been.
        std::unique_ptr<ICallback> late;
        if (r->digest.empty() && r->callback) late = r->callback->LateAcknowledgement();
        r->Error(900, "ack timeout");
        if (!late) continue;
        platform::MutexLock g(waitMutex_);
        // Kept unless the id came round again meanwhile.
        if (!waiting_.contains(id)) late_[id] = std::move(late);
    }
}

CTkSocket::Record CTkSocket::FindAndEraseWaittingPackage(uint16_t messageId) {
    platform::MutexLock g(waitMutex_);
    auto it = waiting_.find(messageId);
    if (it == waiting_.end()) return nullptr;
    Record r = std::move(it->second);
    waiting_.erase(it);
    return r;
}

std::unique_ptr<ICallback> CTkSocket::TakeLateAnswer(uint16_t messageId) {
    platform::MutexLock g(waitMutex_);
    auto it = late_.find(messageId);
    if (it == late_.end()) return nullptr;
    std::unique_ptr<ICallback> late = std::move(it->second);
    late_.erase(it);
    return late;
}

std::size_t CTkSocket::LateCount() {
    platform::MutexLock g(waitMutex_);
    return late_.size();
}

void CTkSocket::EraseWaittingList() {
    std::map<uint16_t, Record> all;
    // The connection ends: no late acknowledgement can come on it any more.
    std::map<uint16_t, std::unique_ptr<ICallback>> late;
    {
        platform::MutexLock g(waitMutex_);
        all.swap(waiting_);
        late.swap(late_);
    }
    for (auto& [id, r] : all) r->Error(900, "ack timeout");
}

void CTkSocket::DiscardWaittingList() {
    std::map<uint16_t, std::unique_ptr<ICallback>> late;
    platform::MutexLock g(waitMutex_);
    waiting_.clear();
    late.swap(late_);
}

std::size_t CTkSocket::WaittingCount() {
    platform::MutexLock g(waitMutex_);
    return waiting_.size();
}

void CTkSocket::MarkWaittingReceiving(uint16_t messageId) {
    platform::MutexLock g(waitMutex_);
    auto it = waiting_.find(messageId);
    if (it != waiting_.end()) it->second->receiving = true;
}

void CTkSocket::OnSendComplete(uint16_t messageId) {
    platform::MutexLock g(waitMutex_);
    auto it = waiting_.find(messageId);
    if (it != waiting_.end()) it->second->written = true;
}

void CTkSocket::OnDelete() {
    EraseWaittingList();
    {
        platform::MutexLock g(waitMutex_);
        counter_ = 0;
    }
    pingAnswered_ = true;
    state_ = 0;
    ready_ = false;
}

void CTkSocket::OnConnect() {
    tmtp_state::reportStatus(0, "all ready now.");
    EraseWaittingList();
    SendTmtpConnect(channel_.deviceId, channel_.appKey, channel_.token);
}

void CTkSocket::OnConnectFailed() {
    TMTP_LOG("Socket OnConnectFailed");
    SetCloseAndDelete(true);
    if (channel_.navFromCache.exchange(false)) {
        // The cached server is gone (the service moved, or came back on
        // another address): the cache goes and the next attempt asks the
        // navigation again; nobody hears of this attempt.
        TMTP_LOG("cached server unreachable, navigate again");
        GetNavCacheFilename(channel_);
        return;
    }
    connectCallback_->Error(2003, "connect failed.");
}

void CTkSocket::OnDisconnect() {
    TMTP_LOG("Socket OnDisconnect");
    connectCallback_->Error(103, "socket disconnect.");
}

void CTkSocket::OnTimeout() {
    TMTP_LOG("Socket OnTimeout");
    SetCloseAndDelete(true);
    connectCallback_->Error(102, "send timeout");
}

void CTkSocket::OnRawData(const char* data, std::size_t length) {
    // Bytes arriving are a sign of life: while a ping waits for its answer,
    // the frame ahead of it still arriving (a large answer on a slow link)
    // restarts the wait, so the link is cut only after 300 s without a byte.
    // The same holds for the waits for acknowledgements (ScanWaittingList).
    if (length > 0) {
        const double now = platform::clock().now();
        lastReceiveTime_ = now;
        if (!pingAnswered_) pingSentTime_ = now;
    }
    platform::MutexLock g(readMutex_);
    CircularBuffer& ring = InputBuffer();
    std::size_t offset = 0;
    // Feed the ring as it drains: a chunk larger than its free room is taken
    // in parts, never dropped.
    while (offset < length || ring.GetLength() > 0) {
        std::size_t take = std::min(length - offset, ring.Space());
        if (take > 0) {
            ring.Write(data + offset, take);
            offset += take;
        }
        std::size_t before = ring.GetLength();
        for (;;) {
            std::unique_ptr<TmtpInPacket> packet;
            uint16_t partialId = 0;
            int r = ReadTmtpPackage(ring, partial_, packet, partialId);
            if (r == TMTP_READ_REFUSED || r == TMTP_READ_ANSWER_TOO_LARGE) {
                if (r == TMTP_READ_ANSWER_TOO_LARGE) channel_.answerTooLarge = true;
                ring.Reset();
                partial_.reset();
                Kill();
                return;
            }
            if (partialId != 0) {
                TMTP_LOG("message id is %d", partialId);
                MarkWaittingReceiving(partialId);
            }
            if (r != TMTP_READ_PACKET) break;
            if (disconnectSent_) continue;
            ProcessTmtpPackage(std::move(packet));
        }
        if (offset >= length) break;
        if (ring.GetLength() == before && ring.Space() == 0) {
            // Cannot happen with a bounded header; never spin.
            Kill();
            return;
        }
    }
}

void CTkSocket::ProcessTmtpPackage(std::unique_ptr<TmtpInPacket> packet) {
    UnscrambleTmtpPackage(*packet);
    TmtpReader reader(*packet);
    switch (packet->type) {
        case TMTP_CONNACK: {
            state_ = 2;
            uint16_t status = 0;
            if (!reader.ReadU16(status)) return;
            // The user id and the result reach the callback together, or
            // not at all once the channel is being destroyed.
            platform::RecursiveMutexLock reporting(channel_.reportLock);
            if (channel_.destroying) return;
            if (status == 0) {
                if (auto user = reader.GetUtf8String())
                    connectCallback_->Callme(user->data(), static_cast<uint32_t>(user->size()));
                connectCallback_->Error(0, reconnectMarker_ ? "1" : "0");
            } else if (status <= 9) {
                connectCallback_->Error(kConnack[status].code, kConnack[status].text);
                if (status == 6) {
                    GetNavCacheFilename(channel_);
                    SetCloseAndDelete(true);
                }
            }
            return;
        }
        case TMTP_PUBLISH: {
            uint32_t time = 0;
            uint16_t mid = 0;
            if (!reader.Skip(8) || !reader.ReadU32(time)) return;
            auto topic = reader.GetUtf8String();
            auto sender = reader.GetUtf8String();
            if (!reader.ReadU16(mid)) return;
            // Acknowledged only once handled: a message is in the store before
            // the server hears it arrived, and one the store refused (a full
            // disk, a store closed while the application quits) is not
            // acknowledged at all.
            auto cb = tmtp_state::publishCallback();
            int handled = 0;
            if (reader.Remaining() > 0 && cb)
                handled = cb(&channel_, topic ? topic->c_str() : "", sender ? sender->c_str() : "", packet->qos, 0,
                             reinterpret_cast<const char*>(reader.RemainingData()),
                             static_cast<uint32_t>(reader.Remaining()), nullptr);
            if (packet->qos != 0 && handled == 0) SendTmtpPublishAck(mid);
            return;
        }
        case TMTP_PUBACK:
        case TMTP_QUERYACK: {
            // Both begin with message id, server time and status.
            uint16_t mid = 0, status = 0;
            uint32_t time = 0;
            if (!reader.ReadU16(mid) || !reader.ReadU32(time) || !reader.ReadU16(status)) return;
            Record rec = FindAndEraseWaittingPackage(mid);
            if (!rec) {
                // The wait ended before this acknowledgement came: its late
                // answer, when one was left, hears it now.
                std::unique_ptr<ICallback> late = packet->type == TMTP_PUBACK ? TakeLateAnswer(mid) : nullptr;
                if (late) {
                    TMTP_LOG("late ack for %d", mid);
                    late->Error(status, std::to_string(time).c_str());
                } else {
                    TMTP_LOG("pPackage is null");
                }
                return;
            }
            if (packet->type == TMTP_PUBACK) {
                rec->Error(status, std::to_string(time).c_str());
                return;
            }
            if (packet->qos != 0) SendTmtpQueryConfirm(mid);
            channel_.answerReceived = true;
            if (reader.Remaining() > 0) {
                rec->Callme(reinterpret_cast<const char*>(reader.RemainingData()),
                            static_cast<uint32_t>(reader.Remaining()));
                rec->Error(status, std::to_string(time).c_str());
            } else {
                rec->Error(903, "no payload");
            }
            return;
        }
        case TMTP_PINGRESP:
            pingAnswered_ = true;
            return;
        case TMTP_DISCONNECT: {
            state_ = 0;
            uint16_t reason = 0;
            reader.ReadU16(reason);
            if (reason == 1) tmtp_state::reportStatus(1001, "server disconnect kick");
            if (reason == 2) tmtp_state::reportStatus(1002, "server disconnect exception");
            channel_.reconnect = false;
            return;
        }
        default:
            TMTP_LOG("----!!!---- unknown type %d ----!!!---", packet->type);
    }
}

void CTkSocket::NotifyEnvironmentChange(int code, const char* data, ICallback* callback) {
    switch (code) {
        case 101:
            TMTP_LOG("Environment: switch network, %s", data ? data : "-");
            ready_ = false;
            break;
        case 102:
            TMTP_LOG("Environment: enter background");
            break;
        case 103:
            TMTP_LOG("Environment: enter foreground");
            break;
        case 104:
            TMTP_LOG("Environment: screen locked");
            break;
        case 105:
            TMTP_LOG("Environment: heartbeat for android");
            SendTmtpPing();
            if (callback) callback->Error(0, "ping request complete.");
            break;
        case 106:
            TMTP_LOG("Environment: screen unlocked");
            break;
        case 107:
            TMTP_LOG("Environment: enter background delay timeout");
            SendTmtpDisconnect(2);
            break;
        default:
            break;
    }
}
