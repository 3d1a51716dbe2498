// A voice relay on 127.0.0.1 for the media tests: one UDP socket that
// forwards every datagram from one side of a call to the other, as the
// call's relay does. It can drop a share of the voice packets and delay
// others behind the next packet (network loss and jitter), answers the
// multi-party registration (0x00 + key → 0x01 + key), can ask for the
// credential (0x03) and records what passed. As the call's relay it answers
// the signalling requests (4 zero bytes and length-prefixed strings): the
// caller's registration (appKey, userId, session) and the callee's accept
// (appKey, caller's id, session), pairing the two ends of a session; it can
// refuse them with a status, stay silent, or drop every media datagram.
// Like a relay behind address translation, it answers and forwards to each
// party at the address its datagrams come from (127.0.0.1 or another
// address of the machine); its replies can be held while the voice of a
// paired call is forwarded ahead of them.
//
// VoiceServerPeer is the voice server: it answers "call" with a session id,
// the relay's address and port, and "end" with a status; it can refuse
// either with a status or stay silent.
//
// Both answer a request that comes again (the same bytes from the same
// port, as a client sends it when the reply is late) as they answered it
// the first time, and either can lose the first few datagrams of a kind of
// request, or of its replies (LoseFirst), as a lossy network would.
//
// Loss and jitter follow a seeded generator, so a run is repeatable.
//
// Thread contract: every method from any thread; datagrams are handled on
// the relay's own thread.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The kinds of signalling datagram a peer can lose: the voice server's
// "call" and "end", the relay's registration (the first end of a session)
// and accept (the second), each as the request or as its reply.
enum class SignalKind { kCall, kEnd, kRegistration, kAccept };
enum class LostPart { kRequest, kReply };

class MediaRelayPeer {
public:
    // On a free port of `address` (127.0.0.1; "0.0.0.0" for every address).
    explicit MediaRelayPeer(const char* address = "127.0.0.1");
    ~MediaRelayPeer();
    MediaRelayPeer(const MediaRelayPeer&) = delete;
    MediaRelayPeer& operator=(const MediaRelayPeer&) = delete;

    std::uint16_t port() const { return port_; }
    // The two local ports whose datagrams are forwarded to each other.
    void Pair(std::uint16_t a, std::uint16_t b);
    // Drops `loss` of the RTP datagrams (media byte 0x01) and holds back
    // `jitter` of them behind the next datagram of the same direction.
    void SetImpairment(double loss, double jitter, unsigned seed = 1);
    // Sends a datagram to a party's port (a credential request, say), at
    // the address its datagrams came from (127.0.0.1 before any did).
    void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& datagram);

    struct Direction {
        int received = 0;      // datagrams from this side
        int rtpReceived = 0;   // of them RTP (voice), paired or not
        int rtpDelivered = 0;  // RTP datagrams forwarded to the other side
        int rtcpDelivered = 0;
        int dropped = 0;
        int delayed = 0;
        std::string address;  // where this side's datagrams came from (the last one's)
    };
    Direction direction(std::uint16_t fromPort) const;
    // Every datagram that arrived from `fromPort`, in order.
    std::vector<std::vector<std::uint8_t>> datagramsFrom(std::uint16_t fromPort) const;
    int registrations() const;

    // Signalling: the status of registration and accept replies (200), no
    // reply at all, and media dropped instead of forwarded.
    void SetSignalStatus(std::uint32_t status);
    void SetSilent(bool silent);
    void SetDropMedia(bool drop);
    // Loses the next `count` registrations or accepts (kRegistration,
    // kAccept), or the replies to them: lost requests are still recorded.
    void LoseFirst(SignalKind kind, int count, LostPart part = LostPart::kRequest);
    // While held, signalling replies wait; letting go sends them in order
    // (a test looks at the state before the relay's answer). A call paired
    // by a held accept is forwarded at once, so its voice overtakes the reply.
    void HoldReplies(bool hold);
    // The relay dies: its socket closes and nothing more is answered or
    // forwarded.
    void Stop();
    struct Request {
        std::uint16_t fromPort;
        std::vector<std::string> strings;
        std::vector<std::uint8_t> bytes;  // the datagram as it came
    };
    std::vector<Request> signalRequests() const;

private:
    void Run();
    void Forward(const sockaddr_in& from, const std::vector<std::uint8_t>& datagram);
    void Send(std::uint16_t port, const std::vector<std::uint8_t>& datagram);

    int fd_ = -1;
    int wake_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::uint16_t, std::uint16_t> pairs_;
    std::map<std::uint16_t, in_addr> addresses_;  // each party's address, by its port
    std::map<std::uint16_t, Direction> directions_;
    std::map<std::uint16_t, std::vector<std::vector<std::uint8_t>>> log_;
    std::map<std::uint16_t, std::optional<std::vector<std::uint8_t>>> held_;
    double loss_ = 0, jitter_ = 0;
    std::mt19937 random_{1};
    int registrations_ = 0;
    std::uint32_t signalStatus_ = 200;
    bool silent_ = false, dropMedia_ = false, hold_ = false;
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> heldReplies_;
    std::once_flag stopped_;
    std::map<std::string, std::uint16_t> callers_;  // session id -> caller's port
    std::map<std::pair<SignalKind, LostPart>, int> losses_;
    std::vector<Request> signalRequests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Signalling datagrams: 4 zero bytes and 16-bit big-endian length-prefixed
// strings; replies a 32-bit big-endian status and strings.
std::vector<std::uint8_t> SignalDatagram(std::uint32_t head, const std::vector<std::string>& strings);
// The strings of a request (after its 4 zero bytes), or nothing.
std::optional<std::vector<std::string>> SignalStrings(const std::vector<std::uint8_t>& datagram);

class VoiceServerPeer {
public:
    explicit VoiceServerPeer(std::uint16_t relayPort);
    ~VoiceServerPeer();
    VoiceServerPeer(const VoiceServerPeer&) = delete;
    VoiceServerPeer& operator=(const VoiceServerPeer&) = delete;

    std::uint16_t port() const { return port_; }
    // The status of the "call" replies (200) and of the "end" replies (200).
    void SetCallStatus(std::uint32_t status);
    void SetEndStatus(std::uint32_t status);
    // Replies "call" with `session`, `relayAddress` and `relayPort` as given
    // (a lying reply); clears with an empty session.
    void SetCallReply(std::vector<std::string> strings);
    void SetSilent(bool silent);
    // Loses the next `count` "call" or "end" requests (kCall, kEnd), or
    // their replies: lost requests are still recorded.
    void LoseFirst(SignalKind kind, int count, LostPart part = LostPart::kRequest);
    std::vector<MediaRelayPeer::Request> requests() const;

private:
    void Run();

    int fd_ = -1, wake_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t relayPort_;
    mutable std::mutex mutex_;
    std::uint32_t callStatus_ = 200, endStatus_ = 200;
    std::vector<std::string> callReply_;
    bool silent_ = false;
    int sessions_ = 0;
    std::vector<MediaRelayPeer::Request> requests_;
    // Each request's reply by its sender's port and bytes, and when it was
    // last asked for: a repeat within a few seconds gets it again (later,
    // the same bytes from that port are a new call of a client that keeps
    // its port). Changing the answers forgets them.
    struct Answer {
        std::vector<std::uint8_t> reply;
        std::chrono::steady_clock::time_point at;
    };
    std::map<std::pair<std::uint16_t, std::vector<std::uint8_t>>, Answer> answered_;
    std::map<std::pair<SignalKind, LostPart>, int> losses_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testsupport
