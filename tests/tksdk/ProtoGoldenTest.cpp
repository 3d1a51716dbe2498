// Golden wire bytes of every message of the schema, written by hand from the
// protobuf wire format (tag = field << 3 | wire type; varints; length-delimited
// strings, bytes and embedded messages), so that a wrong field number, label or
// type in the schema changes the bytes and fails here.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "protocol-stack/tksdk/WireCodec.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "tksdk/ProtoBytes.h"

namespace sdk = com::tokalo::sdk;
using google::protobuf::MessageLite;
using prototest::bytes;
using prototest::hexOf;

namespace {

// One row of the table: label names the test and is printed on failure; messageName is the
// schema's name without its package and is checked against the built message's type name; build
// makes a freshly filled message on each call; golden is written in the notation that bytes()
// reads.
struct GoldenCase {
    const char* label;
    const char* messageName;
    std::function<std::unique_ptr<MessageLite>()> build;
    const char* golden;
};

// Lets gtest print a case by its label instead of falling back to the struct's raw bytes, which
// include the std::function.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.label;
}

// Fills a new M and hands it back as a MessageLite, so every case, whatever its message type, fits
// the one build signature.
template <class M>
std::unique_ptr<MessageLite> make(const std::function<void(M&)>& fill) {
    auto m = std::make_unique<M>();
    fill(*m);
    return m;
}

// Stringizes Type for messageName and wraps fill in a lambda, so each call of build makes a new
// message. The preprocessor splits macro arguments at every comma outside parentheses, braces
// included, so a fill body must keep its commas inside parentheses.
#define CASE(label, Type, fill, golden)                            \
    GoldenCase {                                                   \
        label, #Type, [] { return make<sdk::Type>(fill); }, golden \
    }

