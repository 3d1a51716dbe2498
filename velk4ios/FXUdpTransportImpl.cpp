/*
 * Runs one UDP media path: a receive socket bound to a local address delivers each datagram
 * through the static trampoline to IncomingRTPFunction, which filters by sender IP and port,
 * records the sender, counts traffic and forwards to the registered UdpTransportData receiver.
 * Sends go through the bound source socket when there is one, else the receive socket, to
 * remoteAddr_ built from destIP_ and destPort_. Process and TimeUntilNextProcess form a watchdog
 * that calls the no-data callback after a period with no counted packets while receiving. general_
 * guards configuration and sockets, packetLock_ the receiver, traffic count and callback,
 * filterLock_ the filters and last sender, and cacheLock_ the sender-address cache. Sockets are
 * deleted only after general_ is released.
 */
#include "velk4ios/FXUdpTransportImpl.h"

#include <arpa/inet.h>
#include <netinet/ip.h>

#include <cstdio>
#include <cstring>

#include "velk4ios/Trace.h"
#include "velk4ios/detail/UdpSocket.h"

using velk_detail::UdpSocketManager;
using velk_detail::UdpSocketWrapper;

namespace {

// Watchdog period: Process runs about this often and checks whether any counted packet arrived
// since its previous run.
constexpr std::int64_t kWatchPeriodMs = 30000;

// A null source becomes an empty string; longer text is cut to 63 characters and always
// terminated.
void copyText(char (&to)[64], const char* from) {
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

// The struct is zeroed, then the family and port (network byte order) are set before parsing, so
// on failure it still carries family and port with a zero address. Text of the other family fails,
// e.g. "::1" with ipv6 false.
bool parseAddress(bool ipv6, const char* ip, std::uint16_t port, sockaddr_storage* out) {
    std::memset(out, 0, sizeof *out);
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        return inet_pton(AF_INET6, ip, &a->sin6_addr) == 1;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(out);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    return inet_pton(AF_INET, ip, &a->sin_addr) == 1;
}

}  // namespace

// The id and the last flag are ignored. The object and callback may be null, as for the send-only
// source socket; the caller owns the returned wrapper.
velk_detail::UdpSocketWrapper* FXUdpSocketFactory::CreateSocket(
    std::int32_t, std::shared_ptr<UdpSocketManager> manager, void* object,
    void (*callback)(void*, const std::uint8_t*, std::size_t, const sockaddr_storage*), bool ipv6, bool) {
    return new UdpSocketWrapper(std::move(manager), object, callback, ipv6);
}

// The second argument is ignored; the result must be released through Destroy.
FXUdpTransportImpl* FXUdpTransportImpl::Create(std::int32_t id, int) {
    auto* t = new FXUdpTransportImpl(id, UdpSocketManager::Acquire());
    Trace::Add(kTraceDebug, kTraceTransport, id, "%s created", "FXUdpTransportImpl");
    return t;
}

void FXUdpTransportImpl::Destroy(FXUdpTransportImpl* transport) {
    delete transport;
}

FXUdpTransportImpl::FXUdpTransportImpl(std::int32_t id, std::shared_ptr<UdpSocketManager> manager)
    : id_(id), factory_(std::make_unique<FXUdpSocketFactory>()), manager_(std::move(manager)) {}

// Both sockets are moved out under general_ so no other method can reach them, and receiving_ is
// cleared first so Process stops treating silence as a fault.
FXUdpTransportImpl::~FXUdpTransportImpl() {
    std::unique_ptr<UdpSocketWrapper> media, source;
    {
        std::lock_guard lock(general_);
        receiving_ = false;
        media = TakeReceiveSocket();
        source.reset(sourceSocket_);
        sourceSocket_ = nullptr;
    }
    media.reset();  // waits for a delivery under way: never under our locks
    source.reset();
    Trace::Add(kTraceDebug, kTraceTransport, id_, "%s deleted", "FXUdpTransportImpl");
}

// Hands ownership of the receive socket to the caller and clears the field; callers hold general_
// and let the result be destroyed after unlocking, except where the socket never received and can
// go at once.
std::unique_ptr<UdpSocketWrapper> FXUdpTransportImpl::TakeReceiveSocket() {
    std::unique_ptr<UdpSocketWrapper> socket(mediaSocket_);
    mediaSocket_ = nullptr;
    return socket;
}

std::int32_t FXUdpTransportImpl::ChangeUniqueId(std::int32_t id) {
    std::lock_guard lock(general_);
    id_ = id;
    return 0;
}

// The first call only records the time and waits a full period. Later calls return the time left:
// last run at 10000 ms and now 25000 ms gives 15000; the value goes negative when Process is
// overdue.
std::int64_t FXUdpTransportImpl::TimeUntilNextProcess() {
    std::int64_t now = ProcessThread::NowMs();
    std::lock_guard lock(packetLock_);
    if (lastProcessTime_ == 0) {
        lastProcessTime_ = now;
        return kWatchPeriodMs;
    }
    return kWatchPeriodMs - (now - lastProcessTime_);
}

// IsReceiving takes general_ and is read before packetLock_, so the two locks are never held
// together here.
std::int32_t FXUdpTransportImpl::Process() {
    bool receiving = IsReceiving();
    NoDataCallback callback;
    {
        std::lock_guard lock(packetLock_);
        lastProcessTime_ = ProcessThread::NowMs();
        // The callback fires only when receiving is on, no counted packet arrived since the last
        // run, and one is set. It is copied so it runs after packetLock_ is released, letting it
        // call SetNoDataCallback without deadlock.
        if (receiving && traffic_ == 0 && noData_) callback = noData_;
        // Each period starts from zero, so a single counted packet keeps the next check quiet.
        traffic_ = 0;
    }
    if (callback) callback();
    return 0;
}

// Parsing uses the current family, so IPv4 text fails once IPv6 is enabled and IPv6 text fails
// before.
bool FXUdpTransportImpl::IsIpValid(const char* ip) const {
    if (!ip) return false;
    sockaddr_storage probe;
    return parseAddress(ipv6_, ip, 0, &probe);
}

// Text that does not parse leaves remoteAddr_ all zero with family 0, which SendDatagram reads as
// no destination.
void FXUdpTransportImpl::BuildRemoteAddress() {
    if (!parseAddress(ipv6_, destIP_, destPort_, &remoteAddr_)) {
        std::memset(&remoteAddr_, 0, sizeof remoteAddr_);
    }
}

// Prefers the source socket, falls back to the receive socket, and gives null when neither has a
// valid handle; callers hold general_.
UdpSocketWrapper* FXUdpTransportImpl::SendSocket() const {
    if (sourceSocket_ && sourceSocket_->ValidHandle()) return sourceSocket_;
    if (mediaSocket_ && mediaSocket_->ValidHandle()) return mediaSocket_;
    return nullptr;
}

// The port is stored first and reset to 0 on any address failure. A null ip keeps the stored
// destIP_, which must still parse.
std::int32_t FXUdpTransportImpl::InitializeSendDestination(const char* ip, std::uint16_t port) {
    std::unique_ptr<UdpSocketWrapper> closed;  // deleted after the lock is released
    std::lock_guard lock(general_);
    destPort_ = port;
    if (ip) {
        if (!IsIpValid(ip)) {
            destPort_ = 0;
            lastError_ = kIpAddressInvalid;
            return -1;
        }
        copyText(destIP_, ip);
    } else if (!IsIpValid(destIP_)) {
        destPort_ = 0;
        lastError_ = kIpAddressInvalid;
        return -1;
    }
    BuildRemoteAddress();
    if (ipv6_) {
        if (qos_) {
            Trace::Add(kTraceError, kTraceTransport, id_, "QOS is enabled but will be ignored since IPv6 is enabled");
        }
        return 0;
    }
    unsigned first = static_cast<unsigned>(std::atoi(destIP_));
    if (first >= 224 && first <= 239) {
        UdpSocketWrapper* s = SendSocket();
        if (!s) {
            lastError_ = kSocketInvalid;
            return -1;
        }
        unsigned char ttl = 64;
        if (!s->SetSockopt(IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl)) {
            Trace::Add(kTraceError, kTraceTransport, id_, "setsockopt for multicast error on RTP socket");
            // On a TTL failure the receive socket is taken out even when the TTL was tried on the
            // source socket; closed is declared before the lock, so it is deleted after general_
            // is released.
            closed = TakeReceiveSocket();
            lastError_ = kMulticastAddressInvalid;
            return -1;
        }
    }
    return 0;
}

// A null receiver only clears receiver_ and returns, leaving the socket open; later datagrams are
// then filtered and counted but not forwarded. A delivery that read the receiver before the change
// may still forward once.
std::int32_t FXUdpTransportImpl::InitializeReceiveSockets(UdpTransportData* receiver, std::uint16_t port,
                                                          const char* ip, const char* multicastIp) {
    {
        std::lock_guard lock(packetLock_);
        receiver_ = receiver;
        if (!receiver) {
            Trace::Add(kTraceDebug, kTraceTransport, id_, "Closing down receive sockets");
            return 0;
        }
    }
    std::unique_ptr<UdpSocketWrapper> old;  // deleted after the lock is released
    std::lock_guard lock(general_);
    old = TakeReceiveSocket();
    // Any new socket starts stopped, so StartReceiving is needed again after every call.
    receiving_ = false;
    // Port choice: the given port, else the send port, e.g. port 0 with destPort_ 5004 binds 5004,
    // else 0 for a system choice.
    if (port != 0) {
        localPort_ = port;
    } else if (destPort_ != 0) {
        localPort_ = destPort_;
    } else {
        // Port 0: the system picks a free port, read back once bound.
        localPort_ = 0;
    }
    if (ip) {
        if (!IsIpValid(ip)) {
            Trace::Add(kTraceError, kTraceTransport, id_, "InitializeReceiveSockets invalid IP address");
            lastError_ = kIpAddressInvalid;
            return -1;
        }
        copyText(localIP_, ip);
    } else {
        copyText(localIP_, ipv6_ ? "0000:0000:0000:0000:0000:0000:0000:0000" : "0.0.0.0");
    }
    // Multicast joins are only set up for IPv4.
    if (multicastIp) {
        if (ipv6_ || !IsIpValid(multicastIp)) {
            Trace::Add(kTraceError, kTraceTransport, id_, "InitializeReceiveSockets invalid IP address");
            lastError_ = kIpAddressInvalid;
            return -1;
        }
        copyText(localMulticastIP_, multicastIp);
    } else {
        localMulticastIP_[0] = 0;
    }
    // The old socket is already taken out, so a failure from here on leaves no receive socket.
    if (!manager_) {
        Trace::Add(kTraceError, kTraceTransport, id_, "InitializeReceiveSockets no socket manager");
        return -1;
    }
    tos_ = 0;
    useSetSockOpt_ = false;
    pcp_ = 0;
    mediaSocket_ = factory_->CreateSocket(id_, manager_, this, &FXUdpTransportImpl::IncomingRTPCallback, ipv6_, false);
    sockaddr_storage local;
    parseAddress(ipv6_, localIP_, localPort_, &local);
    if (!mediaSocket_->Bind(local)) {
        Trace::Add(kTraceError, kTraceTransport, id_, "Failed to bind to port:%d ", localPort_);
        Trace::Add(kTraceError, kTraceTransport, id_, "InitializeReceiveSockets faild to bind RTP socket");
        lastError_ = kFailedToBindPort;
        TakeReceiveSocket();  // never received: deleting it waits for nothing
        receiving_ = false;
        return -1;
    }
    // The system-chosen port is read back so GetReceiveSocketInfo and GetSourcePort report the
    // real port.
    if (localPort_ == 0) {
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (getsockname(mediaSocket_->fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            Trace::Add(kTraceError, kTraceTransport, id_, "InitializeReceiveSockets bound port unknown");
            lastError_ = kSocketInvalid;
            TakeReceiveSocket();
            return -1;
        }
        localPort_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                       : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
    // A failed join is only traced; the call still succeeds and keeps the socket.
    if (localMulticastIP_[0]) {
        ip_mreq membership{};
        inet_pton(AF_INET, localMulticastIP_, &membership.imr_multiaddr);
        membership.imr_interface.s_addr = htonl(INADDR_ANY);
        if (mediaSocket_->SetSockopt(IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership)) {
            Trace::Add(kTraceDebug, kTraceTransport, id_, "multicast group successfully joined");
        } else {
            Trace::Add(kTraceError, kTraceTransport, id_, "setsockopt() for multicast failed, not closing socket");
        }
    }
    return 0;
}

// Binds a send-only socket, with no receive callback, to the any-address at the given port; from
// then on SendSocket prefers it over the receive socket.
std::int32_t FXUdpTransportImpl::InitializeSourcePorts(std::uint16_t port) {
    std::lock_guard lock(general_);
    if (port == 0) {
        Trace::Add(kTraceError, kTraceTransport, id_, "InitializeSourcePorts port 0 not allowed");
        lastError_ = kPortInvalid;
        return -1;
    }
    if (sourceSocket_) {
        delete sourceSocket_;
        sourceSocket_ = nullptr;
    }
    if (!manager_) return -1;
    srcPort_ = port;
    tos_ = 0;
    useSetSockOpt_ = false;
    pcp_ = 0;
    sourceSocket_ = factory_->CreateSocket(id_, manager_, nullptr, nullptr, ipv6_, false);
    if (!sourceSocket_->ValidHandle()) {
        lastError_ = kIpAddressInvalid;
        return -1;
    }
    sockaddr_storage any;
    parseAddress(ipv6_, ipv6_ ? "::" : "0.0.0.0", port, &any);
    if (!sourceSocket_->Bind(any)) {
        Trace::Add(kTraceError, kTraceTransport, id_, "Failed to bind to port:%d ", port);
        lastError_ = kFailedToBindPort;
        return -1;
    }
    return 0;
}

std::int32_t FXUdpTransportImpl::GetSourcePort(std::uint16_t& port) {
    std::lock_guard lock(general_);
    // Reports the source port once one was set, otherwise the receive port.
    port = srcPort_ ? srcPort_ : localPort_;
    return 0;
}

// Copies whole 64-byte buffers, so every argument array must hold 64 bytes.
std::int32_t FXUdpTransportImpl::GetReceiveSocketInfo(char ip[64], std::uint16_t& port, char multicastIp[64]) {
    std::lock_guard lock(general_);
    std::memcpy(ip, localIP_, 64);
    std::memcpy(multicastIp, localMulticastIP_, 64);
    port = localPort_;
    return 0;
}

std::int32_t FXUdpTransportImpl::GetSendSocketInfo(char ip[64], std::uint16_t& port) {
    std::lock_guard lock(general_);
    std::memcpy(ip, destIP_, 64);
    port = destPort_;
    return 0;
}

// Reads the last accepted sender recorded by IncomingRTPFunction under the same filterLock_.
std::int32_t FXUdpTransportImpl::GetRemoteSocketInfo(char ip[64], std::uint16_t& port) {
    std::lock_guard lock(filterLock_);
    std::memcpy(ip, lastSenderIP_, 64);
    port = lastSenderPort_;
    return 0;
}

// Enabling always ends in -1; the checks in order decide which error is traced and whether
// lastError_ is set. Disabling when QoS is off succeeds at once, otherwise it needs a send socket
// before clearing qos_.
std::int32_t FXUdpTransportImpl::SetQualityOfService(bool on, std::int32_t serviceType, std::uint32_t maxBitrate,
                                                     std::int32_t overrideDSCP, bool audio) {
    std::lock_guard lock(general_);
    if (on) {
        if (ipv6_) {
            Trace::Add(kTraceError, kTraceTransport, id_, "QOS is enabled but will be ignored since IPv6 is enabled");
            lastError_ = kQosError;
            return -1;
        }
        if (tos_) {
            Trace::Add(kTraceError, kTraceTransport, id_,
                       "TOS already enabled, can't use TOS and QoS at the same time");
            lastError_ = kQosError;
            return -1;
        }
        if (pcp_) {
            Trace::Add(kTraceError, kTraceTransport, id_,
                       "PCP already enabled, can't use PCP and QoS at the same time");
            lastError_ = kQosError;
            return -1;
        }
        if (destPort_ == 0) {
            Trace::Add(kTraceError, kTraceTransport, id_,
                       "QOS is enabled but not started since we have not yet configured\t\t\tthe send destination");
            return -1;
        }
        if (qos_ && overrideDSCP_ == 0 && overrideDSCP != 0) {
            Trace::Add(kTraceError, kTraceTransport, id_,
                       "QOS is already enabled and overrideDSCP differs, not allowed");
            return -1;
        }
        if (!SendSocket()) {
            Trace::Add(kTraceError, kTraceTransport, id_,
                       "QOS is enabled but not started since we have not yet created the\t\t\tRTP socket");
            return -1;
        }
        if (maxBitrate) {
            Trace::Add(kTraceDebug, kTraceTransport, id_,
                       audio ? "Enable QOS for audio with max bitrate:%d" : "Enable QOS for video with max bitrate:%d",
                       static_cast<int>(maxBitrate));
        } else {
            Trace::Add(kTraceDebug, kTraceTransport, id_,
                       audio ? "Enable QOS for audio with default max bitrate"
                             : "Enable QOS for video with default max bitrate");
        }
        // Linux sockets offer no token-bucket QoS: the socket refuses.
        Trace::Add(kTraceError, kTraceTransport, id_, "QOS failed on the RTP socket");
        lastError_ = kQosError;
        return -1;
    }
    if (!qos_) return 0;
    if (!SendSocket()) {
        Trace::Add(kTraceError, kTraceTransport, id_,
                   "QOS is enabled but not started since we have not yet created the\t\t\tRTP socket");
        return -1;
    }
    qos_ = false;
    return 0;
}

std::int32_t FXUdpTransportImpl::GetQualityOfService(bool& on, std::int32_t& serviceType, std::int32_t& overrideDSCP) {
    std::lock_guard lock(general_);
    on = qos_;
    serviceType = serviceType_;
    overrideDSCP = overrideDSCP_;
    return 0;
}

// DSCP occupies the upper six bits of the TOS byte, hence dscp * 4, e.g. 46 gives 184. Both
// branches set IP_TOS the same way and differ only in traced text and error code.
std::int32_t FXUdpTransportImpl::SetToS(std::int32_t dscp, bool useSetSockOpt) {
    std::lock_guard lock(general_);
    if (qos_) {
        Trace::Add(kTraceError, kTraceTransport, id_, "QoS already enabled");
        lastError_ = kQosError;
        return -1;
    }
    if (dscp < 0 || dscp > 63) {
        Trace::Add(kTraceError, kTraceTransport, id_, "Invalid DSCP");
        lastError_ = kTosInvalid;
        return -1;
    }
    // tos_ stores the DSCP itself, so after SetToS(0) the method may be switched again.
    if (tos_ && useSetSockOpt_ != useSetSockOpt) {
        Trace::Add(kTraceError, kTraceTransport, id_, "Can't switch SetSockOpt method without disabling TOS first");
        lastError_ = kTosInvalid;
        return -1;
    }
    UdpSocketWrapper* s = SendSocket();
    if (!s) {
        lastError_ = kSocketInvalid;
        return -1;
    }
    int value = dscp * 4;
    if (useSetSockOpt) {
        Trace::Add(kTraceDebug, kTraceTransport, id_, "Setting TOS using SetSockopt");
        if (!s->SetSockopt(IPPROTO_IP, IP_TOS, &value, sizeof value)) {
            Trace::Add(kTraceError, kTraceTransport, id_, "Could not SetSockopt tos value on RTP socket");
            lastError_ = kTosInvalid;
            return -1;
        }
    } else {
        Trace::Add(kTraceDebug, kTraceTransport, id_, "Setting TOS NOT using SetSockopt");
        if (!s->SetSockopt(IPPROTO_IP, IP_TOS, &value, sizeof value)) {
            Trace::Add(kTraceError, kTraceTransport, id_, "Could not set tos value on RTP socket");
            lastError_ = kTosError;
            return -1;
        }
    }
    tos_ = dscp;
    useSetSockOpt_ = useSetSockOpt;
    return 0;
}

std::int32_t FXUdpTransportImpl::GetToS(std::int32_t& dscp, bool& useSetSockOpt) {
    std::lock_guard lock(general_);
    dscp = tos_;
    useSetSockOpt = useSetSockOpt_;
    return 0;
}

// Returns -1 in every case and only chooses lastError_: QoS on, pcp above 7, or else kPcpError
// with a send socket and kSocketInvalid without; pcp_ is never changed here.
std::int32_t FXUdpTransportImpl::SetPriorityCodePoint(std::int32_t pcp) {
    std::lock_guard lock(general_);
    if (qos_) {
        Trace::Add(kTraceError, kTraceTransport, id_, "QoS already enabled");
        lastError_ = kQosError;
    } else if (pcp > 7) {
        Trace::Add(kTraceError, kTraceTransport, id_, "Invalid PCP");
        lastError_ = kPcpError;
    } else {
        lastError_ = SendSocket() ? kPcpError : kSocketInvalid;
    }
    return -1;
}

std::int32_t FXUdpTransportImpl::GetPriorityCodePoint(std::int32_t& pcp) {
    std::lock_guard lock(general_);
    pcp = pcp_;
    return 0;
}

// The family is fixed when a socket is created, so the switch is refused once either socket
// exists.
std::int32_t FXUdpTransportImpl::EnableIPv6() {
    std::lock_guard lock(general_);
    if (ipv6_) return 0;
    if (mediaSocket_ || sourceSocket_) {
        lastError_ = kIpVersion6Error;
        return -1;
    }
    ipv6_ = true;
    return 0;
}

// A null ip resets the filter to family 0, which FilterIPAddress treats as letting every sender
// through.
std::int32_t FXUdpTransportImpl::SetIPFilter(const char* ip) {
    std::lock_guard lock(filterLock_);
    if (!ip) {
        std::memset(&filterIP_, 0, sizeof filterIP_);
        Trace::Add(kTraceDebug, kTraceTransport, id_, "Filter IP reset");
        return 0;
    }
    sockaddr_storage parsed;
    if (!parseAddress(ipv6_, ip, 0, &parsed)) {
        // A text that is no address leaves an all-zero address: no filtering.
        std::memset(&parsed, 0, sizeof parsed);
        parsed.ss_family = ipv6_ ? AF_INET6 : AF_INET;
    }
    filterIP_ = parsed;
    Trace::Add(kTraceDebug, kTraceTransport, id_, "Filter IP set");
    return 0;
}

// Any filter with a family counts as configured here, including the all-zero one left by
// unparsable text.
std::int32_t FXUdpTransportImpl::FilterIP(char ip[64]) const {
    if (!ip) {
        Trace::Add(kTraceError, kTraceTransport, id_, "FilterIP: Invalid argument");
        return -1;
    }
    std::lock_guard lock(filterLock_);
    if (filterIP_.ss_family == 0) {
        Trace::Add(kTraceDebug, kTraceTransport, id_, "No Filter configured");
        return -1;
    }
    if (filterIP_.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&filterIP_)->sin6_addr, ip, 64);
    } else {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&filterIP_)->sin_addr, ip, 64);
    }
    return 0;
}

