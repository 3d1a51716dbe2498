// The byte layouts of the media datagrams: golden bytes of each frame and
// the readers' refusals of frames that claim more than they hold.
#include <gtest/gtest.h>

#include <vector>

#include "velk4ios/MediaFrame.h"

using namespace mediaframe;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sizes the buffer for header plus payload, then shrinks it to what WriteMediaPacket returns. A
// refused write returns 0 and gives an empty vector, so a golden comparison fails instead of
// passing on zero-filled bytes.
Bytes frame(bool video, bool rtcp, int session, const Bytes& payload) {
    Bytes out(kMediaHeaderSize + payload.size());
    out.resize(WriteMediaPacket(out.data(), video, rtcp, session, payload.data(), payload.size()));
    return out;
}

}  // namespace

TEST(MediaFrame, TwoPersonHeaderGoldenBytes) {
    const Bytes rtp = {0x80, 0x7C, 0x00, 0x01};
    struct Case {
        bool video, rtcp;
        int session;
        std::uint8_t first;
    } cases[] = {{false, false, 1, 0x01}, {false, true, 1, 0x41},   {true, false, 1, 0x81},
                 {true, true, 1, 0xC1},   {false, false, 63, 0x3F}, {true, true, 0, 0xC0}};
    for (const Case& c : cases) {
        // The first byte packs video as 0x80, rtcp as 0x40 and the session in the low six bits:
        // video, rtcp and session 1 give 0xC1, session 63 alone gives 0x3F. Two big-endian length
        // bytes follow (0x0004 here), then the payload unchanged.
        EXPECT_EQ(frame(c.video, c.rtcp, c.session, rtp), (Bytes{c.first, 0x00, 0x04, 0x80, 0x7C, 0x00, 0x01}))
            << c.session << c.video << c.rtcp;
    }
    MediaHeader h;
    // Round trip: both flags and session 5 must come back from ParseMediaPacket, with
    // payloadLength equal to the four RTP bytes.
    Bytes f = frame(true, true, 5, rtp);
    ASSERT_TRUE(ParseMediaPacket(f.data(), f.size(), &h));
    EXPECT_TRUE(h.video);
    EXPECT_TRUE(h.rtcp);
    EXPECT_EQ(h.sessionId, 5);
    EXPECT_EQ(Bytes(h.payload, h.payload + h.payloadLength), rtp);
}

TEST(MediaFrame, TwoPersonWriterRefusesWhatTheFrameCannotCarry) {
    Bytes big(kMaxPayload + 1, 0xAA);
    Bytes out(kMediaHeaderSize + big.size(), 0);
    // A payload of exactly kMaxPayload fits, one byte more returns 0; sessions 64 and -1 fall
    // outside the six-bit range the golden bytes show and are refused the same way.
    EXPECT_EQ(WriteMediaPacket(out.data(), false, false, 1, big.data(), big.size()), 0u);
    EXPECT_EQ(WriteMediaPacket(out.data(), false, false, 1, big.data(), kMaxPayload), kMediaHeaderSize + kMaxPayload);
    EXPECT_EQ(WriteMediaPacket(out.data(), false, false, 64, big.data(), 4), 0u);
    EXPECT_EQ(WriteMediaPacket(out.data(), false, false, -1, big.data(), 4), 0u);
}

// The reader needs the three header bytes plus at least as many payload bytes as the length field
// claims; bytes past that are accepted but left out of payloadLength, so 0x41 00 01 AA BB parses
// with a payload of 1.
TEST(MediaFrame, TwoPersonReaderChecksTheLengthField) {
    struct Case {
        Bytes datagram;
        bool ok;
        std::size_t payload;
    } cases[] = {
        {{0x01, 0xFF, 0xFF}, false, 0},            // 3 bytes claiming 65535
        {{0x01, 0x00, 0x02, 0xAA}, false, 0},      // one byte short
        {{0x01, 0x00}, false, 0},                  // no full header
        {{0x01, 0x00, 0x00}, true, 0},             // empty payload
        {{0x41, 0x00, 0x01, 0xAA, 0xBB}, true, 1}  // trailing byte ignored
    };
    for (const Case& c : cases) {
        MediaHeader h;
        EXPECT_EQ(ParseMediaPacket(c.datagram.data(), c.datagram.size(), &h), c.ok);
        if (c.ok) {
            EXPECT_EQ(h.payloadLength, c.payload);
        }
    }
}

TEST(MediaFrame, RelayHeaderGoldenBytesAndChecks) {
    std::uint8_t id[12];
    StunMsgHeadr::MakeTransactionId(0x0102030405060708LL, id);
    // The 64-bit value lands low byte first in the first eight bytes, and the last four are 9, 10,
    // 11, 12.
    EXPECT_EQ(Bytes(id, id + 12), (Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 9, 10, 11, 12}));

    Bytes datagram(kRelayHeaderSize + 7);
    StunMsgHeadr::Write(datagram.data(), 7, id);
    // A 20-byte header (type 0x0007, length 0x000B, cookie 0x2112A442, the transaction id), then
    // attribute 0x0013 of length 7; the message length 11 is that attribute's 4-byte header plus
    // its 7 bytes.
    EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 24),
              (Bytes{0x00, 0x07, 0x00, 0x0B, 0x21, 0x12, 0xA4, 0x42, 0x08, 0x07, 0x06, 0x05,
                     0x04, 0x03, 0x02, 0x01, 9,    10,   11,   12,   0x00, 0x13, 0x00, 0x07}));
    std::size_t offset = 0;
    EXPECT_TRUE(StunMsgHeadr::Parse(datagram.data(), datagram.size(), &offset));
    EXPECT_EQ(offset, 24u);
    // Cut to 24 bytes, the attribute's 7 bytes are missing and Parse refuses; an attribute length
    // of 8 no longer matches and is refused too.
    EXPECT_FALSE(StunMsgHeadr::Parse(datagram.data(), 24, &offset));
    datagram[23] = 8;  // attribute length off by one
    EXPECT_FALSE(StunMsgHeadr::Parse(datagram.data(), datagram.size(), &offset));
}

TEST(MediaFrame, MultiPartyHeaderGoldenBytes) {
    const Bytes payload = {0xDE, 0xAD};
    Bytes out(kMultiHeaderSizeWithDestination + payload.size());
    // A null destination omits the field: flags, four-byte big-endian source, two-byte length,
    // payload, 9 bytes in all. A destination sets flag 0x01 and adds four bytes after the source.
    std::size_t n = FXMediaPacketMulti::Write(out.data(), false, true, 0x01020304, nullptr, payload.data(), 2);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)),
              (Bytes{0x40, 0x01, 0x02, 0x03, 0x04, 0x00, 0x02, 0xDE, 0xAD}));
    std::int32_t dest = 7;
    n = FXMediaPacketMulti::Write(out.data(), true, false, 7, &dest, payload.data(), 2);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)),
              (Bytes{0x81, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x02, 0xDE, 0xAD}));
    MultiHeader h;
    ASSERT_TRUE(FXMediaPacketMulti::Parse(out.data(), n, &h));
    EXPECT_TRUE(h.video);
    EXPECT_TRUE(h.hasDestination);
    EXPECT_EQ(h.source, 7);
    EXPECT_EQ(h.destination, 7);
    EXPECT_EQ(h.payloadLength, 2u);
    Bytes big(kMultiMaxPayload + 1);
    Bytes bigOut(kMultiHeaderSize + big.size());
    EXPECT_EQ(FXMediaPacketMulti::Write(bigOut.data(), false, false, 1, nullptr, big.data(), big.size()), 0u);
}

// Without the destination flag a frame needs 7 header bytes, with it 11, and a length claiming
// more than follows is refused.
TEST(MediaFrame, MultiPartyReaderChecksLengths) {
    struct Case {
        Bytes datagram;
        bool ok;
    } cases[] = {
        {{0x00, 0, 0, 0, 1, 0x00}, false},                         // 6 bytes
        {{0x01, 0, 0, 0, 1, 0x00, 0x00}, false},                   // destination flag, 7 bytes
        {{0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0x00}, false},             // destination flag, 10 bytes
        {{0x00, 0, 0, 0, 1, 0xFF, 0xFF}, false},                   // claims 65535
        {{0x00, 0, 0, 0, 1, 0x00, 0x00}, true},                    // empty payload
        {{0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0x00, 0x01, 0xAB}, true},  // with destination
    };
    for (const Case& c : cases) {
        MultiHeader h;
        EXPECT_EQ(FXMediaPacketMulti::Parse(c.datagram.data(), c.datagram.size(), &h), c.ok);
    }
}
