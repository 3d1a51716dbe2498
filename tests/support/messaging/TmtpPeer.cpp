/*
 * Runs the TMTP peer's wire side. start() hands each accepted connection to a serving thread. That
 * thread reassembles frames from the byte stream, checks the header checksum and, for PUBLISH and
 * QUERY, the body signature, records each frame, and passes it to handle() for the scripted or
 * messaging-service answer. In benchmark mode a leaner loop answers whole batches in place.
 * Outgoing packets are built by frame() from the big-endian helpers and go through write() to the
 * newest connection. mutex_ guards the record, user id and query payload, and writeMutex_ guards
 * the sockets.
 */
#include "support/messaging/TmtpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/Crypto.h"

namespace testsupport {

namespace {
// The body of every frame, in both directions, is XORed with these bytes repeated every 8
// positions.
const unsigned char kKey[8] = {0xa9, 0x3e, 0x07, 0xf2, 0xb8, 0x5d, 0xc4, 0x1e};

// XOR is its own inverse, so the same call scrambles an outgoing body and unscrambles an incoming
// one; byte 9 uses key byte 1.
void scramble(std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(s[i] ^ kKey[i % 8]);
}

}  // namespace

// Big-endian: the bytes 0x01 0x02 give 258. When fewer than two bytes remain, neither pos nor v
// changes.
bool TmtpPeer::take16(const std::string& b, std::size_t& pos, uint16_t& v) {
    if (pos + 2 > b.size()) return false;
    v = static_cast<uint16_t>((static_cast<unsigned char>(b[pos]) << 8) | static_cast<unsigned char>(b[pos + 1]));
    pos += 2;
    return true;
}

// A string is a 16-bit length followed by that many bytes; on failure s keeps its old value.
bool TmtpPeer::takeStr(const std::string& b, std::size_t& pos, std::string& s) {
    uint16_t n;
    if (!take16(b, pos, n) || pos + n > b.size()) return false;
    s = b.substr(pos, n);
    pos += n;
    return true;
}

// High byte first: 0x1234 becomes 0x12 0x34.
std::string TmtpPeer::be16(uint16_t v) {
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}
std::string TmtpPeer::be32(uint32_t v) {
    return be16(static_cast<uint16_t>(v >> 16)) + be16(static_cast<uint16_t>(v));
}
std::string TmtpPeer::str(const std::string& s) {
    return be16(static_cast<uint16_t>(s.size())) + s;
}

// Works on a copy, so the caller's body stays plain. Scrambling keeps the size, so the announced
// length matches both forms.
std::string TmtpPeer::frame(unsigned char header, const std::string& bodyIn) {
    std::string body = bodyIn;
    scramble(body);
    return frameHead(header, body.size()) + body;
}

// The remaining length uses 7 bits per byte, least significant group first, with the high bit
// meaning more bytes follow: 300 gives 0xAC 0x02. The do-while makes length 0 one byte 0x00. The
// checksum is the header XORed with each length byte: header 0x20 with length 2 gives 0x22.
std::string TmtpPeer::frameHead(unsigned char header, std::size_t length) {
    std::string len;
    std::size_t v = length;
    do {
        unsigned char b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        len += static_cast<char>(b);
    } while (v);
    unsigned char check = header;
    for (char c : len) check ^= static_cast<unsigned char>(c);
    return std::string{static_cast<char>(header), static_cast<char>(check)} + len;
}

TmtpPeer::~TmtpPeer() {
    stop();
}

// Each accepted connection becomes write()'s target. Benchmark mode is read once here, so a switch
// only affects later connections.
bool TmtpPeer::start(uint16_t port) {
    return server_.start(port, [this](int fd, int index) {
        // The acknowledgement and the answer go out as two small writes:
        // without this the answer waits for the client's delayed ACK (40 ms).
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard<std::mutex> w(writeMutex_);
            clientFd_ = fd;
            fds_[index] = fd;
        }
        if (benchmarkMode_) {
            serveBenchmark(fd, index);
        } else {
            serve(fd, index);
        }
    });
}