// Port 0 turns port filtering off, since IncomingRTPFunction tests for a nonzero filter.
std::int32_t FXUdpTransportImpl::SetPortFilter(std::uint16_t port) {
    std::lock_guard lock(filterLock_);
    filterPort_ = port;
    return 0;
}

std::int32_t FXUdpTransportImpl::GetPortFilter(std::uint16_t& port) const {
    std::lock_guard lock(filterLock_);
    port = filterPort_;
    return 0;
}

// The argument is ignored; repeated calls succeed, and a receive socket must exist, from
// InitializeReceiveSockets or SendPacket.
std::int32_t FXUdpTransportImpl::StartReceiving(std::uint32_t) {
    std::lock_guard lock(general_);
    if (receiving_) return 0;
    if (!mediaSocket_) {
        Trace::Add(kTraceError, kTraceTransport, id_, "Failed to StartReceiving, no socket initialized");
        lastError_ = kStartReceiveError;
        return -1;
    }
    if (!mediaSocket_->StartReceiving()) {
        Trace::Add(kTraceError, kTraceTransport, id_, "Failed to start receive on RTP socket");
        lastError_ = kStartReceiveError;
        return -1;
    }
    receiving_ = true;
    return 0;
}

// receiving_ is cleared first so the watchdog stops reporting silence even if stopping the socket
// fails.
std::int32_t FXUdpTransportImpl::StopReceiving() {
    UdpSocketWrapper* socket;
    {
        std::lock_guard lock(general_);
        receiving_ = false;
        socket = mediaSocket_;
    }
    // Stopping waits for a delivery under way, which may want our locks.
    if (socket && !socket->StopReceiving()) {
        std::lock_guard lock(general_);
        Trace::Add(kTraceError, kTraceTransport, id_, "Failed to stop receiving on RTP socket");
        lastError_ = kStopReceiveError;
        return -1;
    }
    return 0;
}

