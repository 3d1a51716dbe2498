// The signalling datagrams byte for byte, the readers on short and lying
// replies, and the port text.
#include <gtest/gtest.h>

#include "protocol-stack/Voip/VoipPacket.h"

using Bytes = std::vector<std::uint8_t>;

TEST(VoipPacket, ARequestIsFourZeroBytesAndLengthPrefixedStrings) {
    voip::PacketWriter call;
    EXPECT_TRUE(call.AddString("call"));
    EXPECT_TRUE(call.AddString(""));
    EXPECT_TRUE(call.AddString("abcde"));
    EXPECT_EQ(call.bytes(), (Bytes{0, 0, 0, 0, 0, 4, 'c', 'a', 'l', 'l', 0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e'}));
    voip::PacketWriter big;
    EXPECT_TRUE(big.AddString(std::string(65535, 'x')));
    EXPECT_FALSE(big.AddString(std::string(65536, 'x')));
    EXPECT_EQ(big.bytes().size(), 4u + 2 + 65535);
}

TEST(VoipPacket, TheReaderStaysInsideTheBytesReceived) {
    Bytes reply{0, 0, 0, 0xC8, 0, 3, 's', '-', '1', 0, 0, 0, 9, '1', '2', '7', '.', '0', '.', '0', '.', '1'};
    voip::PacketReader r(reply.data(), reply.size());
    EXPECT_EQ(r.Status(), 200u);
    EXPECT_EQ(r.NextString(), "s-1");
    EXPECT_EQ(r.NextString(), std::nullopt);  // empty: absent, two bytes on
    EXPECT_EQ(r.NextString(), "127.0.0.1");
    EXPECT_EQ(r.NextString(), std::nullopt);  // nothing left
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::uint32_t> status;
        std::optional<std::string> first;
    };
    const Case cases[] = {
        {"three bytes have no status", {0, 0, 0}, std::nullopt, std::nullopt},
        {"a status alone", {0, 0, 0x01, 0x93}, 403u, std::nullopt},
        {"a length running past the datagram", {0, 0, 0, 0xC8, 0, 9, 'a', 'b'}, 200u, std::nullopt},
        {"half a length", {0, 0, 0, 0xC8, 0}, 200u, std::nullopt},
    };
    for (const Case& c : cases) {
        voip::PacketReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(reader.Status(), c.status) << c.what;
        EXPECT_EQ(reader.NextString(), c.first) << c.what;
        EXPECT_EQ(reader.NextString(), std::nullopt) << c.what;
    }
    // After a lying length nothing more is read, even if bytes follow.
    Bytes lying{0, 0, 0, 0xC8, 0xFF, 0xFF, 0, 1, 'x'};
    voip::PacketReader after(lying.data(), lying.size());
    EXPECT_EQ(after.NextString(), std::nullopt);
    EXPECT_EQ(after.NextString(), std::nullopt);
}

// The relay forwards the other party's voice (a 3-byte media header and an
// RTP packet) as soon as it pairs the call, which may be before its status
// reply: only a reply's shape is taken as one.
TEST(VoipPacket, AReplyIsTellingFromTheVoiceThatOvertakesIt) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool status, call;
    };
    const Case cases[] = {
        {"a status", {0, 0, 0, 0xC8}, true, true},
        {"a call reply", {0, 0, 0, 0xC8, 0, 1, 's', 0, 0, 0, 1, '1'}, false, true},
        {"voice: media header and RTP", {0x01, 0x00, 0x4E, 0x80, 0x7C, 0, 1, 0, 0, 0, 0xA0, 0, 0, 0, 1}, false, false},
        {"a receiver report", {0x41, 0x00, 0x08, 0x80, 0xC9, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false, false},
        {"three bytes", {0, 0, 0}, false, false},
        {"a status and a byte", {0, 0, 0, 0xC8, 0}, false, false},
        {"a string running past the end", {0, 0, 0, 0xC8, 0, 9, 'a'}, false, false},
        {"nothing", {}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(voip::IsStatusReply(c.bytes.data(), c.bytes.size()), c.status) << c.what;
        EXPECT_EQ(voip::IsCallReply(c.bytes.data(), c.bytes.size()), c.call) << c.what;
    }
}

TEST(VoipPacket, APortIsOneTo65535InDigits) {
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
        {"5000", 5000},
        {"1", 1},
        {"65535", 65535},
        {"65536", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"-1", std::nullopt},
        {"99999999999", std::nullopt},
        {" 80", std::nullopt},
    };
    for (const auto& [text, port] : cases) EXPECT_EQ(voip::ParsePort(text), port) << text;
}
