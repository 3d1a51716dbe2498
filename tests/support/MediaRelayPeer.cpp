/*
 * Runs two UDP test peers, each on its own thread that waits on a socket and an eventfd.
 * MediaRelayPeer logs every datagram, answers multi-party registrations and signalling requests,
 * and forwards media between paired ports. VoiceServerPeer answers "call" and "end" requests.
 * Setters and readers on the test thread share each peer's state with the handling thread under
 * that peer's mutex. Sends happen after the lock is released, because Send takes the same mutex.
 * Stopping sets the flag, wakes the wait and joins, and only then closes the descriptors.
 */
#include "support/MediaRelayPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// True (and one fewer to lose) while `kind`'s `part` has losses left.
bool loseOne(std::map<std::pair<SignalKind, LostPart>, int>& losses, SignalKind kind, LostPart part) {
    // A missing entry and a used-up count both mean nothing is lost. For example, after
    // LoseFirst(kAccept, 2) the first two calls return true and every later one false.
    auto it = losses.find({kind, part});
    if (it == losses.end() || it->second <= 0) return false;
    --it->second;
    return true;
}

// Port and address go in network byte order; port 0 lets bind pick a free port.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Opens a UDP socket on a free port of `address` (its number in `port`) and
// the event that wakes the peer's thread from its wait.
void openLoopbackSocket(int& fd, int& wake, std::uint16_t& port, const char* address = "127.0.0.1") {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    inet_pton(AF_INET, address, &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    // Reads back the port the kernel chose for port 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Stops the peer's thread (it sees `stop` when woken) and closes what
// openLoopbackSocket opened.
void closeLoopbackSocket(std::atomic<bool>& stop, std::thread& thread, int fd, int wake) {
    stop = true;
    std::uint64_t one = 1;
    // Wakes the thread's poll at once instead of after its one-second time-out. The thread then
    // sees stop and leaves, and the descriptors close only after join, so it never polls a closed
    // one.
    [[maybe_unused]] ssize_t n = write(wake, &one, sizeof one);
    thread.join();
    close(fd);
    close(wake);
}

// Waits up to a second (or until woken) for a datagram on `fd`: true with
// the datagram and its sender when one came.
bool receiveDatagram(int fd, int wake, std::vector<std::uint8_t>& buffer, sockaddr_in& from,
                     std::vector<std::uint8_t>& datagram) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // A time-out, a wake or an error returns false so the caller can check its stop flag; a woken
    // poll that also has a datagram waiting still reads it.
    if (poll(fds, 2, 1000) <= 0 || !(fds[0].revents & POLLIN)) return false;
    from = sockaddr_in{};
    socklen_t length = sizeof from;
    ssize_t got = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return false;
    datagram.assign(buffer.begin(), buffer.begin() + got);
    return true;
}

}  // namespace

MediaRelayPeer::MediaRelayPeer(const char* address) {
    openLoopbackSocket(fd_, wake_, port_, address);
    thread_ = std::thread([this] { Run(); });
}

MediaRelayPeer::~MediaRelayPeer() {
    Stop();
}

void MediaRelayPeer::Stop() {
    // call_once lets a test stop the relay early and the destructor call Stop again without a
    // second join or close.
    std::call_once(stopped_, [this] { closeLoopbackSocket(stop_, thread_, fd_, wake_); });
}

void MediaRelayPeer::HoldReplies(bool hold) {
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> replies;
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
        // Held replies are taken out under the lock and sent after it is released, in arrival
        // order, because Send locks the same mutex; holding again starts collecting anew.
        if (!hold) replies.swap(heldReplies_);
    }
    for (const auto& [port, reply] : replies) Send(port, reply);
}

void MediaRelayPeer::Pair(std::uint16_t a, std::uint16_t b) {
    std::lock_guard lock(mutex_);
    // Both directions are set, so a datagram from either port goes to the other; pairing a port
    // again replaces its partner.
    pairs_[a] = b;
    pairs_[b] = a;
}