bool FXUdpTransportImpl::IsReceiving() const {
    std::lock_guard lock(general_);
    return receiving_;
}

// A source socket counts as a destination even while no send port is set.
bool FXUdpTransportImpl::HasSendDestination() const {
    std::lock_guard lock(general_);
    return sourceSocket_ || destPort_ != 0;
}

bool FXUdpTransportImpl::HasSourceSocket() const {
    std::lock_guard lock(general_);
    return sourceSocket_ != nullptr;
}

bool FXUdpTransportImpl::HasReceiveSocket() const {
    std::lock_guard lock(general_);
    return mediaSocket_ != nullptr;
}

// Defaults to remoteAddr_; a port or ip override builds a fresh address and fills the missing half
// from the stored values, e.g. an ip with port 0 keeps destPort_. Family 0 means no destination
// was ever built.
int FXUdpTransportImpl::SendDatagram(const void* data, std::size_t length, bool, std::uint16_t port, const char* ip) {
    std::lock_guard lock(general_);
    UdpSocketWrapper* s = SendSocket();
    if (!s) return -1;
    sockaddr_storage to = remoteAddr_;
    if (port != 0 || ip) {
        const char* host = ip ? ip : destIP_;
        std::uint16_t p = port ? port : destPort_;
        if (!parseAddress(ipv6_, host, p, &to)) return -1;
    }
    if (to.ss_family == 0) return -1;
    return s->SendTo(data, length, to);
}