void TmtpPeer::stop() {
    server_.stop();
}

void TmtpPeer::setUserId(const std::string& id) {
    std::lock_guard<std::mutex> g(mutex_);
    userId_ = id;
}

void TmtpPeer::setQueryPayload(const std::string& payload) {
    std::lock_guard<std::mutex> g(mutex_);
    queryPayload_ = payload;
    // Benchmark threads copy the payload when the connection opens; this flag lets them take a
    // later one.
    queryPayloadChanged_ = true;
}

// Writes go only to the newest connection and do nothing when there is none. With splitWrites,
// each byte goes out alone 200 µs apart, so the client must reassemble frames from fragments.
void TmtpPeer::write(const std::string& bytes) {
    std::lock_guard<std::mutex> w(writeMutex_);
    if (clientFd_ < 0) return;
    if (splitWrites) {
        for (char c : bytes) {
            ::send(clientFd_, &c, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    } else {
        ::send(clientFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
}

void TmtpPeer::sendPublish(const std::string& topic, const std::string& sender, uint16_t id, int qos,
                           const std::string& payload) {
    write(publishFrame(topic, sender, id, qos, payload));
}

std::string TmtpPeer::publishFrame(const std::string& topic, const std::string& sender, uint16_t id, int qos,
                                   const std::string& payload) {
    // The first 8 bytes fill the signature's place, followed by server time, topic, sender, id and
    // payload. qos sits in header bits 1-2, so qos 1 gives 0x32.
    std::string body = std::string(8, 'x') + be32(serverTime) + str(topic) + str(sender) + be16(id) + payload;
    return frame(static_cast<unsigned char>(0x30 | (qos << 1)), body);
}

void TmtpPeer::sendDisconnect(uint16_t reason) {
    write(frame(0xE0, be16(reason)));
}

void TmtpPeer::sendConnack(uint16_t status) {
    std::string user;
    {
        std::lock_guard<std::mutex> g(mutex_);
        user = userId_;
    }
    // The user id follows the status only on acceptance.
    write(frame(0x20, be16(status) + (status == 0 ? str(user) : std::string())));
}

void TmtpPeer::sendPuback(uint16_t id, uint16_t status) {
    write(frame(0x40, be16(id) + be32(serverTime) + be16(status)));
}

void TmtpPeer::sendRaw(const std::string& bytes) {
    write(bytes);
}

void TmtpPeer::closeClient() {
    std::lock_guard<std::mutex> w(writeMutex_);
    if (clientFd_ >= 0) ::shutdown(clientFd_, SHUT_RDWR);
}

std::vector<TmtpPeer::Frame> TmtpPeer::frames() {
    std::lock_guard<std::mutex> g(mutex_);
    return frames_;
}

std::vector<TmtpPeer::Frame> TmtpPeer::framesOfType(int type) {
    std::vector<Frame> out;
    // Filters a copy taken under the lock, so the lock is not held while filtering.
    for (auto& f : frames())
        if (f.type == type) out.push_back(f);
    return out;
}

// Polls every 2 ms, and checks once more after the deadline so a condition met at the last moment
// still counts.
bool TmtpPeer::waitFor(const std::function<bool()>& cond, double realSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
}

void TmtpPeer::handle(int index, Frame& f) {
    // A server that follows the protocol answers no frame whose checksum or
    // signature is wrong (the frame is recorded all the same).
    if ((!f.checksumOk || !f.signatureOk) && !answerCorruptFrames) return;
    // The service handlers return true once they have answered; a false return falls through to
    // the scripted answers below.
    if (serving_) {
        if (f.type == 1 && serveConnect(index, f)) return;
        if (f.type == 3 && servePublish(index, f)) return;
        if (f.type == 5 && serveQuery(index, f)) return;
    }
    switch (f.type) {
        case 1:  // CONNECT
            if (answerConnect) sendConnack(static_cast<uint16_t>(connackStatus.load()));
            break;
        case 3:  // PUBLISH
            // qos 0 publishes are acknowledged only when ackQos0Publishes is set.
            if (ackPublish && (f.qos > 0 || ackQos0Publishes))
                sendPuback(f.messageId, static_cast<uint16_t>(ackStatus.load()));
            break;
        case 5:  // QUERY
            if (answerQuery) {
                std::string payload;
                {
                    std::lock_guard<std::mutex> g(mutex_);
                    payload = queryPayload_;
                }
                // QUERYACK carries id, server time, status and payload; its qos bits come from
                // queryAckQos.
                write(frame(
                    static_cast<unsigned char>(0x60 | (queryAckQos << 1)),
                    be16(f.messageId) + be32(serverTime) + be16(static_cast<uint16_t>(ackStatus.load())) + payload));
            }
            break;
        case 12:  // PINGREQ
            // PINGRESP has header 0xD0, checksum 0xD0 (the header XORed with the single length
            // byte 0), and length 0.
            if (answerPing) write(std::string("\xD0\xD0\x00", 3));
            break;
        default:
            break;
    }
    (void)index;
}

void TmtpPeer::serve(int fd, int index) {
    std::string in;
    char buf[8192];
    while (server_.running()) {
        pollfd p{fd, POLLIN, 0};
        // The 20 ms poll time-out lets the loop notice stop() through running().
        if (::poll(&p, 1, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the client closed; a negative value is an error. Both end the connection.
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        bool closing = false;  // a length field no frame can have: the stream is broken
        for (;;) {
            // A frame needs at least the header, the checksum and one length byte.
            if (in.size() < 3) break;
            std::size_t pos = 2;
            uint64_t len = 0;
            int shift = 0;
            bool done = false;
            std::string lenBytes;
            bool broken = false;
            while (pos < in.size()) {
                unsigned char b = static_cast<unsigned char>(in[pos++]);
                lenBytes += static_cast<char>(b);
                if (lenBytes.size() > 5) {  // no 32-bit length takes more bytes
                    broken = true;
                    break;
                }
                len |= uint64_t(b & 0x7F) << shift;
                shift += 7;
                if (!(b & 0x80)) {
                    done = true;
                    break;
                }
            }
            if (broken) {
                in.clear();
                closing = true;
                break;
            }
            // Waits for more data when the length is incomplete or the body has not all arrived;
            // the partial frame stays in `in`.
            if (!done || in.size() - pos < len) break;
            Frame f;
            f.connection = index;
            unsigned char header = static_cast<unsigned char>(in[0]);
            unsigned char check = header;
            for (char c : lenBytes) check ^= static_cast<unsigned char>(c);
            // A bad checksum does not drop the frame; it is recorded, and handle() decides whether
            // to answer.
            f.checksumOk = check == static_cast<unsigned char>(in[1]);
            f.type = header >> 4;
            f.qos = (header >> 1) & 3;
            f.body = in.substr(pos, len);
            scramble(f.body);
            in.erase(0, pos + len);
            if (f.type == 3 || f.type == 5) {
                // The signature is the first 8 body bytes. They must equal hex digits 16-23 of the
                // MD5 of the body with those bytes zeroed and its last 8 bytes left out. The
                // 14-byte minimum is 8 signature bytes plus two empty strings and the 16-bit id
                // (8+2+2+2).
                std::string zeroed = std::string(8, '\0') + f.body.substr(std::min<std::size_t>(8, f.body.size()));
                std::string digest = platform::md5Hex(zeroed.substr(0, zeroed.size() >= 8 ? zeroed.size() - 8 : 0));
                f.signatureOk = f.body.size() >= 14 && f.body.substr(0, 8) == digest.substr(16, 8);
                std::size_t q = 8;
                // Parse failures are not errors here; fields that cannot be read stay empty or 0.
                takeStr(f.body, q, f.topic);
                takeStr(f.body, q, f.target);
                take16(f.body, q, f.messageId);
                if (q <= f.body.size()) f.payload = f.body.substr(q);
            }
            {
                std::lock_guard<std::mutex> g(mutex_);
                // Attaches the connection's user before recording, so the record shows who sent
                // each frame.
                auto u = connectionUsers_.find(index);
                if (u != connectionUsers_.end()) f.user = u->second;
                frames_.push_back(f);
            }
            // Called outside mutex_ because the answer paths take that lock themselves.
            handle(index, f);
        }
        if (closing) break;
    }
    {
        std::lock_guard<std::mutex> w(writeMutex_);
        // Clears clientFd_ only if it is still this socket, so a newer connection stays write()'s
        // target.
        if (clientFd_ == fd) clientFd_ = -1;
        fds_.erase(index);
    }
    {
        std::lock_guard<std::mutex> g(mutex_);
        connectionUsers_.erase(index);
    }
    ::close(fd);
}

// ---- Benchmark mode: one blocking read per batch of bytes, frames answered in
// place, nothing recorded or checked beyond what an answer needs.

void TmtpPeer::serveBenchmark(int fd, int index) {
    // Reads block; the time-out only lets the thread see stop().
    timeval wait{0, 100000};
    // Reads block for at most 100 ms at a time, so the loop sees stop() within that time.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Copied once per connection, so a later setUserId() is not seen by this connection.
    std::string user, queryPayload;
    {
        std::lock_guard<std::mutex> g(mutex_);
        user = userId_;
        queryPayload = queryPayload_;
    }
    std::string in, out;
    char buf[65536];
    while (server_.running()) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the peer closed. Time-outs and interrupted reads just retry.
        if (n == 0) break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            break;
        }
        in.append(buf, static_cast<std::size_t>(n));
        // `at` marks the consumed prefix; the buffer is trimmed once per batch rather than once
        // per frame.
        std::size_t at = 0;
        out.clear();
        for (;;) {
            if (in.size() - at < 3) break;
            std::size_t pos = at + 2;
            uint64_t len = 0;
            int shift = 0;
            bool done = false;
            while (pos < in.size() && shift < 28) {
                unsigned char b = static_cast<unsigned char>(in[pos++]);
                len |= uint64_t(b & 0x7F) << shift;
                shift += 7;
                if (!(b & 0x80)) {
                    done = true;
                    break;
                }
            }
            if (!done || in.size() < pos + len) break;
            unsigned char header = static_cast<unsigned char>(in[at]);
            int type = header >> 4, qos = (header >> 1) & 3;
            uint16_t id = 0;
            if (type == 3 || type == 5) {
                // Unscramble only the topic, target and message id.
                std::string head = in.substr(pos, std::min<uint64_t>(len, 8 + 2 + 512 + 2 + 512 + 2));
                scramble(head);
                std::size_t q = 8;
                std::string skip;
                if (takeStr(head, q, skip) && takeStr(head, q, skip)) take16(head, q, id);
            }
            switch (type) {
                case 1:
                    // Unlike sendConnack, this CONNACK carries the user whatever the status.
                    out += frame(0x20, be16(static_cast<uint16_t>(connackStatus.load())) + str(user));
                    break;
                case 3:
                    if (qos > 0)
                        out += frame(0x40, be16(id) + be32(serverTime) + be16(static_cast<uint16_t>(ackStatus.load())));
                    break;
                case 5:
                    // A payload set since (a benchmark's next answer) is
                    // taken once.
                    if (queryPayloadChanged_.exchange(false)) {
                        std::lock_guard<std::mutex> g(mutex_);
                        queryPayload = queryPayload_;
                    }
                    // The QUERYACK header is always 0x60, so queryAckQos is not applied here.
                    out += frame(0x60, be16(id) + be32(serverTime) + be16(static_cast<uint16_t>(ackStatus.load())) +
                                           queryPayload);
                    break;
                case 12:
                    out += std::string("\xD0\xD0\x00", 3);
                    break;
                default:
                    break;
            }
            at = pos + len;
        }
        in.erase(0, at);
        // All the answers for a batch go out in one send.
        if (!out.empty()) ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }
    {
        std::lock_guard<std::mutex> w(writeMutex_);
        if (clientFd_ == fd) clientFd_ = -1;
        fds_.erase(index);
    }
    ::close(fd);
}

}  // namespace testsupport
