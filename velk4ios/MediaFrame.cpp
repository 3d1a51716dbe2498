/*
 * Builds and reads the byte frames that carry media: a session-id frame for two-party calls, a
 * relay header that wraps a frame, and a source/destination frame for multi-party calls. Each
 * frame has a flags byte, big-endian fields and then the payload. Writers return the bytes
 * written, or 0 when they reject the input, and never check the size of `out`. Parsers point into
 * the caller's buffer and reject a length field larger than the bytes that follow it.
 */
#include "velk4ios/MediaFrame.h"

#include <cstring>

#include "velk4ios/detail/BigEndian.h"

namespace mediaframe {

namespace {

using bigendian::get16;
using bigendian::get32;
using bigendian::put16;
using bigendian::put32;

}  // namespace

std::size_t WriteMediaPacket(std::uint8_t* out, bool video, bool rtcp, int sessionId, const std::uint8_t* payload,
                             std::size_t length) {
    if (length > kMaxPayload || sessionId < 0 || sessionId > kMaxSessionId) return 0;
    // The session id takes the six low bits beside the video and RTCP flags. For example, video,
    // not RTCP, session 5 gives 0x85.
    out[0] = static_cast<std::uint8_t>((video ? 0x80 : 0) | (rtcp ? 0x40 : 0) | sessionId);
    put16(out + 1, static_cast<std::uint32_t>(length));
    if (length) std::memcpy(out + kMediaHeaderSize, payload, length);
    return kMediaHeaderSize + length;
}

bool ParseMediaPacket(const std::uint8_t* data, std::size_t length, MediaHeader* header) {
    if (!data || length < kMediaHeaderSize) return false;
    std::size_t payloadLength = get16(data + 1);
    // The header size was checked first, so this subtraction cannot wrap. Bytes after the stated
    // payload are ignored.
    if (payloadLength > length - kMediaHeaderSize) return false;
    header->video = (data[0] & 0x80) != 0;
    header->rtcp = (data[0] & 0x40) != 0;
    header->sessionId = data[0] & 0x3F;
    header->payload = data + kMediaHeaderSize;
    header->payloadLength = payloadLength;
    return true;
}

void StunMsgHeadr::Write(std::uint8_t* out, std::size_t mediaLength, const std::uint8_t transactionId[12]) {
    put16(out, 0x0007);
    // The declared length counts the media plus the four bytes written at offsets 20 to 23.
    put16(out + 2, static_cast<std::uint32_t>(mediaLength + 4));
    put32(out + 4, 0x2112A442u);
    std::memcpy(out + 8, transactionId, 12);
    put16(out + 20, 0x0013);
    put16(out + 22, static_cast<std::uint32_t>(mediaLength));
}

bool StunMsgHeadr::Parse(const std::uint8_t* data, std::size_t length, std::size_t* mediaOffset) {
    // At least one media byte is required. Only the inner length is checked against the buffer.
    if (!data || length <= kRelayHeaderSize) return false;
    if (get16(data + 22) != length - kRelayHeaderSize) return false;
    *mediaOffset = kRelayHeaderSize;
    return true;
}

void StunMsgHeadr::MakeTransactionId(std::int64_t seconds, std::uint8_t out[12]) {
    auto v = static_cast<std::uint64_t>(seconds);
    // The seconds are written low byte first, so 0x0102 gives out[0]=0x02 and out[1]=0x01.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    out[8] = 9;
    out[9] = 10;
    out[10] = 11;
    out[11] = 12;
}

std::size_t FXMediaPacketMulti::Write(std::uint8_t* out, bool video, bool rtcp, std::int32_t source,
                                      const std::int32_t* destination, const std::uint8_t* payload,
                                      std::size_t length) {
    if (length > kMultiMaxPayload) return 0;
    // Bit 0x01 tells Parse whether a four-byte destination follows the source.
    out[0] = static_cast<std::uint8_t>((video ? 0x80 : 0) | (rtcp ? 0x40 : 0) | (destination ? 0x01 : 0));
    put32(out + 1, static_cast<std::uint32_t>(source));
    std::size_t at = 5;
    if (destination) {
        put32(out + 5, static_cast<std::uint32_t>(*destination));
        at = 9;
    }
    put16(out + at, static_cast<std::uint32_t>(length));
    at += 2;
    if (length) std::memcpy(out + at, payload, length);
    // With no destination and 10 payload bytes, this returns 5+2+10 = 17.
    return at + length;
}

bool FXMediaPacketMulti::Parse(const std::uint8_t* data, std::size_t length, MultiHeader* header) {
    if (!data || length < kMultiHeaderSize) return false;
    bool hasDestination = (data[0] & 0x01) != 0;
    std::size_t headerSize = hasDestination ? kMultiHeaderSizeWithDestination : kMultiHeaderSize;
    if (length < headerSize) return false;
    // The length field is in the last two header bytes, at offset 5 or 9, as Write lays it out.
    std::size_t payloadLength = get16(data + headerSize - 2);
    if (payloadLength > length - headerSize) return false;
    header->video = (data[0] & 0x80) != 0;
    header->rtcp = (data[0] & 0x40) != 0;
    header->hasDestination = hasDestination;
    header->source = static_cast<std::int32_t>(get32(data + 1));
    // -1 marks a frame written without a destination.
    header->destination = hasDestination ? static_cast<std::int32_t>(get32(data + 5)) : -1;
    header->payload = data + headerSize;
    header->payloadLength = payloadLength;
    return true;
}

}  // namespace mediaframe