int FXUdpTransportImpl::SendRTPPacketToAddress(const void* data, std::size_t length, const sockaddr_storage& to) {
    std::lock_guard lock(general_);
    UdpSocketWrapper* s = SendSocket();
    return s ? s->SendTo(data, length, to) : -1;
}

// Sends to the stored destIP_ at a different port.
int FXUdpTransportImpl::SendRTPPacketToPort(const void* data, std::size_t length, std::uint16_t port) {
    std::lock_guard lock(general_);
    UdpSocketWrapper* s = SendSocket();
    if (!s) return -1;
    sockaddr_storage to;
    if (!parseAddress(ipv6_, destIP_, port, &to)) return -1;
    return s->SendTo(data, length, to);
}

// Failure returns the error code itself rather than -1 and leaves lastError_ untouched; a null ip
// fails in IsIpValid.
std::int32_t FXUdpTransportImpl::SetSendIP(const char* ip) {
    Trace::Add(kTraceDebug, kTraceTransport, id_, "SetSendIP(%s)", ip ? ip : "");
    std::lock_guard lock(general_);
    if (!IsIpValid(ip)) return kIpAddressInvalid;
    copyText(destIP_, ip);
    BuildRemoteAddress();
    return 0;
}

// If destIP_ does not parse, remoteAddr_ is left all zero and sends through SendDatagram are
// refused.
std::int32_t FXUdpTransportImpl::SetSendPort(std::uint16_t port) {
    std::lock_guard lock(general_);
    destPort_ = port;
    BuildRemoteAddress();
    return 0;
}

