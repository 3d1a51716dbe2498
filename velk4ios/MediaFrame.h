// The byte layouts of the media datagrams exchanged with the relay, written
// and read without any state, so that the transport, its tests and the fuzz
// targets share one reader.
//
// Two-person media frame (3-byte header): byte 0 = 128 x video + 64 x RTCP +
// session id (0 to 63); bytes 1-2 the payload length, big-endian; then the
// RTP or RTCP packet.
// Relay header `StunMsgHeadr` (24 bytes, before the media frame in transport
// mode 1): type 0x0007, length = media length + 4, the STUN cookie
// 0x2112A442, a 12-byte transaction id, attribute 0x0013 with the media
// length.
// Multi-party header `FXMediaPacketMulti` (7 or 11 bytes): flags (bit 7
// video, bit 6 RTCP, bit 0 destination present), source id, destination id
// when bit 0 is set, payload length; all big-endian.
//
// Every reader checks the length fields against the bytes it was given: a
// frame that claims more than the datagram holds is refused.
//
// Thread contract: pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mediaframe {

constexpr std::size_t kMediaHeaderSize = 3;
constexpr std::size_t kMaxPayload = 1499;  // two-person record: 1500-byte area
constexpr std::size_t kRelayHeaderSize = 24;
constexpr std::size_t kMultiHeaderSize = 7;
constexpr std::size_t kMultiHeaderSizeWithDestination = 11;
constexpr std::size_t kMultiMaxPayload = 1488;
constexpr int kMaxSessionId = 63;

struct MediaHeader {
    bool video = false;
    bool rtcp = false;
    int sessionId = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
};

// Writes the 3-byte header and the payload into `out` (at least 3 +
// `length` bytes). Returns the bytes written, or 0 when the payload is
// longer than kMaxPayload or the session id lies outside 0 to 63.
std::size_t WriteMediaPacket(std::uint8_t* out, bool video, bool rtcp, int sessionId, const std::uint8_t* payload,
                             std::size_t length);

// Reads a two-person frame. False for fewer than 3 bytes or a length field
// larger than the bytes that follow the header.
bool ParseMediaPacket(const std::uint8_t* data, std::size_t length, MediaHeader* header);

struct StunMsgHeadr {
    // Writes the 24-byte relay header for a media frame of `mediaLength` bytes.
    static void Write(std::uint8_t* out, std::size_t mediaLength, const std::uint8_t transactionId[12]);
    // Checks the datagram's relay header; on success `*mediaOffset` is 24.
    // False for 24 bytes or fewer, or an attribute length other than the
    // datagram length minus 24.
    static bool Parse(const std::uint8_t* data, std::size_t length, std::size_t* mediaOffset);
    // Bytes 0-7: `seconds` as a little-endian 64-bit value; bytes 8-11: 9, 10, 11, 12.
    static void MakeTransactionId(std::int64_t seconds, std::uint8_t out[12]);
};

struct MultiHeader {
    bool video = false;
    bool rtcp = false;
    bool hasDestination = false;
    std::int32_t source = 0;
    std::int32_t destination = -1;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
};

struct FXMediaPacketMulti {
    // Writes the 7-byte header (or 11 bytes with a destination) and the
    // payload. Returns the bytes written, or 0 when the payload is longer
    // than kMultiMaxPayload.
    static std::size_t Write(std::uint8_t* out, bool video, bool rtcp, std::int32_t source,
                             const std::int32_t* destination, const std::uint8_t* payload, std::size_t length);
    // False for fewer than 7 bytes, for a destination flag with fewer than 11
    // bytes, or a length field larger than the bytes that follow.
    static bool Parse(const std::uint8_t* data, std::size_t length, MultiHeader* header);
};

}  // namespace mediaframe
