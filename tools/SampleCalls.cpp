/*
 * Answers the sample teachers' voice calls. start() brings up a relay peer and a voice server
 * peer, names the voice server in the messaging service's navigation answer and routes every call
 * message to answer(). A call message first drops any earlier call between the same teacher and
 * caller. accept() then reads the caller's session, address and port, registers the teacher with
 * the relay as callee and starts a media session that sends a tone. The call is stored under
 * (teacher, caller) and the accept message is sent; a finish message removes that pair's call.
 * calls_ is guarded by mutex_, and sessions are always destroyed outside it.
 */
#include "tools/SampleCalls.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "messaging/lib/TKVoipMessages.h"
#include "platform/Json.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/engine/AudioDevice.h"
#include "velk4ios/engine/VoiceEngine.h"

namespace {

// The one channel number used for both the local and the remote audio channel of every answered
// call.
constexpr int kChannel = 1;
constexpr int kSilkCodec = 22;
// Each registration attempt waits this long for the relay's reply, so five attempts give up after
// about five seconds.
constexpr int kReplyWaitMs = 1000;
constexpr int kRegisterAttempts = 5;

// Registers `callerId`'s callee for `session` with the relay from a socket
// on a free port, the request sent again each second without a reply (a
// lossy relay); that port once the relay said 200, else 0.
std::uint16_t registerWithRelay(const std::string& relayIp, int relayPort, const std::string& callerId,
                                const std::string& session) {
    // The socket is closed on every path, so the caller gets only the port number, which the media
    // session then binds itself so that the relay sees the port it registered.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Loopback with port 0 lets the system pick a free port, which getsockname() then reads back
    // into `local`.
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in relay{};
    relay.sin_family = AF_INET;
    relay.sin_port = htons(static_cast<std::uint16_t>(relayPort));
    std::uint16_t port = 0;
    socklen_t length = sizeof local;
    if (inet_pton(AF_INET, relayIp.c_str(), &relay.sin_addr) == 1 &&
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        // The request carries the caller id and the session, and the same bytes are resent on each
        // attempt.
        auto request = testsupport::SignalDatagram(0, {"sample", callerId, session});
        std::uint8_t reply[64];
        pollfd p{fd, POLLIN, 0};
        // The loop ends as soon as a port is set, so a relay that answers on the first try is
        // asked only once.
        for (int attempt = 0; attempt < kRegisterAttempts && port == 0; ++attempt) {
            // A reply counts only if it has at least four bytes and they are 0, 0, 0, 200. A
            // timeout, a short reply or any other reply leaves port at 0, and the request goes out
            // again.
            if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&relay), sizeof relay) ==
                    static_cast<ssize_t>(request.size()) &&
                poll(&p, 1, kReplyWaitMs) == 1 && recv(fd, reply, sizeof reply, 0) >= 4 && reply[0] == 0 &&
                reply[1] == 0 && reply[2] == 0 && reply[3] == 200)
                port = ntohs(local.sin_port);
        }
    }
    close(fd);
    return port;
}

}  // namespace

// One answered call: destroying it destroys its media session, which ends the voice path; port is
// the local port registered with the relay.
struct SampleCalls::Call {
    std::unique_ptr<MediaSession> session;
    std::uint16_t port = 0;
};

SampleCalls::SampleCalls() = default;

SampleCalls::~SampleCalls() {
    stop();
}

bool SampleCalls::start(SampleMessaging& messaging) {
    relay_ = std::make_unique<testsupport::MediaRelayPeer>();
    // The voice server is built with the relay's port, so the sessions it hands out name that
    // relay.
    server_ = std::make_unique<testsupport::VoiceServerPeer>(relay_->port());
    // A port of 0 means that peer could not bind; stop() then releases whichever peer did start.
    if (relay_->port() == 0 || server_->port() == 0) {
        stop();
        return false;
    }
    // A lossy relay for a walk over it: ZORVO_RELAY_LOSS, the share of voice
    // datagrams it loses (0.05: 5 %); ZORVO_RELAY_LOSE_FIRST, how many of
    // the first callers' registrations it loses.
    if (const char* loss = std::getenv("ZORVO_RELAY_LOSS")) relay_->SetImpairment(std::atof(loss), 0);
    // The relay is told to drop this many of the first registration signals, which
    // registerWithRelay's resends must then get past.
    if (const char* lose = std::getenv("ZORVO_RELAY_LOSE_FIRST"))
        relay_->LoseFirst(testsupport::SignalKind::kRegistration, std::atoi(lose));
    messaging.setVoipServer("127.0.0.1:" + std::to_string(server_->port()));
    // The answerer keeps `this` and a reference to `messaging`, so both must outlive the service's
    // use of it.
    messaging.setCallAnswerer(
        [this, &messaging](const std::string& caller, const std::string& teacher, const std::string& objectName,
                           const std::string& body) { answer(messaging, caller, teacher, objectName, body); });
    return true;
}