void MediaRelayPeer::SetImpairment(double loss, double jitter, unsigned seed) {
    std::lock_guard lock(mutex_);
    loss_ = loss;
    jitter_ = jitter;
    // Reseeding restarts the sequence, so the same seed gives the same drops and delays.
    random_.seed(seed);
}

MediaRelayPeer::Direction MediaRelayPeer::direction(std::uint16_t fromPort) const {
    std::lock_guard lock(mutex_);
    auto it = directions_.find(fromPort);
    // An unknown port gives all-zero counts and an empty address.
    return it == directions_.end() ? Direction{} : it->second;
}

std::vector<std::vector<std::uint8_t>> MediaRelayPeer::datagramsFrom(std::uint16_t fromPort) const {
    std::lock_guard lock(mutex_);
    auto it = log_.find(fromPort);
    return it == log_.end() ? std::vector<std::vector<std::uint8_t>>{} : it->second;
}

void MediaRelayPeer::SetSignalStatus(std::uint32_t status) {
    std::lock_guard lock(mutex_);
    signalStatus_ = status;
}

void MediaRelayPeer::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void MediaRelayPeer::SetDropMedia(bool drop) {
    std::lock_guard lock(mutex_);
    dropMedia_ = drop;
}

void MediaRelayPeer::LoseFirst(SignalKind kind, int count, LostPart part) {
    std::lock_guard lock(mutex_);
    losses_[{kind, part}] = count;
}

std::vector<MediaRelayPeer::Request> MediaRelayPeer::signalRequests() const {
    std::lock_guard lock(mutex_);
    return signalRequests_;
}

int MediaRelayPeer::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

void MediaRelayPeer::SendTo(std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
    Send(port, datagram);
}