// Built once, on the first call, and kept for the rest of the program; ValuesIn reads it when the
// suite is instantiated.
const std::vector<GoldenCase>& goldenCases() {
    static const std::vector<GoldenCase> cases = {
        // Messages and synchronisation.
        CASE(
            "notice", NotifyMsg,
            [](sdk::NotifyMsg& m) {
                // A tag is field << 3 | wire type: field 1 as a varint gives 08, field 2 gives 10.
                // 150 takes two varint bytes: its low seven bits, 22, with the continuation bit
                // make 96, and the rest, 1, makes 01.
                m.set_type(1);
                m.set_time(150);
            },
            "08 01 10 96 01"),
        CASE(
            "sync-zero", SyncRequestMsg,
            [](sdk::SyncRequestMsg& m) {
                // The golden expects fields that were set to zero or false to be written all the
                // same, as 08 00 and 10 00.
                m.set_synctime(0);
                m.set_flag(false);
            },
            "08 00 10 00"),
        CASE(
            "sync-set", SyncRequestMsg,
            [](sdk::SyncRequestMsg& m) {
                // 300 is 2 × 128 + 44: the first byte is 44 with the continuation bit, AC, and 02
                // follows; true is the varint 01.
                m.set_synctime(300);
                m.set_flag(true);
            },
            "08 AC 02 10 01"),
        CASE(
            "up-text", UpStreamMessage,
            [](sdk::UpStreamMessage& m) {
                m.set_operatebits(3);
                m.set_objectname("TK:TxtMsg");
                m.set_content("{}");
                // An empty string that was set is still written, as its tag and a zero length: 22
                // 00, the tag of field 4 with wire type 2.
                m.set_pushtext("");
            },
            "08 03 12 09 'TK:TxtMsg' 1A 02 '{}' 22 00"),
        CASE(
            "up-all-fields", UpStreamMessage,
            [](sdk::UpStreamMessage& m) {
                m.set_operatebits(0);
                m.set_objectname("a");
                m.set_content("");
                m.set_pushtext("p");
                // Field 5, length-delimited, gives the tag 2A.
                m.set_auxtext("x");
            },
            "08 00 12 01 'a' 1A 00 22 01 'p' 2A 01 'x'"),
        CASE(
            "down", DownStreamMessage,
            [](sdk::DownStreamMessage& m) {
                m.set_fromuserid("u1");
                // The enum goes out as its number: CHANNEL_GROUP as 03 here, CHANNEL_DISCUSSION as
                // 02 and CHANNEL_PRIVATE as 01 elsewhere in this table.
                m.set_type(sdk::CHANNEL_GROUP);
                m.set_groupid("g1");
                m.set_objectname("TK:TxtMsg");
                m.set_content("{}");
                m.set_sendtime(150);
                // 0x31 is below 128, so the flags take one varint byte after the tag 38 (field 7,
                // varint).
                m.set_flags(0x31);
            },
            "0A 02 'u1' 10 03 1A 02 'g1' 22 09 'TK:TxtMsg' 2A 02 '{}' 30 96 01 38 31"),
        CASE(
            "pulled-list", DownStreamMessages,
            [](sdk::DownStreamMessages& m) {
                // Each element is an embedded message of field 1: the tag 0A, then its length.
                // This one's records add up to 4 + 2 + 4 + 11 + 4 + 3 + 2 = 30, hence 1E.
                auto* a = m.add_list();
                a->set_fromuserid("u1");
                a->set_type(sdk::CHANNEL_GROUP);
                a->set_groupid("g1");
                a->set_objectname("TK:TxtMsg");
                a->set_content("{}");
                a->set_sendtime(150);
                a->set_flags(0x31);
                auto* b = m.add_list();
                b->set_fromuserid("u2");
                b->set_type(sdk::CHANNEL_PRIVATE);
                // This element sets no groupid, so it has no 1A record, and its records count 4 +
                // 2 + 3 + 2 + 2 + 2 = 15, hence 0F.
                b->set_objectname("o");
                b->set_content("");
                b->set_sendtime(1);
                b->set_flags(0);
                // synctime is field 2, so it is written as 10 05 after both list elements.
                m.set_synctime(5);
            },
            "0A 1E 0A 02 'u1' 10 03 1A 02 'g1' 22 09 'TK:TxtMsg' 2A 02 '{}' 30 96 01 38 31"
            " 0A 0F 0A 02 'u2' 10 01 22 01 'o' 2A 00 30 01 38 00"
            " 10 05"),

        // Discussions.
        CASE(
            "create-discussion", CreateDiscussionInput, [](sdk::CreateDiscussionInput& m) { m.set_name("team"); },
            "0A 04 'team'"),
        CASE(
            "created-discussion", CreateDiscussionOutput,
            [](sdk::CreateDiscussionOutput& m) { m.set_discussionid("d1"); }, "0A 02 'd1'"),
        CASE(
            "invite", ChannelInvitationInput,
            [](sdk::ChannelInvitationInput& m) {
                // Each repeated string is a record of its own with the tag 0A, in the order added.
                m.add_userids("u1");
                m.add_userids("u2");
            },
            "0A 02 'u1' 0A 02 'u2'"),
        CASE(
            "leave", LeaveChannelInput, [](sdk::LeaveChannelInput& m) { m.set_placeholder(0); }, "08 00"),
        CASE(
            "evict", ChannelEvictionInput, [](sdk::ChannelEvictionInput& m) { m.set_userid("u3"); }, "0A 02 'u3'"),
        CASE(
            "rename", RenameChannelInput, [](sdk::RenameChannelInput& m) { m.set_name("n"); }, "0A 01 'n'"),
        CASE(
            "discussion-info-query", ChannelInfoInput, [](sdk::ChannelInfoInput& m) { m.set_placeholder(0); }, "08 00"),
        CASE(
            "discussion-info", ChannelInfoOutput,
            [](sdk::ChannelInfoOutput& m) {
                m.set_type(sdk::CHANNEL_DISCUSSION);
                m.set_channelid("d1");
                m.set_channelname("n");
                m.set_creatorid("u1");
                // The repeated memberids (field 5) become two 2A records between creatorid and
                // invitestatus (field 6, tag 30).
                m.add_memberids("u1");
                m.add_memberids("u2");
                m.set_invitestatus(1);
            },
            "08 02 12 02 'd1' 1A 01 'n' 22 02 'u1' 2A 02 'u1' 2A 02 'u2' 30 01"),
        CASE(
            "invite-status", ModifyPermissionInput, [](sdk::ModifyPermissionInput& m) { m.set_invitestatus(1); },
            "08 01"),

        // Users.
        CASE(
            "user-info-query", GetUserInfoInput, [](sdk::GetUserInfoInput& m) { m.set_placeholder(1); }, "08 01"),
        CASE(
            "user-info", GetUserInfoOutput,
            [](sdk::GetUserInfoOutput& m) {
                m.set_userid("u1");
                m.set_username("Ann");
                m.set_portraituri("http://p");
            },
            "0A 02 'u1' 12 03 'Ann' 1A 08 'http://p'"),

        // Files.
        CASE(
            "upload-token-query", GetQNupTokenInput, [](sdk::GetQNupTokenInput& m) { m.set_type(sdk::FILE_AUDIO); },
            "08 02"),
        CASE(
            "upload-token", GetQNupTokenOutput,
            [](sdk::GetQNupTokenOutput& m) {
                m.set_stamp(150);
                m.set_token("t");
            },
            "08 96 01 12 01 't'"),
        CASE(
            "download-url-query", GetQNdownloadUrlInput,
            [](sdk::GetQNdownloadUrlInput& m) {
                // FILE_IMAGE is written as 01, and FILE_AUDIO in the upload-token query as 02.
                m.set_type(sdk::FILE_IMAGE);
                m.set_key("k");
            },
            "08 01 12 01 'k'"),
        CASE(
            "download-url", GetQNdownloadUrlOutput,
            [](sdk::GetQNdownloadUrlOutput& m) { m.set_downloadurl("http://f"); }, "0A 08 'http://f'"),

        // Blacklist and push blocking.
        CASE(
            "black-add", Add2BlackListInput, [](sdk::Add2BlackListInput& m) { m.set_userid("u2"); }, "0A 02 'u2'"),
        CASE(
            "black-remove", RemoveFromBlackListInput, [](sdk::RemoveFromBlackListInput& m) { m.set_userid("u2"); },
            "0A 02 'u2'"),
        CASE(
            "black-status", BlackListStatusInput, [](sdk::BlackListStatusInput& m) { m.set_userid("u2"); },
            "0A 02 'u2'"),
        CASE(
            "black-query", QueryBlackListInput, [](sdk::QueryBlackListInput& m) { m.set_placeholder(0); }, "08 00"),
        CASE(
            "black-list", QueryBlackListOutput,
            [](sdk::QueryBlackListOutput& m) {
                m.add_userids("u1");
                m.add_userids("u2");
            },
            "0A 02 'u1' 0A 02 'u2'"),
        CASE(
            "block-push", BlockPushInput, [](sdk::BlockPushInput& m) { m.set_targetid("t1"); }, "0A 02 't1'"),

        // Groups and chat rooms.
        CASE(
            "group", GroupInfo,
            [](sdk::GroupInfo& m) {
                // The same seven bytes appear, behind 0A 07, as each element of the groups case.
                m.set_id("g1");
                m.set_name("G");
            },
            "0A 02 'g1' 12 01 'G'"),
        CASE(
            "groups", GroupInput,
            [](sdk::GroupInput& m) {
                // Each element is 0A 02 'g1' (4 bytes) plus 12 01 'G' (3 bytes), so each is framed
                // as 0A 07. The next case sets nothing and expects no bytes at all. It parses back
                // because GroupInput has no required field.
                auto* a = m.add_groups();
                a->set_id("g1");
                a->set_name("G");
                auto* b = m.add_groups();
                b->set_id("g2");
                b->set_name("H");
            },
            "0A 07 0A 02 'g1' 12 01 'G' 0A 07 0A 02 'g2' 12 01 'H'"),
        CASE(
            "groups-none", GroupInput, [](sdk::GroupInput&) {}, ""),
        CASE(
            "group-hash", GroupHashInput,
            [](sdk::GroupHashInput& m) {
                m.set_userid("u1");
                // The 32-character hash gives the length 20 in hex.
                m.set_grouphashcode("0123456789abcdef0123456789abcdef");
            },
            "0A 02 'u1' 12 20 '0123456789abcdef0123456789abcdef'"),
        CASE(
            "group-hash-result", GroupHashOutput,
            [](sdk::GroupHashOutput& m) { m.set_result(sdk::GROUP_HASH_DIFFERS); }, "08 01"),
        CASE(
            "chat-room", ChrmInput, [](sdk::ChrmInput& m) { m.set_placeholder(0); }, "08 00"),
        CASE(
            "chat-room-pull", ChrmPullMsg,
            [](sdk::ChrmPullMsg& m) {
                m.set_time(150);
                // 20 is 14 in hex and takes one varint byte.
                m.set_count(20);
            },
            "08 96 01 10 14"),

        // Quiet hours.
        CASE(
            "quiet-add", AddUnpushPeriodInput,
            [](sdk::AddUnpushPeriodInput& m) {
                m.set_starttime("22:00:00");
                // -1 is sign-extended to 64 bits before it is written, so it takes a varint's full
                // ten bytes: nine FF and a final 01.
                m.set_spanminutes(-1);
            },
            "0A 08 '22:00:00' 10 FF FF FF FF FF FF FF FF FF 01"),
        CASE(
            "quiet-delete", DeleteUnpushPeriodInput, [](sdk::DeleteUnpushPeriodInput& m) { m.set_placeholder(0); },
            "08 00"),
        CASE(
            "quiet-query", QueryUnpushPeriodInput, [](sdk::QueryUnpushPeriodInput& m) { m.set_placeholder(0); },
            "08 00"),
        CASE(
            "quiet-period", QueryUnpushPeriodOutput,
            [](sdk::QueryUnpushPeriodOutput& m) {
                m.set_state(1);
                m.set_starttime("22:00");
                // 60 is 3C, and spanminutes, field 3, has the tag 18.
                m.set_spanminutes(60);
            },
            "08 01 12 05 '22:00' 18 3C"),

        // Defined by the server and carried in the schema, not used by the client.
        CASE(
            "channels-query", ChannelInfosInput,
            [](sdk::ChannelInfosInput& m) {
                m.set_index(1);
                m.set_count(2);
            },
            "08 01 10 02"),
        CASE(
            "channels", ChannelInfosOutput,
            [](sdk::ChannelInfosOutput& m) {
                // The embedded channel counts 2 + 3 + 2 + 2 + 2 = 11 bytes, hence 0A 0B. The empty
                // strings that were set still write 1A 00 and 22 00, and with no member ids there
                // is no 2A record.
                auto* c = m.add_channels();
                c->set_type(sdk::CHANNEL_PRIVATE);
                c->set_channelid("c");
                c->set_channelname("");
                c->set_creatorid("");
                c->set_invitestatus(0);
                m.set_total(1);
            },
            "0A 0B 08 01 12 01 'c' 1A 00 22 00 30 00 10 01"),
        CASE(
            "member", MemberInfo,
            [](sdk::MemberInfo& m) {
                m.set_userid("a");
                m.set_username("b");
                m.set_portraituri("c");
                m.set_extra("d");
            },
            "0A 01 'a' 12 01 'b' 1A 01 'c' 22 01 'd'"),
        CASE(
            "members-query", GroupMembersInput, [](sdk::GroupMembersInput& m) { m.set_index(1); }, "08 01"),
        CASE(
            "members", GroupMembersOutput,
            [](sdk::GroupMembersOutput& m) {
                // Four one-character strings at three bytes each make 12, hence 0A 0C; total
                // follows as 10 01.
                auto* a = m.add_members();
                a->set_userid("a");
                a->set_username("b");
                a->set_portraituri("c");
                a->set_extra("d");
                m.set_total(1);
            },
            "0A 0C 0A 01 'a' 12 01 'b' 1A 01 'c' 22 01 'd' 10 01"),
        CASE(
            "session-query", GetSessionIdInput, [](sdk::GetSessionIdInput& m) { m.set_placeholder(0); }, "08 00"),
        CASE(
            "session", GetSessionIdOutput, [](sdk::GetSessionIdOutput& m) { m.set_sessionid(7); }, "08 07"),
        CASE(
            "group-result", GroupOutput, [](sdk::GroupOutput& m) { m.set_result(0); }, "08 00"),
        CASE(
            "chat-room-result", ChrmOutput, [](sdk::ChrmOutput& m) { m.set_result(0); }, "08 00"),
    };
    return cases;
}