FXUdpTransport::ErrorCode FXUdpTransportImpl::LastError() const {
    std::lock_guard lock(general_);
    return lastError_;
}

// One-entry cache of the last converted sender: hits are read in parallel under the shared lock, a
// miss takes the exclusive lock, converts and replaces the entry. ipLength is the buffer size
// going in and the text length coming out; 0 skips the text but still sets port.
std::int32_t FXUdpTransportImpl::GetSenderAddress(const sockaddr_storage& address, char* ip, std::uint32_t& ipLength,
                                                  std::uint16_t& port) {
    auto copyOut = [&](const char* text, std::uint16_t p) {
        if (ipLength > 0) {
            std::snprintf(ip, ipLength, "%s", text);
            ipLength = static_cast<std::uint32_t>(std::strlen(ip));
        }
        port = p;
    };
    // Only the bytes used by the family are compared and copied, so stale bytes past them never
    // spoil a hit.
    socklen_t length = velk_detail::AddressLength(address);
    {
        std::shared_lock read(cacheLock_);
        if (cacheValid_ && std::memcmp(&cachedAddress_, &address, length) == 0) {
            copyOut(cachedIP_, cachedPort_);
            return 0;
        }
    }
    std::unique_lock write(cacheLock_);
    char text[64] = {};
    std::uint16_t p = 0;
    if (address.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        if (!inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) return -1;
        p = ntohs(a->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        if (!inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text)) return -1;
        p = ntohs(a->sin6_port);
    } else {
        return -1;
    }
    std::memcpy(&cachedAddress_, &address, length);
    std::memcpy(cachedIP_, text, sizeof text);
    cachedPort_ = p;
    cacheValid_ = true;
    copyOut(text, p);
    return 0;
}

