// The UDP socket transport of a media session: one socket bound to the
// call's local port carries RTP and RTCP alike to one remote address (the
// relay), received datagrams pass an optional sender IP and port filter and
// go to the packet receiver, and a no-traffic watch (a Module run by a
// ProcessThread every 30 s of the process clock) calls the no-data callback
// when no datagram arrived during a period while receiving.
//
// Thread contract: control operations from the session's thread; the
// receive callback runs on the shared socket manager's thread; Process and
// TimeUntilNextProcess on the process thread; sends from the engines'
// threads. The general lock covers sockets, addresses, ToS and QoS state
// and every send; the filter lock the filters and the last sender; the
// packet lock the packet receiver, the traffic counter and the no-data
// callback. The general lock is never held with the other two, nor while
// a socket stops receiving (which waits for a delivery under way).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "velk4ios/ProcessThread.h"
#include "velk4ios/engine/Transport.h"

namespace velk_detail {
class UdpSocketManager;
class UdpSocketWrapper;
}  // namespace velk_detail

// What receives the datagrams of a UDP transport.
class UdpTransportData {
public:
    virtual ~UdpTransportData() = default;
    virtual void IncomingRTPPacket(const std::uint8_t* data, std::size_t length, const char* fromIP,
                                   std::uint16_t fromPort) = 0;
    virtual void IncomingRTCPPacket(const std::uint8_t* data, std::size_t length, const char* fromIP,
                                    std::uint16_t fromPort) = 0;
};

using NoDataCallback = std::function<void()>;

class FXUdpTransport : public Module, public Transport {
public:
    enum ErrorCode {
        kNoSocketError = 0,
        kFailedToBindPort = 1,
        kIpAddressInvalid = 2,
        kSocketInvalid = 4,
        kPortInvalid = 5,
        kTosInvalid = 6,
        kMulticastAddressInvalid = 7,
        kQosError = 8,
        kIpVersion6Error = 10,
        kFilterError = 11,
        kStartReceiveError = 12,
        kStopReceiveError = 13,
        kTosError = 16,
        kPcpError = 18,
    };

    class SocketFactoryInterface {
    public:
        virtual ~SocketFactoryInterface() = default;
        virtual velk_detail::UdpSocketWrapper* CreateSocket(
            std::int32_t id, std::shared_ptr<velk_detail::UdpSocketManager> manager, void* object,
            void (*callback)(void*, const std::uint8_t*, std::size_t, const sockaddr_storage*), bool ipv6,
            bool disableGQoS) = 0;
    };
};

class FXUdpSocketFactory final : public FXUdpTransport::SocketFactoryInterface {
public:
    velk_detail::UdpSocketWrapper* CreateSocket(std::int32_t id, std::shared_ptr<velk_detail::UdpSocketManager> manager,
                                                void* object,
                                                void (*callback)(void*, const std::uint8_t*, std::size_t,
                                                                 const sockaddr_storage*),
                                                bool ipv6, bool disableGQoS) override;
};

class FXUdpTransportImpl final : public FXUdpTransport {
public:
    // Takes the shared socket manager and logs "%s created". Never null.
    static FXUdpTransportImpl* Create(std::int32_t id, int numSocketThreads);
    static void Destroy(FXUdpTransportImpl* transport);
    ~FXUdpTransportImpl() override;

    std::int32_t ChangeUniqueId(std::int32_t id);
    std::int64_t TimeUntilNextProcess() override;
    std::int32_t Process() override;

