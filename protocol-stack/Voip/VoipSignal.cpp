#include "protocol-stack/Voip/VoipSignal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "protocol-stack/Sockets/HeaderList.h"
#include "protocol-stack/Sockets/NavDiscovery.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/XmlReader.h"
#include "protocol-stack/Voip/VoipPacket.h"

namespace voip {

namespace {

constexpr double kTimeoutSeconds = 30;
// A request without its reply goes out again, the same bytes, this often
// (seconds of the process clock) until the reply comes or its 30 s end: a
// datagram lost on the way, or its reply lost, costs a second, not the call.
constexpr double kResendSeconds = 1;
constexpr std::size_t kMaxReply = 1024;
constexpr std::size_t kMaxAddress = 31;
// "end" leaves from the call's port + 10.
constexpr int kEndPortOffset = 10;
// Pairs of the system's choice tried before a set-up gives up.
constexpr int kPairAttempts = 32;

std::string systemText(int error) {
    return std::strerror(error);
}

// A dotted IPv4 address of at most 31 characters.
bool validAddress(const std::string& address) {
    in_addr a{};
    return address.size() <= kMaxAddress && inet_pton(AF_INET, address.c_str(), &a) == 1;
}

void report(const std::shared_ptr<IVoipCallback>& callback, int code, const std::string& text) {
    if (callback) callback->OnError(code, text.c_str());
}

}  // namespace

// One UDP socket of a request, closed once when its last holder lets go.
// Cancel ends a wait in Receive from another thread.
class Socket {
public:
    Socket() = default;
    ~Socket() {
        if (fd_ >= 0) close(fd_);
        if (wake_ >= 0) close(wake_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Open() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // No address reuse: with it the system may give a request a port
        // another reusable socket holds (the media transport, another
        // process's request), and that socket may take the reply.
        return wake_ >= 0;
    }
    bool Bind(int port) {
        if (port < 0 || port > 65535) {
            errno = EINVAL;
            return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        return true;
    }
    int port() const { return port_; }
    bool SendTo(const std::string& ip, int port, const std::vector<std::uint8_t>& bytes) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        if (port <= 0 || port > 65535 || inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) {
            errno = EDESTADDRREQ;
            return false;
        }
        // The reply's 30 s count from the request: taken before it goes out,
        // so that the time the peer may already answer in is part of them.
        const double now = platform::clock().now();
        deadline_ = now + kTimeoutSeconds;
        nextSend_ = now + kResendSeconds;
        to_ = a;
        request_ = bytes;
        return SendRequest();
    }
    // The next reply (at most 1024 bytes) from `ip`:`port`, the peer the
    // request went to, within 30 s of the process clock from the request's
    // SendTo (every Receive follows one): datagrams from anywhere else, and
    // from that peer those that are no reply (`isReply` false: the voice a
    // relay forwards to the call's port before its reply), are counted and
    // skipped. While it waits, the request goes out again every second
    // (a send that fails then is tried again a second later); the first
    // reply ends the wait, so one that comes twice is read once. False on
    // time-out, error or Cancel.
    using ReplyShape = bool (*)(const std::uint8_t* data, std::size_t length);
    bool Receive(const std::string& ip, int port, ReplyShape isReply, std::vector<std::uint8_t>* out) {
        sockaddr_in expected{};
        if (inet_pton(AF_INET, ip.c_str(), &expected.sin_addr) != 1) {
            errno = EDESTADDRREQ;
            return false;
        }
        expected.sin_port = htons(static_cast<std::uint16_t>(port));
        const double deadline = deadline_;
        for (;;) {
            if (cancelled_) {
                errno = ECANCELED;
                return false;
            }
            if (platform::clock().now() >= nextSend_ && platform::clock().now() < deadline) {
                nextSend_ = platform::clock().now() + kResendSeconds;
                if (resent_++ % 10 == 0) platform::log("voip: no reply yet, the request sent again");
                SendRequest();
            }
            pollfd p[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            int n = poll(p, 2, 20);
            if (n < 0 && errno != EINTR) return false;
            if (cancelled_) {
                errno = ECANCELED;
                return false;
            }
            if (n > 0 && (p[0].revents & POLLIN)) {
                out->assign(kMaxReply, 0);
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                ssize_t got =
                    recvfrom(fd_, out->data(), out->size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (got < 0) return false;
                if (from.sin_family != AF_INET || from.sin_addr.s_addr != expected.sin_addr.s_addr ||
                    from.sin_port != expected.sin_port) {
                    if (skipped_++ % 100 == 0) platform::log("voip: a datagram from elsewhere skipped");
                } else if (!isReply(out->data(), static_cast<std::size_t>(got))) {
                    if (skipped_++ % 100 == 0) platform::log("voip: a datagram that is no reply skipped");
                } else {
                    out->resize(static_cast<std::size_t>(got));
                    return true;
                }
                if (platform::clock().now() >= deadline) {
                    errno = ETIMEDOUT;
                    return false;
                }
                continue;
            }
            if (platform::clock().now() >= deadline) {
                errno = ETIMEDOUT;
                return false;
            }
        }
    }
    void Cancel() {
        cancelled_ = true;
        std::uint64_t one = 1;
        if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
    }

private:
    bool SendRequest() {
        ssize_t sent =
            sendto(fd_, request_.data(), request_.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
        return sent == static_cast<ssize_t>(request_.size());
    }

    int fd_ = -1;
    int wake_ = -1;
    int port_ = 0;
    // The last request sent, where it went, and when it goes again.
    std::vector<std::uint8_t> request_;
    sockaddr_in to_{};
    double nextSend_ = 0;
    std::uint64_t resent_ = 0;
    double deadline_ = 0;  // of the reply to the last request sent
    std::uint64_t skipped_ = 0;
    std::atomic<bool> cancelled_{false};
};

namespace {

// The call's port and the "end" port 10 above it, bound together: a relay
// places a call's "end" by that port, so it must not be another socket's
// while the call lasts. Port 0 takes a pair of the system's choice, another
// one when the port 10 above is taken; a given port is taken with the one
// 10 above or not at all. `offered` (tests) stands for the system's first
// choice. 0, or the failure's code with errno set.
int BindPair(int port, int offered, std::shared_ptr<Socket>* call, std::shared_ptr<Socket>* end) {
    // Refused choices stay bound while the next is tried, so the system
    // offers other ports.
    std::vector<std::shared_ptr<Socket>> refused;
    for (int attempt = 0; attempt < kPairAttempts; ++attempt) {
        auto first = std::make_shared<Socket>();
        if (!first->Open()) return kSocketFailed;
        const bool offeredNow = port == 0 && attempt == 0 && offered > 0;
        if (!first->Bind(offeredNow ? offered : port)) {
            if (offeredNow) continue;
            return kBindFailed;
        }
        auto second = std::make_shared<Socket>();
        if (!second->Open()) return kSocketFailed;
        int endPort = first->port() + kEndPortOffset;
        if (second->Bind(endPort)) {
            *call = std::move(first);
            *end = std::move(second);
            return 0;
        }
        int e = errno;
        if (port != 0) {
            errno = e;
            return kBindFailed;
        }
        refused.push_back(std::move(first));
    }
    errno = EADDRINUSE;
    return kBindFailed;
}

}  // namespace

struct VoipSignal::CallParams {
    std::string appKey, token, userId, targetId;
    int localPort = 0;
    std::shared_ptr<IVoipCallback> callback;
};

struct VoipSignal::ControlParams {
    bool accept = false;
    std::string appKey, sessionId, targetId, remoteIP;
    int remotePort = 0, localPort = 0;
    std::string relayPortText;
    std::shared_ptr<Socket> endSocket;  // "end": the call's port + 10, bound since the set-up
    std::shared_ptr<IVoipCallback> callback;
};

VoipSignal& VoipSignal::shared() {
    // Never destroyed: detached workers may still finish after main returns.
    static VoipSignal* signal = new VoipSignal;
    return *signal;
}

void VoipSignal::SetNavUrl(const std::string& url) {
    platform::MutexLock lock(mutex_);
    navUrl_ = url;
}

int VoipSignal::localPort() const {
    platform::MutexLock lock(mutex_);
    return localPort_;
}

void VoipSignal::WaitIdle() {
    platform::MutexLock lock(mutex_);
    lock.wait(idle_, [this] {
        mutex_.assertHeld();  // the wait tests it under the lock
        return jobs_.empty();
    });
}

bool VoipSignal::WaitIdleFor(double seconds) {
    platform::MutexLock lock(mutex_);
    return lock.waitFor(idle_, std::chrono::duration<double>(seconds), [this] {
        mutex_.assertHeld();  // the wait tests it under the lock
        return jobs_.empty();
    });
}

std::vector<std::string> VoipSignal::Running() const {
    platform::MutexLock lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [id, job] : jobs_) out.push_back(job.what);
    return out;
}

void VoipSignal::CancelAll() {
    platform::MutexLock lock(mutex_);
    for (auto& [id, job] : jobs_) {
        job.cancelled = true;
        if (job.socket) job.socket->Cancel();
    }
}

void VoipSignal::Track(std::uint64_t job, const std::shared_ptr<Socket>& socket, const std::string& what) {
    platform::MutexLock lock(mutex_);
    auto it = jobs_.find(job);
    if (it == jobs_.end()) return;
    it->second.what = what;
    it->second.socket = socket;
    if (it->second.cancelled) socket->Cancel();
}

void VoipSignal::ResetForTesting() {
    platform::MutexLock lock(mutex_);
    voiceServerAddress_.clear();
    voiceServerPort_ = relayPort_ = localPort_ = 0;
    relayAddress_.clear();
    open_.reset();
    endSocket_.reset();
    failNextThread_ = false;
    offeredPort_ = 0;
}

void VoipSignal::OfferPortForTesting(int port) {
    platform::MutexLock lock(mutex_);
    offeredPort_ = port;
}

int VoipSignal::TakeOfferedPort() {
    platform::MutexLock lock(mutex_);
    return std::exchange(offeredPort_, 0);
}

void VoipSignal::FailNextThreadForTesting() {
    platform::MutexLock lock(mutex_);
    failNextThread_ = true;
}

bool VoipSignal::Spawn(const std::string& what, std::function<void(std::uint64_t job)> work,
                       const std::shared_ptr<IVoipCallback>& callback) {
    bool fail = false;
    std::uint64_t job = 0;
    {
        platform::MutexLock lock(mutex_);
        fail = std::exchange(failNextThread_, false);
        if (!fail) {
            job = ++nextJob_;
            jobs_[job].what = what;
        }
    }
    auto finished = [this, job] {
        platform::MutexLock lock(mutex_);
        jobs_.erase(job);
        if (jobs_.empty()) idle_.notify_all();
    };
    if (!fail) {
        try {
            std::thread([job, finished, work = std::move(work)] {
                work(job);
                finished();
            }).detach();
            return true;
        } catch (const std::system_error&) {
            finished();
        }
    }
    platform::log("voip: thread start fail");
    report(callback, kThreadFailed, "thread start fail");
    return false;
}

void VoipSignal::StartCall(const std::string& appKey, const std::string& token, const std::string& userId,
                           const std::string& targetId, int localPort, std::shared_ptr<IVoipCallback> callback) {
    {
        platform::MutexLock lock(mutex_);
        localPort_ = localPort;
        endSocket_.reset();  // a new call: the last one's "end" port goes back
    }
    CallParams p{appKey, token, userId, targetId, localPort, callback};
    Spawn(
        "call " + userId + " to " + targetId + ": looking the voice server up",
        [this, p = std::move(p)](std::uint64_t job) mutable { CallThread(std::move(p), job); }, callback);
}

void VoipSignal::AcceptCall(const std::string& appKey, const std::string& sessionId, const std::string& targetId,
                            const std::string& remoteIP, int remotePort, int localPort, int remoteControlPort,
                            std::shared_ptr<IVoipCallback> callback) {
    {
        platform::MutexLock lock(mutex_);
        localPort_ = localPort;
        endSocket_.reset();
        voiceServerPort_ = remoteControlPort;
        relayPort_ = remotePort;
        relayAddress_ = remoteIP.substr(0, kMaxAddress);
    }
    ControlParams p;
    p.accept = true;
    p.appKey = appKey;
    p.sessionId = sessionId;
    p.targetId = targetId;
    p.remoteIP = remoteIP;
    p.remotePort = remotePort;
    p.localPort = localPort;
    p.callback = callback;
    Spawn(
        "accept " + sessionId + ": starting",
        [this, p = std::move(p)](std::uint64_t job) mutable { ControlThread(std::move(p), job); }, callback);
}

void VoipSignal::EndCall(const std::string& appKey, const std::string& sessionId, const std::string& targetId,
                         std::shared_ptr<IVoipCallback> callback) {
    ControlParams p;
    p.appKey = appKey;
    p.sessionId = sessionId;
    p.targetId = targetId;
    p.callback = callback;
    {
        platform::MutexLock lock(mutex_);
        p.remoteIP = relayAddress_;
        p.remotePort = voiceServerPort_;
        p.localPort = localPort_ > 0 ? localPort_ + kEndPortOffset : 0;
        p.endSocket = std::move(endSocket_);
        p.relayPortText = std::to_string(relayPort_);
        // A request still waiting on the call's port ends its wait and closes
        // its own socket.
        if (open_) {
            open_->Cancel();
            open_.reset();
        }
    }
    Spawn(
        "end " + sessionId + ": starting",
        [this, p = std::move(p)](std::uint64_t job) mutable { ControlThread(std::move(p), job); }, callback);
}

void VoipSignal::ClearOpen(std::uint64_t job, const std::shared_ptr<Socket>& socket) {
    platform::MutexLock lock(mutex_);
    if (open_ == socket) open_.reset();
    if (auto it = jobs_.find(job); it != jobs_.end() && it->second.socket == socket) it->second.socket.reset();
}

bool VoipSignal::Lookup(const std::string& appKey, const std::string& token) {
    std::string url;
    int knownPort = 0;
    {
        platform::MutexLock lock(mutex_);
        url = navUrl_;
        knownPort = voiceServerPort_;
    }
    // Without one set, the messaging service's own navigation endpoint.
    if (url.empty()) url = ReadSettingNavUrl().value_or(kDefaultNavUrl);
    CHeaderList headers;
    headers.AddHeader("appId", appKey);
    NavPostOptions options;
    options.userAgent = "Tokalo.VOIP";
    options.connection = "keep-alive";
    options.maxAnswer = 1020;
    std::string answer, address;
    if (SimpleNavHttpPost(url, "token=" + NavEncodeToken(token), headers, &answer, address, options) != 0) {
        return false;
    }
    NavResponse response;
    response.Parse(answer);
    if (response.status != 200 || !response.xml) return false;
    XmlState xml;
    JabberXmlParse(xml, *response.xml);
    const XmlNode* navi = xml.root.FindChild("navi");
    const XmlNode* server = navi ? navi->FindChild("voipServer") : nullptr;
    if (!server || !server->text || server->text->empty()) return false;
    const std::string& text = *server->text;
    std::string host = text;
    int port = knownPort;
    if (auto colon = text.find(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        auto parsed = ParsePort(std::string_view(text).substr(colon + 1));
        if (!parsed) return false;
        port = *parsed;
    }
    if (!validAddress(host) || port <= 0) return false;
    platform::MutexLock lock(mutex_);
    voiceServerAddress_ = host;
    voiceServerPort_ = port;
    return true;
}

void VoipSignal::CallThread(CallParams p, std::uint64_t job) {
    std::string server;
    int serverPort = 0;
    {
        platform::MutexLock lock(mutex_);
        server = voiceServerAddress_;
        serverPort = voiceServerPort_;
    }
    if (server.empty()) {
        if (!Lookup(p.appKey, p.token)) {
            platform::log("voip: GetNav fail");
            report(p.callback, kLookupFailed, "GetNav fail");
            return;
        }
        platform::MutexLock lock(mutex_);
        server = voiceServerAddress_;
        serverPort = voiceServerPort_;
    }
    platform::log("voip: create socket");
    std::shared_ptr<Socket> socket, endSocket;
    if (int code = BindPair(p.localPort, TakeOfferedPort(), &socket, &endSocket); code != 0) {
        int e = errno;
        report(p.callback, code, systemText(e));
        return;
    }
    {
        platform::MutexLock lock(mutex_);
        localPort_ = socket->port();
        open_ = socket;
        endSocket_ = endSocket;
    }
    // Any failure from here on: the socket is no longer the call's, no "end"
    // follows (the screen has no session), and the voice server found may be
    // stale, so the next set-up looks it up again.
    auto fail = [&](int code, const std::string& text, bool forgetServer) {
        ClearOpen(job, socket);
        {
            platform::MutexLock lock(mutex_);
            if (endSocket_ == endSocket) endSocket_.reset();
            if (forgetServer) voiceServerAddress_.clear();
        }
        endSocket.reset();
        socket.reset();
        report(p.callback, code, text);
    };
    PacketWriter call;
    call.AddString("call");
    call.AddString(p.appKey);
    call.AddString(p.userId);
    call.AddString(p.targetId);
    if (!socket->SendTo(server, serverPort, call.bytes())) return fail(kSendFailed, systemText(errno), true);
    std::string waiting = "call " + p.userId + " to " + p.targetId + ": waiting for ";
    Track(job, socket, waiting + "the voice server's reply from " + server + ":" + std::to_string(serverPort));
    std::vector<std::uint8_t> reply;
    if (!socket->Receive(server, serverPort, IsCallReply, &reply)) return fail(kReceiveFailed, systemText(errno), true);
    PacketReader callReply(reply.data(), reply.size());
    auto status = callReply.Status();
    if (!status) return fail(kReceiveFailed, "reply too short", true);
    platform::log("voip: status code is: " + std::to_string(*status));
    if (*status != 200) return fail(static_cast<int>(*status), "fail", false);
    auto session = callReply.NextString();
    auto relay = callReply.NextString();
    auto relayPortText = callReply.NextString();
    // 0 stands for a missing or unusable port (ParsePort takes 1 to 65535 only).
    int relayPort = 0;
    if (relayPortText) {
        if (auto parsed = ParsePort(*relayPortText)) relayPort = *parsed;
    }
    if (!session || !relay || !validAddress(*relay) || relayPort == 0) {
        return fail(kReceiveFailed, "reply incomplete", false);
    }
    {
        platform::MutexLock lock(mutex_);
        relayAddress_ = *relay;
        relayPort_ = relayPort;
    }
    PacketWriter registration;
    registration.AddString(p.appKey);
    registration.AddString(p.userId);
    registration.AddString(*session);
    if (!socket->SendTo(*relay, relayPort, registration.bytes())) {
        return fail(kSendFailed, systemText(errno), false);
    }
    Track(job, socket, waiting + "the relay's reply from " + *relay + ":" + std::to_string(relayPort));
    if (!socket->Receive(*relay, relayPort, IsStatusReply, &reply))
        return fail(kReceiveFailed, systemText(errno), false);
    PacketReader relayReply(reply.data(), reply.size());
    status = relayReply.Status();
    if (!status) return fail(kReceiveFailed, "reply too short", false);
    if (*status != 200) {
        platform::log("voip connect status code error: " + std::to_string(*status));
        return fail(static_cast<int>(*status), "status code wrong", false);
    }
    // The port is the media transport's from now on.
    ClearOpen(job, socket);
    socket.reset();
    std::string text = *session + "|" + *relay + "|" + *relayPortText + "|" + std::to_string(serverPort);
    if (p.callback) p.callback->OnData(text.data(), text.size());
}

void VoipSignal::ControlThread(ControlParams p, std::uint64_t job) {
    std::shared_ptr<Socket> socket;
    if (p.accept) {
        std::shared_ptr<Socket> endSocket;
        if (int code = BindPair(p.localPort, TakeOfferedPort(), &socket, &endSocket); code != 0) {
            int e = errno;
            report(p.callback, code, systemText(e));
            return;
        }
        // The "end" port stays the call's whatever the accept's answer: the
        // screen ends the call with its session in any case.
        platform::MutexLock lock(mutex_);
        localPort_ = socket->port();
        open_ = socket;
        endSocket_ = std::move(endSocket);
    } else if (p.endSocket) {
        socket = std::move(p.endSocket);
    } else {
        // No call port bound by this process (its set-up or accept failed
        // to bind): "end" goes from the port + 10 when free, else from any.
        socket = std::make_shared<Socket>();
        if (!socket->Open()) {
            int e = errno;
            report(p.callback, kSocketFailed, systemText(e));
            return;
        }
        if (!socket->Bind(p.localPort) && !socket->Bind(0)) {
            int e = errno;
            report(p.callback, kBindFailed, systemText(e));
            return;
        }
    }
    platform::log("voip: bind to local port: " + std::to_string(socket->port()));
    auto finish = [&](int code, const std::string& text) {
        ClearOpen(job, socket);
        socket.reset();
        report(p.callback, code, text);
    };
    PacketWriter request;
    if (p.accept) {
        request.AddString(p.appKey);
        request.AddString(p.targetId);
        request.AddString(p.sessionId);
    } else {
        request.AddString("end");
        request.AddString(p.sessionId);
        request.AddString(p.relayPortText);
    }
    if (!socket->SendTo(p.remoteIP, p.remotePort, request.bytes())) return finish(kSendFailed, systemText(errno));
    Track(job, socket,
          std::string(p.accept ? "accept " : "end ") + p.sessionId + ": waiting for the reply from " + p.remoteIP +
              ":" + std::to_string(p.remotePort));
    std::vector<std::uint8_t> reply;
    if (!socket->Receive(p.remoteIP, p.remotePort, IsStatusReply, &reply))
        return finish(kReceiveFailed, systemText(errno));
    auto status = PacketReader(reply.data(), reply.size()).Status();
    if (!status) return finish(kReceiveFailed, "reply too short");
    platform::log("voip: status code is: " + std::to_string(*status));
    finish(static_cast<int>(*status), "status code");
}

}  // namespace voip