void FXUdpTransportImpl::SetNoDataCallback(NoDataCallback callback) {
    std::lock_guard lock(packetLock_);
    noData_ = std::move(callback);
}

// The channel is ignored. With no socket yet, a receive socket is created and bound to the
// any-address at destPort_, so the local port equals the remote port; receiving_ stays false until
// StartReceiving.
int FXUdpTransportImpl::SendPacket(int, const void* data, std::size_t length) {
    std::lock_guard lock(general_);
    if (!destIP_[0] || destPort_ == 0) return -1;
    UdpSocketWrapper* s = SendSocket();
    if (!s) {
        Trace::Add(kTraceDebug, kTraceTransport, id_,
                   "Creating RTP socket since no receive or source socket is\t\t\tconfigured");
        mediaSocket_ =
            factory_->CreateSocket(id_, manager_, this, &FXUdpTransportImpl::IncomingRTPCallback, ipv6_, false);
        sockaddr_storage any;
        parseAddress(ipv6_, ipv6_ ? "::" : "0.0.0.0", destPort_, &any);
        if (!mediaSocket_->Bind(any)) {
            Trace::Add(kTraceError, kTraceTransport, id_, "SendPacket() failed to bind RTP socket");
            lastError_ = kFailedToBindPort;
            TakeReceiveSocket();  // never received: deleting it waits for nothing
            receiving_ = false;
            return -1;
        }
        s = mediaSocket_;
    }
    return s->SendTo(data, length, remoteAddr_);
}