void MediaRelayPeer::Send(std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
    sockaddr_in to = loopback(port);
    {
        std::lock_guard lock(mutex_);
        // A party that has sent anything is answered at the address it sent from; otherwise the
        // datagram goes to 127.0.0.1.
        if (auto it = addresses_.find(port); it != addresses_.end()) to.sin_addr = it->second;
    }
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void MediaRelayPeer::Run() {
    std::vector<std::uint8_t> buffer(65536), datagram;
    sockaddr_in from{};
    // The stop flag is checked at least once a second, as receiveDatagram returns after its poll
    // time-out.
    while (!stop_)
        if (receiveDatagram(fd_, wake_, buffer, from, datagram)) Forward(from, datagram);
}

void MediaRelayPeer::Forward(const sockaddr_in& source, const std::vector<std::uint8_t>& datagram) {
    const std::uint16_t from = ntohs(source.sin_port);
    std::vector<std::vector<std::uint8_t>> out;
    std::uint16_t to = 0;
    {
        std::lock_guard lock(mutex_);
        // Every datagram is logged and counted before it is classified, including those later
        // lost, refused or dropped.
        log_[from].push_back(datagram);
        addresses_[from] = source.sin_addr;
        Direction& d = directions_[from];
        ++d.received;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &source.sin_addr, text, sizeof text);
        d.address = text;
        // Tested before the signalling branch, so a 6-byte datagram starting with 0x00 is always
        // taken as a multi-party registration; the answer is the same six bytes with the first set
        // to 0x01.
        if (datagram.size() == 6 && datagram[0] == 0x00) {
            // A multi-party registration: accept it with the same key.
            ++registrations_;
            std::vector<std::uint8_t> answer = datagram;
            answer[0] = 0x01;
            out.push_back(answer);
            to = from;
        } else if (auto strings = SignalStrings(datagram); strings && strings->size() == 3) {
            // Registration or accept: the first end of a session is the
            // caller, the second its callee. A repeat changes nothing and
            // gets the same answer.
            signalRequests_.push_back({from, *strings, datagram});
            // A silent relay records the request and sends nothing, without pairing or using up
            // losses.
            if (silent_) return;
            const std::string& session = (*strings)[2];
            auto known = callers_.find(session);
            // An accept is a request for a session whose known caller is another port; the
            // caller's own repeat and a new session both count as registrations.
            const SignalKind kind =
                known != callers_.end() && known->second != from ? SignalKind::kAccept : SignalKind::kRegistration;
            // A lost request stays recorded but leaves the pairing unchanged, like a datagram that
            // never arrived.
            if (loseOne(losses_, kind, LostPart::kRequest)) return;
            // Only an accepted request pairs: under another status the session gets no caller and
            // no media is forwarded. A later accept from a third port re-pairs the caller with it,
            // while the earlier callee's entry still points at the caller.
            if (signalStatus_ == 200) {
                auto caller = callers_.find(session);
                if (caller == callers_.end()) {
                    callers_[session] = from;
                } else if (caller->second != from) {
                    pairs_[caller->second] = from;
                    pairs_[from] = caller->second;
                }
            }
            // A lost reply comes after pairing, so the call's media already flows though the party
            // never saw its answer.
            if (loseOne(losses_, kind, LostPart::kReply)) return;
            if (hold_) {
                // The pairing above is already in place, so this call's media is forwarded while
                // its reply waits.
                heldReplies_.emplace_back(from, SignalDatagram(signalStatus_, {}));
                return;
            }
            out.push_back(SignalDatagram(signalStatus_, {}));
            to = from;
        } else {
            // Classified by the top two bits of the first byte: 00 with more than three bytes
            // counts as RTP, 01 as RTCP, and anything else is forwarded without either count.
            bool rtp = !datagram.empty() && (datagram[0] & 0xC0) == 0 && datagram.size() > 3;
            bool rtcp = !datagram.empty() && (datagram[0] & 0xC0) == 0x40;
            if (rtp) ++d.rtpReceived;
            auto pair = pairs_.find(from);
            // Unpaired media is counted as received but neither forwarded nor answered.
            if (pair == pairs_.end()) return;
            if (dropMedia_) {
                ++d.dropped;
                return;
            }
            to = pair->second;
            std::uniform_real_distribution<double> dice(0.0, 1.0);
            if (rtp) {
                if (loss_ > 0 && dice(random_) < loss_) {
                    ++d.dropped;
                } else if (jitter_ > 0 && !held_[from] && dice(random_) < jitter_) {
                    ++d.delayed;
                    held_[from] = datagram;
                } else {
                    out.push_back(datagram);
                    ++d.rtpDelivered;
                }
                // The held datagram follows the next one forwarded, so it arrives one place late;
                // a dropped datagram leaves it waiting. With jitter 1 and no loss, datagrams A, B,
                // C go out as B then A, and C is held.
                if (!out.empty() && held_[from]) {
                    out.push_back(*held_[from]);
                    held_[from].reset();
                    ++d.rtpDelivered;
                }
            } else {
                if (rtcp) ++d.rtcpDelivered;
                out.push_back(datagram);
            }
        }
    }
    // Every datagram in out goes to the single port to, sent once the lock is released.
    for (const auto& datagram : out) Send(to, datagram);
}

