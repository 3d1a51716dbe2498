// Reading answers the server may send and refusing requests that are not whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "protocol-stack/tksdk/WireCodec.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "tksdk/ProtoBytes.h"

namespace sdk = com::tokalo::sdk;
using prototest::bytes;

namespace {

template <class M>
bool decode(M& m, const std::string& spec) {
    const std::string data = bytes(spec);
    return decodeBody(m, data.data(), data.size());
}

const char* const kDownPrefix = "0A 02 'u1' ";
const char* const kDownRest = " 22 01 'o' 2A 02 '{}' 30 05 38 01";

// A received message of a category outside the enumeration must not read as a
// whole message: the type stays absent (its default is the private category),
// so the answer is reported as failed and the caller cannot file it as private.
TEST(ProtoDecode, ChannelTypeOutOfRangeFailsAndLeavesTheTypeAbsent) {
    for (const char* type : {"10 07", "10 00", "10 FF FF FF FF FF FF FF FF FF 01"}) {
        sdk::DownStreamMessage m;
        EXPECT_FALSE(decode(m, std::string(kDownPrefix) + type + kDownRest)) << type;
        EXPECT_FALSE(m.has_type()) << type;
        EXPECT_EQ(m.type(), sdk::CHANNEL_PRIVATE);
        EXPECT_EQ(m.fromuserid(), "u1");
        EXPECT_EQ(m.sendtime(), 5);
    }
    for (int type = 1; type <= 6; ++type) {
        sdk::DownStreamMessage m;
        char field[8];
        std::snprintf(field, sizeof field, "10 %02X", type);
        ASSERT_TRUE(decode(m, std::string(kDownPrefix) + field + kDownRest)) << type;
        EXPECT_EQ(static_cast<int>(m.type()), type);
    }
}

// Unknown fields of every wire type are skipped; the known ones still read.
TEST(ProtoDecode, UnknownFieldsAreSkipped) {
    sdk::DownStreamMessage m;
    ASSERT_TRUE(decode(m, std::string(kDownPrefix) + "10 02" + kDownRest +
                              " 40 05"                          // field 8, varint
                              " 4A 03 'zzz'"                    // field 9, length-delimited
                              " 55 01 02 03 04"                 // field 10, fixed32
                              " 59 01 02 03 04 05 06 07 08"));  // field 11, fixed64
    EXPECT_EQ(m.type(), sdk::CHANNEL_DISCUSSION);
    EXPECT_EQ(m.objectname(), "o");
    EXPECT_EQ(m.content(), "{}");
    EXPECT_EQ(m.flags(), 1);
}

// A known field number with an unexpected wire type is skipped like an unknown
// field: here the required `type` is then missing, so the notice is refused.
TEST(ProtoDecode, KnownFieldWithWrongWireTypeIsSkipped) {
    sdk::NotifyMsg m;
    EXPECT_FALSE(decode(m, "0A 01 'x' 10 05"));
    EXPECT_FALSE(m.has_type());
    EXPECT_EQ(m.time(), 5);
}

// Malformed input fails; what was read before the fault stays.
TEST(ProtoDecode, MalformedInputFailsKeepingWhatWasRead) {
    struct Case {
        const char* label;
        const char* input;
    };
    const Case cases[] = {
        {"length past the end", "0A 02 'u1' 12 05 'An'"},
        {"truncated varint", "0A 02 'u1' 12 00 1A 00 08"},
        {"varint of eleven bytes", "0A 02 'u1' 12 00 1A 00 40 FF FF FF FF FF FF FF FF FF FF 01"},
        {"field number zero", "0A 02 'u1' 12 00 1A 00 00 01"},
        {"end-group tag before the end", "0A 02 'u1' 0C 12 00 1A 00"},
        {"unmatched end-group tag at the end", "0A 02 'u1' 12 00 1A 00 0C"},
    };
    for (const Case& c : cases) {
        sdk::GetUserInfoOutput m;
        EXPECT_FALSE(decode(m, c.input)) << c.label;
        EXPECT_EQ(m.userid(), "u1") << c.label;
    }
}

// Parsing clears first: nothing of an earlier answer survives into the next.
TEST(ProtoDecode, ParsingClearsTheMessageFirst) {
    sdk::QueryUnpushPeriodOutput m;
    ASSERT_TRUE(decode(m, "08 01 12 05 '22:00' 18 3C"));
    ASSERT_TRUE(decode(m, "08 00"));
    EXPECT_EQ(m.state(), 0);
    EXPECT_FALSE(m.has_starttime());
    EXPECT_EQ(m.starttime(), "");
    EXPECT_EQ(m.spanminutes(), 0);
}

TEST(ProtoDecode, ScalarsReadAsTheServerSentThem) {
    sdk::SyncRequestMsg sync;
    ASSERT_TRUE(decode(sync, "08 00 10 02"));
    EXPECT_TRUE(sync.flag());  // any non-zero varint is true

    sdk::AddUnpushPeriodInput period;
    ASSERT_TRUE(decode(period, "0A 00 10 FF FF FF FF FF FF FF FF FF 01"));
    EXPECT_EQ(period.spanminutes(), -1);

    sdk::DownStreamMessages pulled;
    ASSERT_TRUE(decode(pulled, "10 80 80 80 80 80 80 80 80 80 01"));  // 2^63 as a varint
    EXPECT_EQ(pulled.synctime(), INT64_MIN);
    EXPECT_EQ(pulled.list_size(), 0);
}

// An element of a repeated message field that lacks a required field makes the
// whole answer fail; the elements are still there in order.
TEST(ProtoDecode, IncompleteElementFailsTheList) {
    sdk::DownStreamMessages m;
    EXPECT_FALSE(decode(m, "0A 04 0A 02 'u1' 10 09"));
    ASSERT_EQ(m.list_size(), 1);
    EXPECT_EQ(m.list(0).fromuserid(), "u1");
    EXPECT_EQ(m.synctime(), 9);
}

TEST(ProtoDecode, EmptyAndAbsentPayloads) {
    sdk::GroupInput groups;  // no required field: an empty body is a whole message
    EXPECT_TRUE(decodeBody(groups, nullptr, 0));
    sdk::ChrmOutput result;  // a required field: an empty body is not
    EXPECT_FALSE(decodeBody(result, "", 0));
    EXPECT_FALSE(decodeBody(result, nullptr, 4));
}

// A request missing a required field (at any depth) is refused, not sent half-built.
TEST(ProtoEncode, RefusesRequestsWithARequiredFieldMissing) {
    std::string out = "stale";
    sdk::GroupHashInput hash;
    hash.set_userid("u1");
    EXPECT_FALSE(encodeBody(hash, out));
    EXPECT_TRUE(out.empty());

    sdk::GroupInput groups;
    groups.add_groups()->set_id("g1");
    EXPECT_FALSE(encodeBody(groups, out));
    groups.mutable_groups(0)->set_name("G");
    EXPECT_TRUE(encodeBody(groups, out));
    EXPECT_EQ(out, bytes("0A 07 0A 02 'g1' 12 01 'G'"));

    sdk::GroupInput none;
    out = "stale";
    EXPECT_TRUE(encodeBody(none, out));
    EXPECT_TRUE(out.empty());
}

// Strings carry the caller's bytes as they are: embedded zero bytes and text
// that is not UTF-8 go through unchanged.
TEST(ProtoEncode, StringsAndBytesCarryTheCallersBytes) {
    sdk::UpStreamMessage up;
    up.set_operatebits(1);
    up.set_objectname(std::string("a\0b", 3));
    up.set_content(std::string("\xFF\x00", 2));
    std::string out;
    ASSERT_TRUE(encodeBody(up, out));
    EXPECT_EQ(out, bytes("08 01 12 03 61 00 62 1A 02 FF 00"));
    sdk::UpStreamMessage back;
    ASSERT_TRUE(decodeBody(back, out.data(), out.size()));
    EXPECT_EQ(back.objectname(), std::string("a\0b", 3));
    EXPECT_EQ(back.content(), std::string("\xFF\x00", 2));
}

// The message path's request written without the message object: the same
// bytes as the generated code's, for operate bits of every varint length
// (negative ones take ten bytes), empty texts, lengths of one to three
// varint bytes, and bytes that are not text.
TEST(ProtoEncode, TheMessageRequestWrittenDirectlyMatchesTheSchemasEncoding) {
    struct Case {
        int32_t bits;
        std::string objectName, content, pushText;
    };
    const Case cases[] = {
        {0, "TK:TxtMsg", "{\"content\":\"hello\"}", ""},
        {3, "", "", ""},
        {127, "TK:ImgMsg", std::string("\0\xFF\x80", 3), "push"},
        {128, "TK:VcMsg", std::string(200, 'v'), "\xE6\x88\x91\xE7\x9A\x84"},
        {INT32_MAX, "x", std::string(20000, 'c'), std::string(130, 'p')},
        {-1, "TK:TxtMsg", "{}", ""},
        {INT32_MIN, "", std::string(16384, 'b'), "p"},
    };
    for (const Case& c : cases) {
        sdk::UpStreamMessage up;
        up.set_operatebits(c.bits);
        up.set_objectname(c.objectName);
        up.set_content(c.content);
        up.set_pushtext(c.pushText);
        std::string expected, written = "left over";
        ASSERT_TRUE(encodeBody(up, expected));
        ASSERT_TRUE(encodeUpStreamMessage(c.bits, c.objectName, c.content, c.pushText, written));
        EXPECT_EQ(written, expected) << "operate bits " << c.bits << ", content of " << c.content.size();
    }
}

}  // namespace