    std::int32_t InitializeSendDestination(const char* ip, std::uint16_t port);
    std::int32_t InitializeReceiveSockets(UdpTransportData* receiver, std::uint16_t port, const char* ip = nullptr,
                                          const char* multicastIp = nullptr);
    std::int32_t InitializeSourcePorts(std::uint16_t port);
    std::int32_t GetSourcePort(std::uint16_t& port);
    std::int32_t GetReceiveSocketInfo(char ip[64], std::uint16_t& port, char multicastIp[64]);
    std::int32_t GetSendSocketInfo(char ip[64], std::uint16_t& port);
    std::int32_t GetRemoteSocketInfo(char ip[64], std::uint16_t& port);
    std::int32_t SetQualityOfService(bool on, std::int32_t serviceType, std::uint32_t maxBitrate,
                                     std::int32_t overrideDSCP, bool audio);
    std::int32_t GetQualityOfService(bool& on, std::int32_t& serviceType, std::int32_t& overrideDSCP);
    std::int32_t SetToS(std::int32_t dscp, bool useSetSockOpt);
    std::int32_t GetToS(std::int32_t& dscp, bool& useSetSockOpt);
    std::int32_t SetPriorityCodePoint(std::int32_t pcp);
    std::int32_t GetPriorityCodePoint(std::int32_t& pcp);
    std::int32_t EnableIPv6();
    bool IpV6Enabled() const { return ipv6_; }
    std::int32_t SetIPFilter(const char* ip);
    std::int32_t FilterIP(char ip[64]) const;
    std::int32_t SetPortFilter(std::uint16_t port);
    std::int32_t GetPortFilter(std::uint16_t& port) const;
    std::int32_t StartReceiving(std::uint32_t numberOfBuffers);
    std::int32_t StopReceiving();
    bool IsReceiving() const;
    bool HasSendDestination() const;
    bool HasSourceSocket() const;
    bool HasReceiveSocket() const;
    int SendDatagram(const void* data, std::size_t length, bool rtcp, std::uint16_t port = 0, const char* ip = nullptr);
    int SendRTPPacketToAddress(const void* data, std::size_t length, const sockaddr_storage& to);
    int SendRTPPacketToPort(const void* data, std::size_t length, std::uint16_t port);
    std::int32_t SetSendIP(const char* ip);
    std::int32_t SetSendPort(std::uint16_t port);
    ErrorCode LastError() const;
    std::int32_t GetSenderAddress(const sockaddr_storage& address, char* ip, std::uint32_t& ipLength,
                                  std::uint16_t& port);
    void SetNoDataCallback(NoDataCallback callback);
    // Datagrams that passed the sender filters, and those the filters dropped.
    std::uint64_t AcceptedDatagrams() const { return accepted_; }
    std::uint64_t RejectedDatagrams() const { return rejected_; }

    int SendPacket(int channel, const void* data, std::size_t length) override;
    int SendRTCPPacket(int channel, const void* data, std::size_t length) override;

private:
    FXUdpTransportImpl(std::int32_t id, std::shared_ptr<velk_detail::UdpSocketManager> manager);
    static void IncomingRTPCallback(void* object, const std::uint8_t* data, std::size_t length,
                                    const sockaddr_storage* from);
    void IncomingRTPFunction(const std::uint8_t* data, std::size_t length, const sockaddr_storage& from);
    bool FilterIPAddress(const sockaddr_storage& from);
    bool IsIpValid(const char* ip) const;
    void BuildRemoteAddress();
    velk_detail::UdpSocketWrapper* SendSocket() const;
    // The media socket, taken out under the general lock; the caller deletes
    // it after releasing the lock (deleting waits for a delivery under way).
    std::unique_ptr<velk_detail::UdpSocketWrapper> TakeReceiveSocket();

    std::int32_t id_;
    std::unique_ptr<FXUdpSocketFactory> factory_;
    mutable std::recursive_mutex general_;
    mutable std::recursive_mutex filterLock_;
    mutable std::recursive_mutex packetLock_;
    std::shared_ptr<velk_detail::UdpSocketManager> manager_;
    ErrorCode lastError_ = kNoSocketError;
    std::uint16_t destPort_ = 0, localPort_ = 0, srcPort_ = 0, lastSenderPort_ = 0;
    char lastSenderIP_[64] = {};
    char destIP_[64] = {};
    char localIP_[64] = {};
    char localMulticastIP_[64] = {};
    velk_detail::UdpSocketWrapper* mediaSocket_ = nullptr;
    velk_detail::UdpSocketWrapper* sourceSocket_ = nullptr;
    sockaddr_storage remoteAddr_{};
    std::int32_t tos_ = 0;
    bool useSetSockOpt_ = false;
    bool qos_ = false;
    std::int32_t pcp_ = 0;
    bool ipv6_ = false;
    bool receiving_ = false;
    std::int32_t serviceType_ = 0, overrideDSCP_ = 0;
    std::shared_mutex cacheLock_;
    sockaddr_storage cachedAddress_{};
    char cachedIP_[64] = {};
    std::uint16_t cachedPort_ = 0;
    bool cacheValid_ = false;
    sockaddr_storage filterIP_{};
    std::uint16_t filterPort_ = 0;
    NoDataCallback noData_;
    std::int64_t lastProcessTime_ = 0;
    std::uint64_t traffic_ = 0;
    std::atomic<std::uint64_t> accepted_{0}, rejected_{0};
    UdpTransportData* receiver_ = nullptr;
};