#undef CASE

// Its parameter is a GoldenCase, and it adds nothing to gtest's parameterized base.
class ProtoGolden : public ::testing::TestWithParam<GoldenCase> {};

// The message encodes to exactly the golden bytes, reports its full type name,
// and the golden bytes parse back into a complete message that encodes the same.
TEST_P(ProtoGolden, EncodesAndParsesTheGoldenBytes) {
    const GoldenCase& c = GetParam();
    // build returns a new message on each call, so nothing done here carries over into another run
    // of the same case.
    const std::unique_ptr<MessageLite> built = c.build();
    // messageName comes from stringizing Type in CASE, so this checks that each class reports its
    // schema name under the com.tokalo.sdk package.
    EXPECT_EQ(built->GetTypeName(), std::string("com.tokalo.sdk.") + c.messageName);

    std::string encoded;
    ASSERT_TRUE(encodeBody(*built, encoded));
    // Both sides go through hexOf, so a mismatch is printed as readable hex bytes.
    EXPECT_EQ(hexOf(encoded), hexOf(bytes(c.golden)));

    const std::string golden = bytes(c.golden);
    // New() makes an empty message of the built message's concrete type, so the golden bytes are
    // parsed into a fresh object.
    std::unique_ptr<MessageLite> parsed(built->New());
    // decodeBody also fails when a required field is missing, so this checks that each golden
    // holds a whole message.
    ASSERT_TRUE(decodeBody(*parsed, golden.data(), golden.size()));
    std::string again;
    ASSERT_TRUE(encodeBody(*parsed, again));
    // Encoding the parsed message again must give the golden bytes, so parsing drops nothing that
    // the encoder writes.
    EXPECT_EQ(hexOf(again), hexOf(golden));
}

// Test names come from the labels with each '-' turned into '_', because gtest takes only letters,
// digits and underscores in parameter names. The labels must also stay distinct after that change.
INSTANTIATE_TEST_SUITE_P(AllMessages, ProtoGolden, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             std::string name = info.param.label;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace
