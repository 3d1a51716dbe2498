// CTkSocket: the TCP socket that carries one TMTP connection. It sends
// CONNECT when the connection stands, frames and dispatches received
// packets, sends PUBLISH and QUERY for the messaging core and keeps each on
// the acknowledgement waiting list until its PUBACK/QUERYACK or a time-out
// (a qos-0 publish, which nothing acknowledges, is done once written),
// answers the server, pings, and reacts to environment events.
//
// Thread contract: event handlers, dispatch and the periodic checks run on
// the channel's thread. SendTmtpPublish, SendTmtpQuery and
// NotifyEnvironmentChange may be called from other threads. Lock order: the
// read lock, then the send lock, then the waiting-list lock; no callback is
// ever called with the waiting-list lock held. A record on the waiting list
// is reported exactly once: whoever takes it off the list reports it.
//
// Waits: a packet's wait for its acknowledgement counts from the later of
// its send and the last byte received. Acknowledgements come in order on the
// one stream, behind whatever frame the server is writing (a pull's large
// answer on a slow link): while that frame's bytes arrive, no wait behind it
// runs out; 11 s without a byte end it as before. A PUBACK that comes after
// its wait ended goes to the late answer its callback left
// (ICallback::LateAcknowledgement), so a message the server took ends sent.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/TcpSocket.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/TmtpPacket.h"

class CTmtpSendWaitting : public ICallback {
public:
    CTmtpSendWaitting(double sendTime, ICallback* callback) : sendTime(sendTime), callback(callback) {}
    int Callme(const char* data, uint32_t length) override;
    void Error(int code, const char* text) override;

    double sendTime;
    ICallback* callback;
    std::string digest;
    std::vector<ICallback*> combined;
    bool receiving = false;
    bool written = false;
};

// Passes on only the first Error per socket to the channel's connect
// callback, and nothing once the channel is being destroyed.
class CConnectCallbackProxy : public ICallback {
public:
    explicit CConnectCallbackProxy(TmtpChannel& channel) : channel_(channel) {}
    int Callme(const char* data, uint32_t length) override;
    void Error(int code, const char* text) override;

private:
    TmtpChannel& channel_;
    std::atomic<int> errors_{0};
};

class CTkSocket : public TcpSocket {
public:
    CTkSocket(SocketHandler& handler, TmtpChannel& channel);
    ~CTkSocket() override;

    void SendTmtpConnect(const std::string& clientId, const std::string& userName, const std::string& password);
    void SendTmtpPublish(const std::string& topic, const std::string& targetId, int qos, int reserved,
                         const void* payload, std::size_t length, ICallback* callback);
    void SendTmtpQuery(const std::string& topic, const std::string& targetId, int qos, int reserved,
                       const void* payload, std::size_t length, ICallback* callback);
    void SendTmtpPublishAck(uint16_t messageId);
    void SendTmtpQueryConfirm(uint16_t messageId);
    void SendTmtpDisconnect(int reason);
    void SendTmtpPing();
    void CheckPingResp();
    void CheckTmtpConnectState();
    void ScanWaittingList() EXCLUDES(waitMutex_);
    void NotifyEnvironmentChange(int code, const char* data, ICallback* callback);

    void OnDelete() override EXCLUDES(waitMutex_);
    void OnConnect() override EXCLUDES(waitMutex_);
    void OnConnectFailed() override;
    void OnDisconnect() override;
    void OnSendComplete(uint16_t messageId) override EXCLUDES(waitMutex_);
    void OnTimeout() override;
    void OnRawData(const char* data, std::size_t length) override EXCLUDES(readMutex_);
    void ProcessTmtpPackage(std::unique_ptr<TmtpInPacket> packet) EXCLUDES(waitMutex_);

    // Drops every waiting record without reporting (the channel is being
    // destroyed: its packets get no answer).
    void DiscardWaittingList() EXCLUDES(waitMutex_);
    std::size_t WaittingCount() EXCLUDES(waitMutex_);
    // Late answers kept for publishes whose wait ended (see above).
    std::size_t LateCount() EXCLUDES(waitMutex_);
    // Clock time of the last bytes received (0: none yet).
    double LastReceiveTime() const { return lastReceiveTime_.load(); }
    int State() const { return state_.load(); }
    bool IsReadyForPackets() const { return ready_.load(); }
    void SetReconnectMarker(int m) { reconnectMarker_ = m; }
    int ReconnectMarker() const { return reconnectMarker_; }

    static std::string GetTmtpQueryMd5(const std::string& topic, const std::string& targetId, const void* payload,
                                       std::size_t length);

private:
    using Record = std::unique_ptr<CTmtpSendWaitting>;
    // Registers a record and gives its message id; for a query whose digest
    // is already waiting, attaches the callback instead and gives nothing.
    std::optional<uint16_t> Enlist(ICallback* callback, const std::string& digest) EXCLUDES(waitMutex_);
    // A message id for a packet that waits on no list (a qos-0 publish).
    uint16_t NextMessageId() EXCLUDES(waitMutex_);
    void SendPackage(CTmtpPackage& packet, uint16_t messageId);
    Record FindAndEraseWaittingPackage(uint16_t messageId) EXCLUDES(waitMutex_);
    std::unique_ptr<ICallback> TakeLateAnswer(uint16_t messageId) EXCLUDES(waitMutex_);
    void EraseWaittingList() EXCLUDES(waitMutex_);
    void MarkWaittingReceiving(uint16_t messageId) EXCLUDES(waitMutex_);
    bool Refuse(const char* what, std::size_t length, ICallback* callback);
    void Kill();

    TmtpChannel& channel_;
    std::atomic<double> lastSendTime_{0};
    std::atomic<double> pingSentTime_{0};
    std::atomic<double> lastReceiveTime_{0};
    std::atomic<bool> pingAnswered_{true};
    std::atomic<int> state_{0};
    platform::Mutex waitMutex_;
    std::map<uint16_t, Record> waiting_ GUARDED_BY(waitMutex_);
    uint16_t counter_ GUARDED_BY(waitMutex_) = 0;
    // Message id -> who hears its PUBACK should it come after the wait ended.
    std::map<uint16_t, std::unique_ptr<ICallback>> late_ GUARDED_BY(waitMutex_);
    CConnectCallbackProxy proxy_;
    ICallback* connectCallback_;
    int reconnectMarker_ = 0;
    std::atomic<bool> ready_{false};
    std::atomic<bool> disconnectSent_{false};
    platform::Mutex readMutex_;
    std::unique_ptr<TmtpInPacket> partial_ GUARDED_BY(readMutex_);
};
