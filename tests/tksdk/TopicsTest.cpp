// The topic table against the server's list of topics, kinds, targets, QoS and bodies.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protocol-stack/tksdk/Topics.h"

using namespace topics;

namespace {

// One row of the expected topic table. Rows are compared by position, so their order must be the
// order allTopics returns.
struct Expected {
    const char* name;
    TopicKind kind;
    TopicTarget target;
    int qos;
    const char* body;    // message name, "" for none
    const char* answer;  // message name, "" when the answer's payload is not read
};

// Short aliases keep each row of kExpected on one line.
constexpr TopicKind Up = TopicKind::Up;
constexpr TopicKind Down = TopicKind::Down;
constexpr TopicKind Query = TopicKind::Query;
constexpr TopicTarget Conv = TopicTarget::ConversationId;
constexpr TopicTarget None = TopicTarget::None;
constexpr TopicTarget Empty = TopicTarget::Empty;
constexpr TopicTarget Room = TopicTarget::ChatRoomId;
constexpr TopicTarget Group = TopicTarget::GroupId;
constexpr TopicTarget Disc = TopicTarget::DiscussionId;
constexpr TopicTarget Own = TopicTarget::OwnUserId;
constexpr TopicTarget User = TopicTarget::UserId;

// The "S" message variants carry QoS 0 and their "P" and "N" siblings QoS 1. Queries with an empty
// answer name have answers whose payload is not read.
const std::vector<Expected> kExpected = {
    {"ppMsgP", Up, Conv, 1, "UpStreamMessage", ""},
    {"ppMsgN", Up, Conv, 1, "UpStreamMessage", ""},
    {"ppMsgS", Up, Conv, 0, "UpStreamMessage", ""},
    {"pdMsgP", Up, Conv, 1, "UpStreamMessage", ""},
    {"pdMsgN", Up, Conv, 1, "UpStreamMessage", ""},
    {"pdMsgS", Up, Conv, 0, "UpStreamMessage", ""},
    {"pgMsgP", Up, Conv, 1, "UpStreamMessage", ""},
    {"pgMsgN", Up, Conv, 1, "UpStreamMessage", ""},
    {"pgMsgS", Up, Conv, 0, "UpStreamMessage", ""},
    {"pcMsgP", Up, Conv, 1, "UpStreamMessage", ""},
    {"pcMsgN", Up, Conv, 1, "UpStreamMessage", ""},
    {"pcMsgS", Up, Conv, 0, "UpStreamMessage", ""},
    {"chatMsg", Up, Conv, 1, "UpStreamMessage", ""},
    {"s_msg", Down, None, 0, "DownStreamMessage", ""},
    {"s_ntf", Down, None, 0, "NotifyMsg", ""},
    {"pullMsg", Query, Empty, 0, "SyncRequestMsg", "DownStreamMessages"},
    {"chrmPull", Query, Room, 0, "ChrmPullMsg", "DownStreamMessages"},
    {"uGcmpr", Query, Empty, 0, "GroupHashInput", "GroupHashOutput"},
    {"pGrps", Query, Empty, 0, "GroupInput", ""},
    {"joinGrp", Query, Group, 0, "GroupInput", "GroupHashOutput"},
    {"exitGrp", Query, Group, 0, "GroupInput", "GroupHashOutput"},
    {"joinChrm", Query, Room, 0, "ChrmInput", ""},
    {"exitChrm", Query, Room, 0, "ChrmInput", ""},
    {"blkPPush", Query, Own, 0, "BlockPushInput", ""},
    {"unblkPPush", Query, Own, 0, "BlockPushInput", ""},
    {"blkDPush", Query, Own, 0, "BlockPushInput", ""},
    {"unblkDPush", Query, Own, 0, "BlockPushInput", ""},
    {"qryPPush", Query, Own, 0, "BlockPushInput", ""},
    {"qryDPush", Query, Own, 0, "BlockPushInput", ""},
    {"userInf", Query, User, 0, "GetUserInfoInput", "GetUserInfoOutput"},
    {"crDiz", Query, Empty, 0, "CreateDiscussionInput", "CreateDiscussionOutput"},
    {"invtDiz", Query, Disc, 0, "ChannelInvitationInput", ""},
    {"dizInf", Query, Disc, 0, "ChannelInfoInput", "ChannelInfoOutput"},
    {"quitDiz", Query, Disc, 0, "LeaveChannelInput", ""},
    {"rename", Query, Disc, 1, "RenameChannelInput", ""},
    {"evctDiz", Query, Disc, 1, "ChannelEvictionInput", ""},
    {"pdOpen", Query, Disc, 1, "ModifyPermissionInput", ""},
    {"addBlack", Query, Own, 1, "Add2BlackListInput", ""},
    {"rmBlack", Query, Own, 1, "RemoveFromBlackListInput", ""},
    {"blackStat", Query, Own, 1, "BlackListStatusInput", ""},
    {"getBlack", Query, Own, 1, "QueryBlackListInput", "QueryBlackListOutput"},
    {"addUnpush", Query, Empty, 1, "AddUnpushPeriodInput", ""},
    {"delUnpush", Query, Empty, 1, "DeleteUnpushPeriodInput", ""},
    {"qryUnpush", Query, Empty, 1, "QueryUnpushPeriodInput", "QueryUnpushPeriodOutput"},
    {"qnTkn", Query, Empty, 0, "GetQNupTokenInput", "GetQNupTokenOutput"},
    {"qnUrl", Query, Empty, 0, "GetQNdownloadUrlInput", "GetQNdownloadUrlOutput"},
};

// A null prototype becomes "" so a topic without a body compares equal to qualified("").
std::string typeName(const google::protobuf::MessageLite* prototype) {
    return prototype ? prototype->GetTypeName() : "";
}

// An empty name stays empty instead of becoming the bare package prefix; any other name gets the
// "com.tokalo.sdk." prefix.
std::string qualified(const char* name) {
    return *name ? std::string("com.tokalo.sdk.") + name : "";
}

TEST(Topics, TableMatchesTheServersTopics) {
    const auto all = allTopics();
    // Sizes are asserted first so indexing kExpected by the position in all stays in range.
    ASSERT_EQ(all.size(), kExpected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Expected& e = kExpected[i];
        const TopicInfo& t = all[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(t.name, e.name);
        EXPECT_EQ(t.kind, e.kind);
        EXPECT_EQ(t.target, e.target);
        EXPECT_EQ(t.qos, e.qos);
        EXPECT_EQ(typeName(t.body), qualified(e.body));
        EXPECT_EQ(typeName(t.answer), qualified(e.answer));
    }
}

TEST(Topics, LookUpByExactName) {
    std::set<std::string_view> seen;
    for (const TopicInfo& t : allTopics()) {
        // insert returns false in second for a repeated name, so each topic name appears once.
        EXPECT_TRUE(seen.insert(t.name).second) << t.name;
        // The pointer comparison requires findTopic to return the very entry inside the table that
        // allTopics exposes.
        EXPECT_EQ(findTopic(t.name), &t);
    }
    // Lookup is exact: case, a trailing space and an embedded NUL counted in the view's length of
    // 8 all miss.
    EXPECT_EQ(findTopic("PULLMSG"), nullptr);
    EXPECT_EQ(findTopic("pullMsg "), nullptr);
    EXPECT_EQ(findTopic(""), nullptr);
    EXPECT_EQ(findTopic(std::string_view("pullMsg\0", 8)), nullptr);
}

// Prototypes make empty messages of the topic's answer type, as a peer or a
// command would when it builds or reads a body.
TEST(Topics, PrototypesMakeMessagesOfTheirType) {
    const TopicInfo* pull = findTopic("pullMsg");
    ASSERT_NE(pull, nullptr);
    // New makes a fresh message that the unique_ptr owns and deletes.
    std::unique_ptr<google::protobuf::MessageLite> answer(pull->answer->New());
    EXPECT_EQ(answer->GetTypeName(), "com.tokalo.sdk.DownStreamMessages");
    // A new message has no fields set, so it serializes to zero bytes.
    EXPECT_EQ(answer->ByteSizeLong(), 0u);
}

}  // namespace