std::vector<std::uint8_t> SignalDatagram(std::uint32_t head, const std::vector<std::string>& strings) {
    // The head is written big-endian: status 200 with the string "ab" gives 00 00 00 C8 00 02 61
    // 62.
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(head >> 24), static_cast<std::uint8_t>(head >> 16),
                                     static_cast<std::uint8_t>(head >> 8), static_cast<std::uint8_t>(head)};
    for (const auto& s : strings) {
        out.push_back(static_cast<std::uint8_t>(s.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

std::optional<std::vector<std::string>> SignalStrings(const std::vector<std::uint8_t>& d) {
    // Only a request, whose head is four zero bytes, parses; a reply with a non-zero status gives
    // nothing, and exactly four bytes give an empty list.
    if (d.size() < 4 || d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != 0) return std::nullopt;
    std::vector<std::string> strings;
    std::size_t at = 4;
    while (at < d.size()) {
        if (d.size() - at < 2) return std::nullopt;
        std::size_t n = (std::size_t{d[at]} << 8) | d[at + 1];
        // A length running past the end rejects the whole datagram, as does a single stray byte
        // after the last string.
        if (n > d.size() - at - 2) return std::nullopt;
        strings.emplace_back(d.begin() + static_cast<long>(at + 2), d.begin() + static_cast<long>(at + 2 + n));
        at += 2 + n;
    }
    return strings;
}

VoiceServerPeer::VoiceServerPeer(std::uint16_t relayPort) : relayPort_(relayPort) {
    // The voice server always binds 127.0.0.1.
    openLoopbackSocket(fd_, wake_, port_);
    thread_ = std::thread([this] { Run(); });
}

VoiceServerPeer::~VoiceServerPeer() {
    // It has no Stop, so the socket closes only here.
    closeLoopbackSocket(stop_, thread_, fd_, wake_);
}

void VoiceServerPeer::SetCallStatus(std::uint32_t status) {
    std::lock_guard lock(mutex_);
    // Each setter forgets the stored answers, so a repeat after a change gets the new answer
    // instead of the old one.
    answered_.clear();
    callStatus_ = status;
}

void VoiceServerPeer::SetEndStatus(std::uint32_t status) {
    std::lock_guard lock(mutex_);
    answered_.clear();
    endStatus_ = status;
}

void VoiceServerPeer::SetCallReply(std::vector<std::string> strings) {
    std::lock_guard lock(mutex_);
    answered_.clear();
    callReply_ = std::move(strings);
}

void VoiceServerPeer::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    answered_.clear();
    silent_ = silent;
}

void VoiceServerPeer::LoseFirst(SignalKind kind, int count, LostPart part) {
    std::lock_guard lock(mutex_);
    losses_[{kind, part}] = count;
}

std::vector<MediaRelayPeer::Request> VoiceServerPeer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void VoiceServerPeer::Run() {
    std::vector<std::uint8_t> buffer(65536), datagram;
    sockaddr_in from{};
    while (!stop_) {
        if (!receiveDatagram(fd_, wake_, buffer, from, datagram)) continue;
        auto strings = SignalStrings(datagram);
        // Datagrams that are not requests, or that carry no strings, are neither recorded nor
        // answered.
        if (!strings || strings->empty()) continue;
        std::vector<std::uint8_t> reply;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({ntohs(from.sin_port), *strings, datagram});
            // Every parsed request is recorded, including ones later ignored or lost; only "call"
            // and "end" are answered.
            if (silent_ || ((*strings)[0] != "call" && (*strings)[0] != "end")) continue;
            const SignalKind kind = (*strings)[0] == "call" ? SignalKind::kCall : SignalKind::kEnd;
            if (loseOne(losses_, kind, LostPart::kRequest)) continue;
            const auto now = std::chrono::steady_clock::now();
            auto repeat = answered_.find({ntohs(from.sin_port), datagram});
            // The same bytes from the same port within 5 s get the stored reply, so a retried
            // "call" keeps its session id. The time is refreshed below, so steady retries keep the
            // answer alive.
            if (repeat != answered_.end() && now - repeat->second.at < std::chrono::seconds(5)) {
                reply = repeat->second.reply;
            } else if ((*strings)[0] == "call") {
                if (callStatus_ != 200) {
                    reply = SignalDatagram(callStatus_, {});
                } else if (!callReply_.empty()) {
                    reply = SignalDatagram(200, callReply_);
                } else {
                    reply = SignalDatagram(
                        200, {"session-" + std::to_string(++sessions_), "127.0.0.1", std::to_string(relayPort_)});
                }
            } else {
                reply = SignalDatagram(endStatus_, {});
            }
            // The answer is stored before the reply may be lost, so the client's retry gets the
            // reply it missed.
            answered_[{ntohs(from.sin_port), datagram}] = {reply, now};
            if (loseOne(losses_, kind, LostPart::kReply)) continue;
        }
        // Sent outside the lock, to the address and port the request came from.
        sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
}

}  // namespace testsupport
