/*
 * Checks the TMTP frame format in both directions: the bytes written by the CTmtp packet classes
 * and the incremental reader ReadTmtpPackage. A frame is a header byte, a checksum byte equal to
 * the header XORed with every length byte, a length in 7-bit groups, and a body scrambled with the
 * repeating 8-byte kTmtpKey. Reader tests write bytes into a CircularBuffer and call
 * ReadTmtpPackage repeatedly. A frame cut mid-body is kept in pending between calls, and the
 * result separates a full packet, more bytes needed, a refused stream and an over-limit answer.
 * The buffers, TmtpReader field bounds and the version text are tested separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "protocol-stack/Sockets/TmtpPacket.h"
#include "support/messaging/TmtpPeer.h"

namespace {
using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const CTmtpPackage& p) {
    return Bytes(p.GetData(), p.GetData() + p.GetSize());
}

// Scrambling is applied a second time to the body after headerLen bytes, which the tests rely on
// to give back the plain body.
Bytes unscrambledBody(const Bytes& frame, std::size_t headerLen) {
    Bytes b(frame.begin() + static_cast<long>(headerLen), frame.end());
    ScrambleTmtpBody(b.data(), b.size());
    return b;
}

std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Takes N - 1 bytes so embedded zero bytes stay in the string; building from a plain char pointer
// would stop at the first one.
template <std::size_t N>
std::string lit(const char (&a)[N]) {
    return std::string(a, N - 1);
}

// Feeds `stream` to the reader in the given pieces and collects the packets.
std::vector<TmtpInPacket> readAll(const std::string& stream, const std::vector<std::size_t>& cuts) {
    // One ring and one pending slot are shared across all pieces, so a frame split between pieces
    // is finished on a later call. After each piece, every complete packet is drained before the
    // next piece is written.
    CircularBuffer ring;
    std::unique_ptr<TmtpInPacket> pending;
    std::vector<TmtpInPacket> out;
    std::size_t off = 0;
    for (std::size_t cut : cuts) {
        // Each piece must fit the ring's free space, since only ReadTmtpPackage empties it.
        EXPECT_TRUE(ring.Write(stream.data() + off, cut));
        off += cut;
        for (;;) {
            std::unique_ptr<TmtpInPacket> p;
            uint16_t partial = 0;
            if (ReadTmtpPackage(ring, pending, p, partial) != TMTP_READ_PACKET) break;
            UnscrambleTmtpPackage(*p);
            out.push_back(*p);
        }
    }
    return out;
}
}  // namespace

// The checksum is the header XOR the single length byte 2, for example 0xE0 ^ 0x02 = 0xE2; the two
// body bytes are the number in big-endian order, each XORed with the key byte for its position.
TEST(TmtpFrame, FixedGoldenFrames) {
    CTmtpDisconnect disc(2);
    EXPECT_EQ(bytesOf(disc), (Bytes{0xE0, 0xE2, 0x02, 0x00 ^ 0xa9, 0x02 ^ 0x3e}));
    CTmtpQueryConfirm con(0x1234);
    EXPECT_EQ(bytesOf(con), (Bytes{0x70, 0x72, 0x02, 0x12 ^ 0xa9, 0x34 ^ 0x3e}));
    CTmtpPublishAck ack(7);
    EXPECT_EQ(bytesOf(ack), (Bytes{0x40, 0x42, 0x02, 0xa9, 0x07 ^ 0x3e}));
}

TEST(TmtpFrame, RemainingLengthsAndChecksums) {
    struct Case {
        uint32_t length;
        Bytes encoded;
    };
    // Seven bits per byte, low group first, with the high bit set while more bytes follow: 200 is
    // 72 + 1 * 128, so 72 | 0x80 = 0xC8, then 0x01.
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {200, {0xC8, 0x01}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
        {2097152, {0x80, 0x80, 0x80, 0x01}},
        {268435456, {0x80, 0x80, 0x80, 0x80, 0x01}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeTmtpLength(c.length), c.encoded) << c.length;
        if (c.length > 100000) continue;
        // A PUBACK with extra bytes gives a body of exactly that length.
        std::string extra(c.length >= 2 ? c.length - 2 : 0, 'z');
        // Lengths 0 and 1 are skipped because a PUBACK body already holds a 2-byte id, so extra
        // supplies the remaining length - 2 bytes.
        if (c.length < 2) continue;
        CTmtpPublishAck p(1, extra.data(), extra.size());
        Bytes f = bytesOf(p);
        // For length 200 the checksum is 0x40 ^ 0xC8 ^ 0x01 = 0x89.
        unsigned char check = 0x40;
        for (unsigned char e : c.encoded) check ^= e;
        EXPECT_EQ(f[1], check) << c.length;
        EXPECT_EQ(Bytes(f.begin() + 2, f.begin() + 2 + static_cast<long>(c.encoded.size())), c.encoded);
        EXPECT_EQ(f.size(), 2 + c.encoded.size() + c.length);
    }
}

TEST(TmtpFrame, ConnectBody) {
    CTmtpConnect c("app", "dev1", "key", "tok", 2, true, "iOS--1.4.4");
    Bytes f = bytesOf(c);
    // The body starts at offset 3 because its length fits in one byte.
    EXPECT_EQ(f[0], 0x14);
    Bytes body = unscrambledBody(f, 3);
    // The length-prefixed fields follow the fixed part in the order device id, app, version text,
    // key, token, which is not the constructor's argument order.
    std::string expect = lit("\x00\x06Tokalo\x03\xE4\x0A\x00") +
                         lit("\x00\x04"
                             "dev1") +
                         lit("\x00\x03"
                             "app") +
                         lit("\x00\x0AiOS--1.4.4") + lit("\x00\x03key") + lit("\x00\x03tok");
    EXPECT_EQ(str(body), expect);

    // Empty client id is 00 00; empty user and password are left out with their flags clear.
    CTmtpConnect bare("CONNECT", "", "", "", 2, true, "v");
    Bytes b = unscrambledBody(bytesOf(bare), 3);
    EXPECT_EQ(b[9], 0x24);  // will (and will qos 2) + retain
    // Bytes 12 and 13 follow the 2-byte name length, 6 name bytes, one byte at 8, the flags at 9
    // and two bytes at 10 and 11; an empty client id keeps its zero length prefix.
    EXPECT_EQ(str(Bytes(b.begin() + 12, b.begin() + 14)), std::string("\x00\x00", 2));
}

TEST(TmtpFrame, PublishSignatureCoversAllButTheLastEightBytes) {
    auto body = [](const std::string& topic, const std::string& payload, int type) {
        Bytes f = type == 3 ? bytesOf(CTmtpPublish(5, payload.data(), payload.size(), topic, "t1", 1, 0, nullptr))
                            : bytesOf(CTmtpQuery(5, payload.data(), payload.size(), topic, "t1", 1, 0, nullptr));
        return unscrambledBody(f, 3);
    };
    Bytes a = body("s_msg", "hello world", 3);
    Bytes zeroed = a;
    std::fill(zeroed.begin(), zeroed.begin() + 8, 0);
    // The first 8 body bytes must equal TmtpSignature of the whole body with those 8 bytes zeroed.
    EXPECT_EQ(str(Bytes(a.begin(), a.begin() + 8)), TmtpSignature(zeroed.data(), zeroed.size()));
    EXPECT_EQ(str(Bytes(a.begin() + 8, a.end())), lit("\x00\x05s_msg\x00\x02t1\x00\x05hello world"));

    // Changing the last payload byte leaves the signature unchanged, while changing a topic byte
    // inside the covered range changes it.
    Bytes lastChanged = body("s_msg", "hello worlD", 3);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 8), Bytes(lastChanged.begin(), lastChanged.begin() + 8));
    Bytes topicChanged = body("s_msX", "hello world", 3);
    EXPECT_NE(Bytes(a.begin(), a.begin() + 8), Bytes(topicChanged.begin(), topicChanged.begin() + 8));
    // The qos sits in bits 1 and 2 of the header: 0x50 | 2 << 1 = 0x54 for a query, and 0x30 | 1
    // << 1 = 0x32 for a publish.
    EXPECT_EQ(bytesOf(CTmtpQuery(5, "x", 1, "q", "", 2, 0, nullptr))[0], 0x54);
    EXPECT_EQ(bytesOf(CTmtpPublish(5, "x", 1, "q", "", 1, 0, nullptr))[0], 0x32);
}

TEST(TmtpFrame, ShortestBodyDigestsSixBytes) {
    Bytes f = bytesOf(CTmtpPublish(0, nullptr, 0, "", "", 0, 0, nullptr));
    Bytes b = unscrambledBody(f, 3);
    // The 14 bytes are 8 of signature, two empty length-prefixed strings of 2 bytes each, and a
    // 2-byte message id of 0.
    ASSERT_EQ(b.size(), 14u);
    Bytes zeros(6, 0);
    // Leaving out the last 8 bytes leaves 6, all zero because the signature slot is zeroed; the
    // signature is hex characters 16 to 23 of their MD5.
    EXPECT_EQ(str(Bytes(b.begin(), b.begin() + 8)), Md5Digest(zeros.data(), 6).GetText().substr(16, 8));
}

TEST(TmtpReaderTest, SplitsAtEveryByteGiveTheSamePackets) {
    using testsupport::TmtpPeer;
    // Four frames; the last body is 30008 bytes (id 2, a 4-byte field, a 2-byte field and 30000
    // payload bytes), so it cannot arrive in one 20000-byte piece.
    std::string stream =
        TmtpPeer::frame(0x20, TmtpPeer::be16(0) + TmtpPeer::str("u1")) +
        TmtpPeer::frame(0x40, TmtpPeer::be16(1) + TmtpPeer::be32(99) + TmtpPeer::be16(0)) + TmtpPeer::frame(0xD0, "") +
        TmtpPeer::frame(0x62, TmtpPeer::be16(2) + TmtpPeer::be32(7) + TmtpPeer::be16(0) + std::string(30000, 'p'));
    auto whole = readAll(stream, {stream.size() > 20000 ? 20000 : stream.size(), stream.size() - 20000});
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole[3].length, 30008u);
    // Header 0x62 holds 1 in bits 1 and 2.
    EXPECT_EQ(whole[3].qos, 1);

    std::vector<std::size_t> ones(stream.size(), 1);
    auto bytewise = readAll(stream, ones);
    ASSERT_EQ(bytewise.size(), 4u);
    // A fixed seed keeps the 20 random splittings, in pieces of 1 to 9000 bytes, the same on every
    // run; each must give the same packets as the bytewise read.
    std::mt19937 rng(42);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::size_t> cuts;
        std::size_t left = stream.size();
        while (left) {
            std::size_t c = std::min<std::size_t>(left, 1 + rng() % 9000);
            cuts.push_back(c);
            left -= c;
        }
        auto got = readAll(stream, cuts);
        ASSERT_EQ(got.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].type, bytewise[i].type);
            EXPECT_EQ(got[i].body, bytewise[i].body);
        }
    }
}

// A chat text whose bytes, once scrambled into a PUBLISH body after
// `prefixLength` body bytes, read on the wire as `wire`: what anyone who can
// send a message can place inside a frame.
std::string textThatReadsAs(const std::string& wire, std::size_t prefixLength) {
    std::string text = wire;
    // The key repeats every 8 bytes and is indexed by body offset, so XORing here cancels the
    // scrambling applied after prefixLength body bytes.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(text[i] ^ kTmtpKey[(prefixLength + i) % 8]);
    return text;
}

// After a checksum mismatch no frame boundary can be trusted, so the reader
// refuses the stream: whichever header or checksum byte of whichever frame
// is corrupted, and however, the packets read are exactly the frames sent
// before it, never one made of the bytes that follow (here a DISCONNECT and
// a frame announcing 4 MB hidden in chat texts).
TEST(TmtpReaderTest, ACorruptedFrameEndsTheStreamAndNoPacketIsInvented) {
    using testsupport::TmtpPeer;
    auto publish = [](const std::string& hidden) {
        // The head is 8 placeholder signature bytes, a 4-byte field, the topic, the sender and a
        // 2-byte value; the hidden text comes right after them.
        std::string head =
            std::string(8, 'x') + TmtpPeer::be32(1) + TmtpPeer::str("s_msg") + TmtpPeer::str("eve") + TmtpPeer::be16(7);
        return TmtpPeer::frame(0x32, head + textThatReadsAs(hidden, head.size()));
    };
    std::string huge = TmtpPeer::frame(0x30, std::string(1, 'a'));
    // Swaps the one-byte length for four bytes announcing 2 * 2^21 = 4194304 bytes.
    huge.replace(2, 1, "\x80\x80\x80\x02");  // 4 MB announced
    // Recomputes the checksum so these bytes would read as a valid frame if a reader took them as
    // a frame boundary.
    huge[1] = static_cast<char>(0x30 ^ 0x80 ^ 0x80 ^ 0x80 ^ 0x02);
    const std::vector<std::string> frames = {
        TmtpPeer::frame(0x40, TmtpPeer::be16(1) + TmtpPeer::be32(1) + TmtpPeer::be16(0)),
        publish(TmtpPeer::frame(0xE0, TmtpPeer::be16(1))),
        publish(huge),
        TmtpPeer::frame(0x40, TmtpPeer::be16(2) + TmtpPeer::be32(1) + TmtpPeer::be16(0)),
    };
    std::string sent;
    std::vector<std::size_t> starts;
    for (auto& f : frames) {
        starts.push_back(sent.size());
        sent += f;
    }
    ASSERT_EQ(readAll(sent, {sent.size()}).size(), frames.size());

    for (std::size_t k = 0; k < frames.size(); ++k) {
        // Each frame's header byte and checksum byte are flipped with all 255 nonzero masks;
        // either change breaks that frame's checksum.
        for (std::size_t at : {starts[k], starts[k] + 1}) {
            for (int mask = 1; mask < 256; ++mask) {
                std::string stream = sent;
                stream[at] = static_cast<char>(stream[at] ^ mask);
                CircularBuffer ring;
                ASSERT_TRUE(ring.Write(stream.data(), stream.size()));
                std::unique_ptr<TmtpInPacket> pending;
                std::vector<TmtpInPacket> got;
                int r = TMTP_READ_NONE;
                for (;;) {
                    std::unique_ptr<TmtpInPacket> p;
                    uint16_t partial = 0;
                    r = ReadTmtpPackage(ring, pending, p, partial);
                    if (r != TMTP_READ_PACKET) break;
                    got.push_back(*p);
                }
                SCOPED_TRACE("frame " + std::to_string(k) + " byte " + std::to_string(at - starts[k]) + " mask " +
                             std::to_string(mask));
                ASSERT_EQ(r, TMTP_READ_REFUSED);
                ASSERT_EQ(got.size(), k);
                // Bodies are compared while still scrambled, against the last length bytes of each
                // sent frame.
                for (std::size_t i = 0; i < k; ++i)
                    EXPECT_EQ(std::string(got[i].body.begin(), got[i].body.begin() + got[i].length),
                              frames[i].substr(frames[i].size() - got[i].length));
            }
        }
    }
}

TEST(TmtpReaderTest, OversizedLengthIsRefusedWithoutAllocating) {
    // Header 0x30 with a length of 2^28 + a valid checksum.
    Bytes len = EncodeTmtpLength(1u << 28);
    unsigned char check = 0x30;
    for (auto b : len) check ^= b;
    std::string frame = std::string{'\x30', static_cast<char>(check)} + std::string(len.begin(), len.end());
    CircularBuffer ring;
    ring.Write(frame.data(), frame.size());
    std::unique_ptr<TmtpInPacket> pending, out;
    uint16_t partial = 0;
    // A length of 2^28 with a correct checksum is still refused, and neither out nor pending is
    // created.
    EXPECT_EQ(ReadTmtpPackage(ring, pending, out, partial), TMTP_READ_REFUSED);
    EXPECT_FALSE(out);
    EXPECT_FALSE(pending);
}

// A query's answer may exceed the limit of every other frame (a pull brings
// the whole backlog in one); its bytes are taken as they arrive, and memory
// follows what arrived, not the announced length.
TEST(TmtpReaderTest, AQueryAnswerLargerThanOtherFramesIsReadAndOthersAreRefused) {
    using testsupport::TmtpPeer;
    struct Case {
        unsigned char header;
        std::size_t length;
        int result;
    };
    // One byte over kTmtpMaxBodyLength is accepted for header 0x60 but refused for headers 0x30
    // and 0x40.
    const std::size_t over = kTmtpMaxBodyLength + 1;
    for (const Case& c : {Case{0x60, over, TMTP_READ_PACKET}, Case{0x30, over, TMTP_READ_REFUSED},
                          Case{0x40, over, TMTP_READ_REFUSED}}) {
        SCOPED_TRACE("header " + std::to_string(c.header) + " length " + std::to_string(c.length));
        std::string body(c.length, '\0');
        // i * 7 gives a varying byte pattern, so misplaced or repeated data shows up in the
        // comparison.
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
        std::string f = TmtpPeer::frame(c.header, body);
        CircularBuffer ring;
        std::unique_ptr<TmtpInPacket> pending, out;
        int r = TMTP_READ_NONE;
        std::size_t fed = 0, most = 0;
        while (r == TMTP_READ_NONE && fed < f.size()) {
            // Only what fits in the ring is written before each read, so the large body passes
            // through in many pieces and pending must grow with it.
            std::size_t n = std::min(ring.Space(), f.size() - fed);
            ASSERT_TRUE(ring.Write(f.data() + fed, n));
            fed += n;
            uint16_t partial = 0;
            r = ReadTmtpPackage(ring, pending, out, partial);
            if (pending) {
                most = std::max(most, pending->body.capacity());
                // Never more than twice what arrived.
                ASSERT_LE(pending->body.capacity(), 2 * std::max<std::size_t>(pending->received, 1));
            }
        }
        ASSERT_EQ(r, c.result);
        if (r != TMTP_READ_PACKET) continue;
        ASSERT_TRUE(out);
        EXPECT_EQ(fed, f.size());
        ASSERT_EQ(out->length, c.length);
        UnscrambleTmtpPackage(*out);
        EXPECT_TRUE(std::string(out->body.begin(), out->body.begin() + static_cast<long>(c.length)) == body);
        // The body keeps one zero byte after its length, which is why the peak capacity may reach
        // length + 1.
        EXPECT_EQ(out->body[c.length], 0);
        EXPECT_LE(most, c.length + 1);
    }
}

TEST(TmtpReaderTest, AnAnswerOverItsLimitIsRefusedAndAnAnnouncedOneTakesOnlyWhatArrived) {
    using testsupport::TmtpPeer;
    // Checks both sides of kTmtpMaxAnswerLength with a 0x60 frame that carries only 100 body
    // bytes.
    for (uint32_t length : {kTmtpMaxAnswerLength + 1, kTmtpMaxAnswerLength}) {
        Bytes len = EncodeTmtpLength(length);
        unsigned char check = 0x60;
        for (auto b : len) check ^= b;
        std::string head = std::string{'\x60', static_cast<char>(check)} + std::string(len.begin(), len.end());
        std::string frame = head + std::string(100, 'a');
        CircularBuffer ring;
        ring.Write(frame.data(), frame.size());
        std::unique_ptr<TmtpInPacket> pending, out;
        uint16_t partial = 0;
        int r = ReadTmtpPackage(ring, pending, out, partial);
        EXPECT_FALSE(out);
        if (length > kTmtpMaxAnswerLength) {
            EXPECT_EQ(r, TMTP_READ_ANSWER_TOO_LARGE);
            EXPECT_FALSE(pending);
        } else {
            EXPECT_EQ(r, TMTP_READ_NONE);
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->received, 100u);
            // Even with a near-limit announced length, memory stays within 4096 bytes when 100
            // have been received.
            EXPECT_LE(pending->body.capacity(), 4096u);
        }
    }
}

TEST(TmtpReaderTest, PartialAcknowledgementYieldsItsMessageId) {
    using testsupport::TmtpPeer;
    std::string f = TmtpPeer::frame(0x60, TmtpPeer::be16(0x0102) + TmtpPeer::be32(1) + TmtpPeer::be16(0) + "payload");
    CircularBuffer ring;
    ring.Write(f.data(), 6);  // header, checksum, length, 3 body bytes
    std::unique_ptr<TmtpInPacket> pending, out;
    uint16_t partial = 0;
    EXPECT_EQ(ReadTmtpPackage(ring, pending, out, partial), TMTP_READ_NONE);
    // The first two body bytes, 0x01 0x02, are enough to report the message id in big-endian order
    // before the frame is complete.
    EXPECT_EQ(partial, 0x0102);
    ring.Write(f.data() + 6, f.size() - 6);
    EXPECT_EQ(ReadTmtpPackage(ring, pending, out, partial), TMTP_READ_PACKET);
}

TEST(TmtpReaderTest, FieldsAreReadOnlyInsideTheBody) {
    const unsigned char body[] = {0x00, 0x10, 'a', 'b'};  // declares 16 bytes, holds 2
    TmtpReader r(body, sizeof body);
    // The string declares 16 bytes but only 2 are left, so it reads as absent and the reader is
    // left with nothing remaining, which makes the next read fail too.
    EXPECT_FALSE(r.GetUtf8String().has_value());
    EXPECT_EQ(r.Remaining(), 0u);
    uint32_t v;
    EXPECT_FALSE(r.ReadU32(v));
    const unsigned char empty[] = {0x00, 0x00, 0x00};
    TmtpReader e(empty, sizeof empty);
    EXPECT_FALSE(e.GetUtf8String().has_value());  // length 0 reads as absent
    // The zero length prefix consumed 2 of the 3 bytes.
    EXPECT_EQ(e.Remaining(), 1u);
}

TEST(TmtpBuffer, GrowsByNeedAndGuardsReplace) {
    CTkBuffer b(4);
    b.AppendRaw("abcdef", 6);
    // Growing from 4 by 6 bytes gives a capacity of 4 + 6 + 1024, the old capacity plus the
    // appended bytes plus 1024 spare.
    EXPECT_EQ(b.Capacity(), 4u + 6u + 1024u);
    EXPECT_TRUE(b.Replace(0, 2, "XY"));
    // A replace that reaches past the capacity is refused and leaves the content untouched, as the
    // final check shows.
    EXPECT_FALSE(b.Replace(b.Capacity() - 1, 2, "ZZ"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), b.Size()), "XYcdef");
}

TEST(CircularBufferTest, WrapsAsDescribed) {
    CircularBuffer ring;
    std::string big(20000, 'a');
    ASSERT_TRUE(ring.Write(big.data(), big.size()));
    std::string five(500, 'b');
    EXPECT_FALSE(ring.Write(five.data(), five.size()));
    std::size_t n = 19800;
    // With a null destination the read returns false yet still removes 19800 bytes, leaving 200.
    EXPECT_FALSE(ring.Read(nullptr, n));
    EXPECT_EQ(ring.GetLength(), 200u);
    ASSERT_TRUE(ring.Write(five.data(), five.size()));
    // The second write wraps: it starts at 20000, and 20000 + 500 - 20480 = 20, which fits a
    // 20480-byte ring.
    EXPECT_EQ(ring.WritePosition(), 20u);
    EXPECT_EQ(ring.GetLength(), 700u);
    char out[10];
    std::size_t want = 10;
    CircularBuffer small;
    small.Write("abcd", 4);
    // A read asking for more than is stored succeeds with want cut to 4; on an empty ring it
    // succeeds with want set to 0.
    EXPECT_TRUE(small.Read(out, want));
    EXPECT_EQ(want, 4u);
    want = 10;
    EXPECT_TRUE(small.Read(out, want));
    EXPECT_EQ(want, 0u);
}

TEST(TmtpVersion, DeviceInfoInVersionText) {
    SetDeviceInfoText("");
    EXPECT_EQ(MakeVersionStr(), "iOS--1.4.4");
    SetDeviceInfoText("Apple|iPhone|7_1|wifi|none");
    EXPECT_EQ(MakeVersionStr(), "iOS-Apple|iPhone|7_1|wifi|none-1.4.4");
    // Resets the text so later tests see the default.
    SetDeviceInfoText("");
}
