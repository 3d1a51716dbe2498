/*
 * Builds and parses the transport's framed packets. An outgoing packet assembles its body in a
 * growable CTkBuffer, XORs it with a repeating 8-byte key, and Finish adds a header byte, a
 * checksum byte (the header XOR every length byte) and the body length in 7-bit groups.
 * ReadTmtpPackage parses headers out of the socket's CircularBuffer under a saved mark, so an
 * incomplete header leaves the ring untouched, and it carries a partly arrived body in `pending`
 * across calls. Whole packets are then unscrambled in place, since XOR is its own inverse.
 */
#include "protocol-stack/Sockets/TmtpPacket.h"

#include <algorithm>
#include <cstring>

#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/TransportUtil.h"

void ScrambleTmtpBody(unsigned char* data, std::size_t length) {
    // Key index restarts at every body, so scrambling the same range twice restores it.
    for (std::size_t i = 0; i < length; ++i) data[i] ^= kTmtpKey[i % 8];
}

std::vector<unsigned char> EncodeTmtpLength(uint32_t length) {
    std::vector<unsigned char> out;
    // Low groups first, with the high bit marking that more follow: 300 gives 0xAC 0x02, 0 gives a
    // single 0x00, and a 32-bit value takes at most 5 bytes.
    while (length >= 128) {
        out.push_back(static_cast<unsigned char>((length & 0x7F) | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<unsigned char>(length));
    return out;
}

// ---------------------------------------------------------------- CTkBuffer

CTkBuffer::CTkBuffer(std::size_t capacity) : data_(capacity + 1), capacity_(capacity) {}

void CTkBuffer::Reserve(std::size_t n) {
    // Growth adds n plus 1024 beyond the current capacity: capacity 100, size 90, n 20 becomes
    // 1120. The storage always keeps one byte past capacity_.
    if (capacity_ - size_ < n) {
        capacity_ = capacity_ + n + 1024;
        data_.resize(capacity_ + 1);
    }
}

void CTkBuffer::AppendByte(unsigned char b) {
    Reserve(1);
    data_[size_++] = b;
}

void CTkBuffer::AppendU16Host(uint16_t v) {
    Reserve(2);
    // Low byte first, unlike AppendU16: 10 is written as 0x0A 0x00.
    data_[size_++] = static_cast<unsigned char>(v & 0xFF);
    data_[size_++] = static_cast<unsigned char>(v >> 8);
}

void CTkBuffer::AppendU16(uint16_t v) {
    Reserve(2);
    data_[size_++] = static_cast<unsigned char>(v >> 8);
    data_[size_++] = static_cast<unsigned char>(v & 0xFF);
}

void CTkBuffer::AppendString(std::string_view s) {
    // Clips to 65535 bytes so the length fits the 2-byte big-endian prefix; an empty string still
    // writes its 0x00 0x00 prefix.
    if (s.size() > 0xFFFF) s = s.substr(0, 0xFFFF);
    AppendU16(static_cast<uint16_t>(s.size()));
    AppendRaw(s.data(), s.size());
}

void CTkBuffer::AppendRaw(const void* data, std::size_t n) {
    // A null pointer or zero count appends nothing, even when the other argument is nonzero.
    if (n == 0 || !data) return;
    Reserve(n);
    std::memcpy(data_.data() + size_, data, n);
    size_ += n;
}

// Overwrites bytes already written; size_ does not change.
bool CTkBuffer::Replace(std::size_t offset, std::size_t count, const void* src) {
    if (offset + count > capacity_) {
        TMTP_LOG("overflow here!");
        return false;
    }
    std::memcpy(data_.data() + offset, src, count);
    return true;
}

// ---------------------------------------------------------------- TmtpReader

bool TmtpReader::Skip(std::size_t n) {
    // A failed read moves the position to the end, so every later read on this reader fails as
    // well.
    if (Remaining() < n) {
        pos_ = size_;
        return false;
    }
    pos_ += n;
    return true;
}

bool TmtpReader::ReadU16(uint16_t& v) {
    if (Remaining() < 2) {
        pos_ = size_;
        return false;
    }
    v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return true;
}

bool TmtpReader::ReadU32(uint32_t& v) {
    if (Remaining() < 4) {
        pos_ = size_;
        return false;
    }
    v = (uint32_t(data_[pos_]) << 24) | (uint32_t(data_[pos_ + 1]) << 16) | (uint32_t(data_[pos_ + 2]) << 8) |
        uint32_t(data_[pos_ + 3]);
    pos_ += 4;
    return true;
}

std::optional<std::string> TmtpReader::GetUtf8String() {
    uint16_t len = 0;
    // An empty string is reported as absent, though its 2-byte length prefix is consumed.
    if (!ReadU16(len) || len == 0) return std::nullopt;
    if (Remaining() < len) {
        pos_ = size_;
        return std::nullopt;
    }
    std::string s(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len;
    return s;
}

// ---------------------------------------------------------------- packets

void CTmtpPackage::Finish(unsigned char header, CTkBuffer& body) {
    frame_.AppendByte(header);
    auto len = EncodeTmtpLength(static_cast<uint32_t>(body.Size()));
    // Example: header 0x32 with length bytes 0xAC 0x02 gives 0x32 ^ 0xAC ^ 0x02 = 0x9C. The
    // checksum goes before the length bytes.
    unsigned char check = header;
    for (unsigned char b : len) check ^= b;
    frame_.AppendByte(check);
    frame_.AppendRaw(len.data(), len.size());
    frame_.AppendRaw(body.Data(), body.Size());
}

CTmtpConnect::CTmtpConnect(const std::string& willTopic, const std::string& clientId, const std::string& userName,
                           const std::string& password, int willQos, bool willRetain, const std::string& willMessage) {
    // Each optional field sets its flag bit, and only the fields present are appended below in the
    // same order.
    unsigned char flags = 0;
    if (!willTopic.empty()) flags |= 0x04;
    if (!userName.empty()) flags |= 0x80;
    if (!password.empty()) flags |= 0x40;
    if (willQos != 0) flags |= static_cast<unsigned char>(willQos << 1);
    if (willRetain) flags |= 0x20;
    CTkBuffer body;
    body.AppendString("Tokalo");
    body.AppendByte(3);
    body.AppendByte(flags);
    // The 2-byte value 10 is written low byte first.
    body.AppendU16Host(10);
    body.AppendString(clientId);
    if (!willTopic.empty()) {
        body.AppendString(willTopic);
        body.AppendString(willMessage);
    }
    if (!userName.empty()) body.AppendString(userName);
    if (!password.empty()) body.AppendString(password);
    body.Scramble();
    Finish(Header(TMTP_CONNECT, 2), body);
}

std::string TmtpSignature(const unsigned char* body, std::size_t length) {
    // The digest covers all but the last 8 bytes of the body; a body of 8 bytes or fewer digests
    // nothing.
    std::size_t covered = length >= 8 ? length - 8 : 0;
    Md5Digest d(body, covered);
    return d.GetText().substr(16, 8);
}

CTmtpPublish::CTmtpPublish(uint16_t messageId, const void* payload, std::size_t length, const std::string& topic,
                           const std::string& targetId, int qos, int, ICallback* callback)
    : CTmtpPublish(TMTP_PUBLISH, messageId, payload, length, topic, targetId, qos, callback) {}

CTmtpPublish::CTmtpPublish(int type, uint16_t messageId, const void* payload, std::size_t length,
                           const std::string& topic, const std::string& targetId, int qos, ICallback* callback)
    : callback_(callback) {
    CTkBuffer body;
    // Eight bytes are reserved at the front and replaced by the signature once the body is
    // complete; the signature is taken before scrambling.
    const unsigned char zeros[8] = {};
    body.AppendRaw(zeros, 8);
    body.AppendString(topic);
    body.AppendString(targetId);
    body.AppendU16(messageId);
    body.AppendRaw(payload, length);
    std::string sig = TmtpSignature(body.Data(), body.Size());
    body.Replace(0, 8, sig.data());
    body.Scramble();
    Finish(Header(type, qos), body);
}

CTmtpPublishAck::CTmtpPublishAck(uint16_t messageId, const void* extra, std::size_t extraLength) {
    CTkBuffer body;
    body.AppendU16(messageId);
    body.AppendRaw(extra, extraLength);
    body.Scramble();
    Finish(Header(TMTP_PUBACK, 0), body);
}

// ---------------------------------------------------------------- reader

namespace {
// Takes what the ring holds of the packet's body. The body grows by the
// bytes that arrived (its room at most doubling, never past the announced
// length), so a peer that announces a large frame and sends little costs
// little. True once the body is whole: then it holds `length` bytes and a
// zero.
bool TakeBody(CircularBuffer& in, TmtpInPacket& p) {
    // Takes no more than the packet still lacks, so bytes of the next frame stay in the ring.
    // Example for a 100000-byte body: 1000 bytes reserve 1000, then 1500 more reserve max(2500,
    // 2000) = 2500, never past 100001.
    std::size_t n = std::min<std::size_t>(p.length - p.received, in.GetLength());
    if (n > 0) {
        std::size_t need = p.received + n;
        if (need > p.body.capacity())
            p.body.reserve(std::min<std::size_t>(std::max(need, 2 * p.body.capacity()), std::size_t{p.length} + 1));
        p.body.resize(need);
        in.Read(p.body.data() + p.received, n);
        p.received += static_cast<uint32_t>(n);
    }
    if (p.received < p.length) return false;
    // The trailing zero is outside `length`.
    p.body.resize(std::size_t{p.length} + 1, 0);
    return true;
}
}  // namespace

int ReadTmtpPackage(CircularBuffer& in, std::unique_ptr<TmtpInPacket>& pending, std::unique_ptr<TmtpInPacket>& out,
                    uint16_t& partialId) {
    // A body left unfinished by an earlier call is completed before any new header is read.
    if (pending) {
        if (!TakeBody(in, *pending)) return TMTP_READ_NONE;
        out = std::move(pending);
        return TMTP_READ_PACKET;
    }
    for (;;) {
        const CircularBuffer::Mark mark = in.Save();
        unsigned char header = 0, checksum = 0;
        std::size_t n = 1;
        if (in.Read(&header, n)) {
            in.Restore(mark);
            return TMTP_READ_NONE;
        }
        n = 1;
        if (in.Read(&checksum, n)) {
            TMTP_LOG("message header(checksum) is incomplete");
            in.Restore(mark);
            return TMTP_READ_NONE;
        }
        uint64_t length = 0;
        int groups = 0;
        bool tooLong = false;
        unsigned char b = 0;
        do {
            n = 1;
            if (in.Read(&b, n)) {
                TMTP_LOG("message header(len) is incomplete");
                in.Restore(mark);
                return TMTP_READ_NONE;
            }
            // Groups past the fifth add nothing; a sixth group with its continuation bit set stops
            // the loop as too long.
            if (groups < 5) length |= uint64_t(b & 0x7F) << (7 * groups);
            ++groups;
            if (groups > 5) tooLong = true;  // no such length encodes in 32 bits
        } while ((b & 0x80) && !tooLong);

        unsigned char calc = header;
        if (!tooLong && length <= 0xFFFFFFFFull)
            for (unsigned char e : EncodeTmtpLength(static_cast<uint32_t>(length))) calc ^= e;
        if (tooLong || length > 0xFFFFFFFFull || calc != checksum) {
            // The stream carries no frame boundary to find again: the bytes
            // that follow may be payload (a text anyone can send) laid out
            // like a frame. The stream is broken; the caller resets it.
            TMTP_LOG("invalid package,parse_checksum:%x,calc_chechsum:%x", checksum, calc);
            in.Restore(mark);
            return TMTP_READ_REFUSED;
        }
        // Answers (QUERYACK) have their own limit and their own result, so the channel can slow
        // its reconnects. The header bytes already read stay consumed here.
        if (length > ((header >> 4) == TMTP_QUERYACK ? kTmtpMaxAnswerLength : kTmtpMaxBodyLength)) {
            TMTP_LOG("package length %llu over the limit", static_cast<unsigned long long>(length));
            return (header >> 4) == TMTP_QUERYACK ? TMTP_READ_ANSWER_TOO_LARGE : TMTP_READ_REFUSED;
        }
        auto p = std::make_unique<TmtpInPacket>();
        // Type in the high nibble, duplicate in bit 3, qos in bits 1 and 2.
        p->type = header >> 4;
        p->duplicate = header & 8;
        p->qos = (header >> 1) & 3;
        p->length = static_cast<uint32_t>(length);
        // An empty packet is handed out with an empty body and no trailing zero.
        if (length == 0) {
            out = std::move(p);
            return TMTP_READ_PACKET;
        }
        if (TakeBody(in, *p)) {
            out = std::move(p);
            return TMTP_READ_PACKET;
        }
        // The first two body bytes of an acknowledgement hold its message id; XORing them with the
        // first two key bytes gives the id of an answer still arriving.
        if ((p->type == TMTP_PUBACK || p->type == TMTP_QUERYACK) && p->received >= 2)
            partialId = static_cast<uint16_t>(((p->body[0] ^ kTmtpKey[0]) << 8) | (p->body[1] ^ kTmtpKey[1]));
        pending = std::move(p);
        return TMTP_READ_NONE;
    }
}

void UnscrambleTmtpPackage(TmtpInPacket& packet) {
    // Only `length` bytes are XORed, so the trailing zero added by TakeBody stays zero.
    ScrambleTmtpBody(packet.body.data(), packet.length);
}

// ---------------------------------------------------------------- version text

namespace {
platform::Mutex g_devInfoMutex;
std::string g_devInfo GUARDED_BY(g_devInfoMutex);
}  // namespace

void SetDeviceInfoText(const std::string& text) {
    platform::MutexLock g(g_devInfoMutex);
    g_devInfo = text;
}

std::string DeviceInfoText() {
    platform::MutexLock g(g_devInfoMutex);
    return g_devInfo;
}

std::string MakeVersionStr() {
    // With no device info set the middle part is empty, leaving two adjacent dashes.
    std::string v = "iOS-" + DeviceInfoText() + "-1.4.4";
    TMTP_LOG("%s", v.c_str());
    return v;
}