// RTCP is dropped here: the full length is reported as sent without touching a socket.
int FXUdpTransportImpl::SendRTCPPacket(int, const void*, std::size_t length) {
    Trace::Add(kTraceStream, kTraceTransport, id_, "%s just return, not send RTCP packet(length=%d)", "SendRTCPPacket",
               static_cast<int>(length));
    return static_cast<int>(length);
}

// object is the transport passed when the receive socket was created.
void FXUdpTransportImpl::IncomingRTPCallback(void* object, const std::uint8_t* data, std::size_t length,
                                             const sockaddr_storage* from) {
    static_cast<FXUdpTransportImpl*>(object)->IncomingRTPFunction(data, length, *from);
}

// The caller holds filterLock_. A filter of the other family lets the datagram through; an unknown
// sender family is rejected.
bool FXUdpTransportImpl::FilterIPAddress(const sockaddr_storage& from) {
    if (from.ss_family == AF_INET) {
        if (filterIP_.ss_family != AF_INET) return true;
        auto f = reinterpret_cast<const sockaddr_in*>(&filterIP_)->sin_addr.s_addr;
        return f == 0 || f == reinterpret_cast<const sockaddr_in*>(&from)->sin_addr.s_addr;
    }
    if (from.ss_family == AF_INET6) {
        if (filterIP_.ss_family != AF_INET6) return true;
        const auto* f = reinterpret_cast<const sockaddr_in6*>(&filterIP_)->sin6_addr.s6_addr;
        const auto* s = reinterpret_cast<const sockaddr_in6*>(&from)->sin6_addr.s6_addr;
        // IPv6 compares four 32-bit words and a zero filter word matches anything, so a filter
        // whose last three words are zero passes every address sharing its first 32 bits.
        for (int word = 0; word < 4; ++word) {
            std::uint32_t fw, sw;
            std::memcpy(&fw, f + 4 * word, 4);
            std::memcpy(&sw, s + 4 * word, 4);
            if (fw != 0 && fw != sw) return false;
        }
        return true;
    }
    Trace::Add(kTraceError, kTraceTransport, id_, "FXUdpTransportImpl::FilterIPAddress() unknown address family");
    return false;
}