void SampleCalls::stop() {
    {
        // Calls are cleared first, under the lock, so their media sessions end before the relay
        // and voice server they talk through are destroyed.
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    server_.reset();
    relay_.reset();
}

int SampleCalls::callsRunning() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(calls_.size());
}

std::uint16_t SampleCalls::callPort(const std::string& teacher, const std::string& caller) const {
    std::lock_guard lock(mutex_);
    auto it = calls_.find({teacher, caller});
    // A pair with no stored call gives 0, the same value registerWithRelay returns on failure.
    return it == calls_.end() ? 0 : it->second->port;
}

void SampleCalls::answer(SampleMessaging& messaging, const std::string& caller, const std::string& teacher,
                         const std::string& objectName, const std::string& body) {
    std::unique_ptr<Call> ended;
    if (objectName == "TK:VoipFinishMsg") {
        // The call is moved out under the lock and erased. Because `ended` is declared before the
        // lock, it is destroyed after the lock is released.
        std::lock_guard lock(mutex_);
        auto it = calls_.find({teacher, caller});
        if (it != calls_.end()) {
            ended = std::move(it->second);
            calls_.erase(it);
        }
        return;  // the voice path stops outside the lock
    }
    if (objectName != "TK:VoipCallMsg") return;
    {
        std::lock_guard lock(mutex_);
        // operator[] inserts an empty entry when the pair is new, so the erase that follows is
        // needed to leave no null Call behind.
        ended = std::move(calls_[{teacher, caller}]);  // a new call from the same caller replaces the old
        calls_.erase({teacher, caller});
    }
    // The old session is stopped outside the lock, before the new one registers with the relay.
    ended.reset();
    // accept() runs without the lock because registration can block for up to five seconds. A
    // refused call leaves the pair with no entry and sends no accept message.
    auto call = accept(caller, body);
    if (!call) return;
    {
        std::lock_guard lock(mutex_);
        calls_[{teacher, caller}] = std::move(call);
    }
    // The accept message goes out only after the call is stored, so callsRunning() and callPort()
    // already see it.
    messaging.deliverCallMessage(teacher, caller, "TK:VoipAcceptMsg",
                                 platform::toJsonText(platform::Json{{"toId", caller}}));
}

std::unique_ptr<SampleCalls::Call> SampleCalls::accept(const std::string& caller, const std::string& body) {
    auto properties = platform::parseJson(body);
    // A body that does not parse, or is not a JSON object, is ignored without a reply.
    if (!properties || !properties->is_object()) return nullptr;
    auto message = TKVoipCallMessage::messageWithProperties(*properties);
    std::string session = message->sessionId.value_or("");
    std::string ip = message->ip.value_or("");
    // A missing session or address, or a port outside 1 to 65535, is refused before any socket is
    // opened.
    if (session.empty() || ip.empty() || message->port <= 0 || message->port > 65535) return nullptr;
    auto call = std::make_unique<Call>();
    call->port = registerWithRelay(ip, message->port, caller, session);
    if (call->port == 0) {
        std::fprintf(stderr, "sample calls: the relay refused the answer to %s\n", caller.c_str());
        return nullptr;
    }
    // The caller's voice path as the application starts it, but with the
    // tone for a microphone and without the suppressors a steady tone
    // would be silenced by.
    call->session = std::make_unique<MediaSession>();
    MediaSession& s = *call->session;
    // Each failure from here on returns null, which destroys the partly built Call and its
    // session.
    if (s.Init(nullptr, 0) != 0) return nullptr;
    // The audio device plays a tone of kToneHz at kToneAmplitude as the microphone; an empty file
    // name is passed for the other side.
    s.voiceEngine()->SetAudioDevice(WavFileAudioDevice::WithTone(kToneHz, kToneAmplitude, ""));
    // The steps run in order and stop at the first failure. Audio is sent from the port registered
    // with the relay to the caller's address, noise suppression is off in both directions and
    // voice activity detection is off, so the steady tone is not cut.
    bool ok = s.CreateLocalAudioChannel(kChannel, 0, 1) == 0 && s.SetSendCodec(kSilkCodec) == 0 &&
              s.StartTransport(0, "127.0.0.1", call->port, ip.c_str(), static_cast<std::uint16_t>(message->port),
                               nullptr, nullptr) == 0 &&
              s.CreateRemoteAudioChannel(kChannel, 0, 1) >= 0 && s.SetNsMode(0, 0) == 0 && s.SetRxNsMode(0, 0) == 0 &&
              s.SetVadStatus(0, 0, 0) == 0 && s.StartRecvRemoteAudio(kChannel) == 0 &&
              s.StartSendLocalAudio(kChannel) == 0;
    if (!ok) {
        std::fprintf(stderr, "sample calls: the voice path to %s did not start\n", caller.c_str());
        return nullptr;
    }
    return call;
}
