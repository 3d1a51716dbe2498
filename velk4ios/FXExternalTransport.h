// The media transport between the engines and the network. It keeps the
// session map (which engine channel carries which media stream, by session
// id), frames every outgoing RTP and RTCP packet (MediaFrame.h) and sends it
// through the UDP transport (FXUdpTransportImpl) or the send callback, and
// hands every received packet to the engine channel its header names.
//
// Modes: 0 UDP with the two-person frame, 1 the same behind the 24-byte
// relay header, 2 framed datagrams to the send callback, 3 raw packets to the
// send callback with a kind and an RTCP flag. A multi-party transport (mode
// 0) uses the multi-party header, registers with the relay with its
// credential key and answers the relay's credential requests.
//
// FXSendTransport is the Transport an engine channel sends through (one for
// audio, one for video).
//
// Thread contract: control calls (start, stop, register) from the session's
// thread; SendPacket and SendRTCPPacket from the engines' threads;
// IncomingRTPPacket from the socket thread. The session map has its own
// lock, never held while a packet is delivered to an engine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "velk4ios/FXUdpTransportImpl.h"
#include "velk4ios/engine/Transport.h"

class ViENetwork;
class VoENetwork;
class ViERTP_RTCP;
class VoERTP_RTCP;
class FXExternalTransport;

// (kind: 1 audio or 0 video, RTCP flag, data, length) → the callback's result.
using TransportSendCallback = std::function<int(int, int, const void*, int)>;

class FXSendTransport final : public Transport {
public:
    FXSendTransport(FXExternalTransport* owner, int kind, int mode, TransportSendCallback callback, bool multi);
    int SendPacket(int channel, const void* data, std::size_t length) override;
    int SendRTCPPacket(int channel, const void* data, std::size_t length) override;

private:
    int Send(int channel, const void* data, std::size_t length, bool rtcp);

    FXExternalTransport* owner_;
    int kind_;  // 0 audio, 1 video
    int mode_;
    TransportSendCallback callback_;
    bool multi_;
};

class FXExternalTransport final : public UdpTransportData {
public:
    enum MediaType { kAudio = 1, kVideo = 2 };

    FXExternalTransport(ViENetwork* vieNetwork, VoENetwork* voeNetwork, ViERTP_RTCP* vieRtpRtcp,
                        VoERTP_RTCP* voeRtpRtcp, TransportSendCallback callback, int mode, bool multi);
    ~FXExternalTransport() override;
    FXExternalTransport(const FXExternalTransport&) = delete;
    FXExternalTransport& operator=(const FXExternalTransport&) = delete;

    // Binds the local port and sends to the remote address and port; only
    // datagrams from that address and port are taken (the sender filters).
    int StartTransport(int mode, const char* localIP, std::uint16_t localPort, const char* remoteIP,
                       std::uint16_t remotePort, NoDataCallback noData, const std::uint8_t* credKey);
    int StartSend();
    int StopSend();
    int StartRecv();
    int StopRecv();
    int RegisterLocalChannel(int type, int channel, int sessionId);
    int UnRegisterLocalChannel(int type, int channel, int sessionId);
    int RegisterRemoteChannel(int type, int channel, int sessionId);
    int UnRegisterRemoteChannel(int type, int channel, int sessionId);
    Transport* GetSendTransport(int audio);
    int TransportOverhead() const { return multi_ ? 7 : 27; }

    void IncomingRTPPacket(const std::uint8_t* data, std::size_t length, const char* fromIP,
                           std::uint16_t fromPort) override;
    void IncomingRTCPPacket(const std::uint8_t* data, std::size_t length, const char* fromIP,
                            std::uint16_t fromPort) override;
    void OnIncomingRTPPacket(const std::uint8_t* data, std::size_t length);
    void OnIncomingOriginalPacket(int sessionId, int audio, int rtcp, const std::uint8_t* data, std::size_t length);

    bool sendEnabled() const { return sendEnabled_; }
    bool recvEnabled() const { return recvEnabled_; }
    bool registered() const { return registered_; }
    int mode() const { return mode_; }
    // The local port the started transport is bound to (the one the system
    // chose when started with port 0); 0 before a successful start.
    std::uint16_t localPort() const { return udp_ ? localPort_ : 0; }
    // The UDP transport once started (tests read its state).
    FXUdpTransportImpl* udpTransport() const { return udp_; }

private:
    friend class FXSendTransport;
    struct Entry {
        int type, channel, localId, remoteId;
    };

    int BuildAndSend(int kind, int channel, const std::uint8_t* data, std::size_t length, bool rtcp);
    int BuildAndSendMulti(int kind, int channel, const std::uint8_t* data, std::size_t length, bool rtcp);
    int SendWire(const std::uint8_t* media, std::size_t mediaLength);
    int LookupLocal(int type, int channel);
    int LookupRemote(int type, int channel);
    int ChannelByRemote(int type, int sessionId);
    int ChannelByLocal(int type, int sessionId);
    void Deliver(bool video, bool rtcp, int channel, const std::uint8_t* data, std::size_t length);
    void OnIncomingRTPPacketMulti(const std::uint8_t* data, std::size_t length);
    bool RegisterThreadProcess();
    void DropUdp();

    ViENetwork* vieNetwork_;
    VoENetwork* voeNetwork_;
    std::recursive_mutex mapLock_;
    std::map<std::int32_t, Entry> map_;
    std::atomic<bool> sendEnabled_{false};
    std::atomic<bool> recvEnabled_{false};
    char localIP_[64] = {};
    std::uint16_t localPort_ = 0;
    char remoteIP_[64] = {};
    std::uint16_t remotePort_ = 0;
    int mode_;
    FXUdpTransportImpl* udp_ = nullptr;
    std::uint8_t transactionId_[12] = {};
    std::unique_ptr<FXSendTransport> audioSend_;
    std::unique_ptr<FXSendTransport> videoSend_;
    std::atomic<bool> registered_{false};
    bool multi_;
    std::mutex eventMutex_;
    std::condition_variable event_;
    bool eventSignalled_ = false;
    std::uint8_t credKey_[5] = {};
    ProcessThread processThread_;
    std::thread registerThread_;
    TransportSendCallback callback_;
};