// Order: IP filter, sender text, port filter, record sender, all under filterLock_; then count
// traffic and read the receiver under packetLock_; then deliver with no lock held.
void FXUdpTransportImpl::IncomingRTPFunction(const std::uint8_t* data, std::size_t length,
                                             const sockaddr_storage& from) {
    if (!data || length < 1) return;
    char ip[64] = {};
    std::uint16_t port = 0;
    {
        std::lock_guard lock(filterLock_);
        if (!FilterIPAddress(from)) {
            ++rejected_;
            Trace::Add(kTraceStream, kTraceTransport, id_, "Incoming RTP packet blocked by IP filter");
            return;
        }
        std::uint32_t ipLength = sizeof ip;
        // An unresolved sender gives an empty ip and port 0, which any nonzero port filter then
        // rejects.
        if (GetSenderAddress(from, ip, ipLength, port) != 0) {
            Trace::Add(kTraceError, kTraceTransport, id_,
                       "FXUdpTransportImpl::IncomingRTPFunction - Cannot get sender\t\t\t\tinformation");
            ip[0] = 0;
            port = 0;
        } else {
            copyText(lastSenderIP_, ip);
        }
        // A port rejection clears lastSenderIP_ but leaves lastSenderPort_ at the last accepted
        // port.
        if (filterPort_ != 0 && filterPort_ != port) {
            ++rejected_;
            lastSenderIP_[0] = 0;
            Trace::Add(kTraceStream, kTraceTransport, id_,
                       "Incoming RTP packet blocked by filter incoming from port:%d\t\t\t\tallowed port:%d", port,
                       filterPort_);
            return;
        }
        lastSenderPort_ = port;
    }
    UdpTransportData* receiver;
    {
        std::lock_guard lock(packetLock_);
        // Only packets of 1 byte or more than 24 bytes feed the watchdog: 1 and 25 count, 2 to 24
        // do not.
        if (length > 24 || length == 1) ++traffic_;
        receiver = receiver_;
    }
    // Counted once it counts as traffic, so a reader of the count sees both.
    ++accepted_;
    if (receiver) {
        Trace::Add(kTraceStream, kTraceTransport, id_, "Incoming RTP packet from ip:%s port:%d", ip, port);
        receiver->IncomingRTPPacket(data, length, ip, port);
    }
}
