// The topics of the messaging server and the wire-schema messages each carries.
//
// Every exchange with the server is a TMTP packet on a named topic: an "up"
// PUBLISH from the client (answered by a PUBACK with a status and a time), a
// "down" PUBLISH from the server, or a QUERY answered by a QUERYACK. Each topic
// is one `Topic<Body, Answer>` constant below: its name on the wire, its kind,
// what the packet's target id holds, the packet's QoS, the message type of the
// body it carries (`Body`) and of the answer's body (`Answer`). `NoBody` marks
// a side whose payload the client does not parse (a PUBACK; a QUERYACK whose
// status alone decides; a down publish, which is not answered).
//
// Commands use the typed constants:
//     using T = decltype(topics::kPullMsg);
//     T::Body request; ...; SendQuery(channel, topics::kPullMsg.name.data(), "", topics::kPullMsg.qos, ...);
//     T::Answer answer; decodeBody(answer, payload, length);
// `allTopics()` lists the same constants at run time (for peers and lookups).
//
// Thread contract: everything here is immutable; any thread may read it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

namespace topics {

namespace sdk = com::tokalo::sdk;

enum class TopicKind {
    Up,     // PUBLISH from the client, acknowledged by a PUBACK (status and server time)
    Down,   // PUBLISH from the server
    Query,  // QUERY from the client, answered by a QUERYACK
};

// What the packet's target-id text holds.
enum class TopicTarget {
    None,            // down publishes: the server's sender id, not used by the client
    ConversationId,  // target id of the conversation the message belongs to
    Empty,           // the empty text
    ChatRoomId,      // the chat room asked about (the current one for a pull)
    GroupId,
    DiscussionId,
    OwnUserId,  // the signed-in user's id
    UserId,     // the user asked about
};

// The side of a topic that carries no body the client reads.
struct NoBody {};

template <class BodyT, class AnswerT>
struct Topic {
    using Body = BodyT;
    using Answer = AnswerT;

    std::string_view name;
    TopicKind kind;
    TopicTarget target;
    int qos;
};

using ChatTopic = Topic<sdk::UpStreamMessage, NoBody>;
using DownTopic = Topic<sdk::DownStreamMessage, NoBody>;

// ---- Chat messages (up). The base word follows the conversation category
// (pp private, pd discussion, pg group, pc customer service; chat rooms publish on
// "chatMsg"), the suffix the transfer type; the "S" topics go with QoS 0.
inline constexpr ChatTopic kPpMsgP{"ppMsgP", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPpMsgN{"ppMsgN", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPpMsgS{"ppMsgS", TopicKind::Up, TopicTarget::ConversationId, 0};
inline constexpr ChatTopic kPdMsgP{"pdMsgP", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPdMsgN{"pdMsgN", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPdMsgS{"pdMsgS", TopicKind::Up, TopicTarget::ConversationId, 0};
inline constexpr ChatTopic kPgMsgP{"pgMsgP", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPgMsgN{"pgMsgN", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPgMsgS{"pgMsgS", TopicKind::Up, TopicTarget::ConversationId, 0};
inline constexpr ChatTopic kPcMsgP{"pcMsgP", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPcMsgN{"pcMsgN", TopicKind::Up, TopicTarget::ConversationId, 1};
inline constexpr ChatTopic kPcMsgS{"pcMsgS", TopicKind::Up, TopicTarget::ConversationId, 0};
inline constexpr ChatTopic kChatMsg{"chatMsg", TopicKind::Up, TopicTarget::ConversationId, 1};

// ---- Down: live messages and notices.
inline constexpr DownTopic kSMsg{"s_msg", TopicKind::Down, TopicTarget::None, 0};
inline constexpr Topic<sdk::NotifyMsg, NoBody> kSNtf{"s_ntf", TopicKind::Down, TopicTarget::None, 0};

// ---- Pulls.
inline constexpr Topic<sdk::SyncRequestMsg, sdk::DownStreamMessages> kPullMsg{"pullMsg", TopicKind::Query,
                                                                              TopicTarget::Empty, 0};
inline constexpr Topic<sdk::ChrmPullMsg, sdk::DownStreamMessages> kChrmPull{"chrmPull", TopicKind::Query,
                                                                            TopicTarget::ChatRoomId, 0};

// ---- Groups and chat rooms. joinGrp and exitGrp answer a GroupHashOutput whose value is not used.
inline constexpr Topic<sdk::GroupHashInput, sdk::GroupHashOutput> kUGcmpr{"uGcmpr", TopicKind::Query,
                                                                          TopicTarget::Empty, 0};
inline constexpr Topic<sdk::GroupInput, NoBody> kPGrps{"pGrps", TopicKind::Query, TopicTarget::Empty, 0};
inline constexpr Topic<sdk::GroupInput, sdk::GroupHashOutput> kJoinGrp{"joinGrp", TopicKind::Query,
                                                                       TopicTarget::GroupId, 0};
inline constexpr Topic<sdk::GroupInput, sdk::GroupHashOutput> kExitGrp{"exitGrp", TopicKind::Query,
                                                                       TopicTarget::GroupId, 0};
inline constexpr Topic<sdk::ChrmInput, NoBody> kJoinChrm{"joinChrm", TopicKind::Query, TopicTarget::ChatRoomId, 0};
inline constexpr Topic<sdk::ChrmInput, NoBody> kExitChrm{"exitChrm", TopicKind::Query, TopicTarget::ChatRoomId, 0};

// ---- Push blocking of a private (P) or discussion (D) conversation; the answer's status is the result.
using PushBlockTopic = Topic<sdk::BlockPushInput, NoBody>;
inline constexpr PushBlockTopic kBlkPPush{"blkPPush", TopicKind::Query, TopicTarget::OwnUserId, 0};
inline constexpr PushBlockTopic kUnblkPPush{"unblkPPush", TopicKind::Query, TopicTarget::OwnUserId, 0};
inline constexpr PushBlockTopic kBlkDPush{"blkDPush", TopicKind::Query, TopicTarget::OwnUserId, 0};
inline constexpr PushBlockTopic kUnblkDPush{"unblkDPush", TopicKind::Query, TopicTarget::OwnUserId, 0};
inline constexpr PushBlockTopic kQryPPush{"qryPPush", TopicKind::Query, TopicTarget::OwnUserId, 0};
inline constexpr PushBlockTopic kQryDPush{"qryDPush", TopicKind::Query, TopicTarget::OwnUserId, 0};

// ---- Users.
inline constexpr Topic<sdk::GetUserInfoInput, sdk::GetUserInfoOutput> kUserInf{"userInf", TopicKind::Query,
                                                                               TopicTarget::UserId, 0};

// ---- Discussions.
inline constexpr Topic<sdk::CreateDiscussionInput, sdk::CreateDiscussionOutput> kCrDiz{"crDiz", TopicKind::Query,
                                                                                       TopicTarget::Empty, 0};
inline constexpr Topic<sdk::ChannelInvitationInput, NoBody> kInvtDiz{"invtDiz", TopicKind::Query,
                                                                     TopicTarget::DiscussionId, 0};
inline constexpr Topic<sdk::ChannelInfoInput, sdk::ChannelInfoOutput> kDizInf{"dizInf", TopicKind::Query,
                                                                              TopicTarget::DiscussionId, 0};
inline constexpr Topic<sdk::LeaveChannelInput, NoBody> kQuitDiz{"quitDiz", TopicKind::Query, TopicTarget::DiscussionId,
                                                                0};
inline constexpr Topic<sdk::RenameChannelInput, NoBody> kRename{"rename", TopicKind::Query, TopicTarget::DiscussionId,
                                                                1};
inline constexpr Topic<sdk::ChannelEvictionInput, NoBody> kEvctDiz{"evctDiz", TopicKind::Query,
                                                                   TopicTarget::DiscussionId, 1};
inline constexpr Topic<sdk::ModifyPermissionInput, NoBody> kPdOpen{"pdOpen", TopicKind::Query,
                                                                   TopicTarget::DiscussionId, 1};

// ---- Blacklist; blackStat's answer status is the result.
inline constexpr Topic<sdk::Add2BlackListInput, NoBody> kAddBlack{"addBlack", TopicKind::Query, TopicTarget::OwnUserId,
                                                                  1};
inline constexpr Topic<sdk::RemoveFromBlackListInput, NoBody> kRmBlack{"rmBlack", TopicKind::Query,
                                                                       TopicTarget::OwnUserId, 1};
inline constexpr Topic<sdk::BlackListStatusInput, NoBody> kBlackStat{"blackStat", TopicKind::Query,
                                                                     TopicTarget::OwnUserId, 1};
inline constexpr Topic<sdk::QueryBlackListInput, sdk::QueryBlackListOutput> kGetBlack{"getBlack", TopicKind::Query,
                                                                                      TopicTarget::OwnUserId, 1};

// ---- Quiet hours.
inline constexpr Topic<sdk::AddUnpushPeriodInput, NoBody> kAddUnpush{"addUnpush", TopicKind::Query, TopicTarget::Empty,
                                                                     1};
inline constexpr Topic<sdk::DeleteUnpushPeriodInput, NoBody> kDelUnpush{"delUnpush", TopicKind::Query,
                                                                        TopicTarget::Empty, 1};
inline constexpr Topic<sdk::QueryUnpushPeriodInput, sdk::QueryUnpushPeriodOutput> kQryUnpush{
    "qryUnpush", TopicKind::Query, TopicTarget::Empty, 1};

// ---- Files: upload token and download address.
inline constexpr Topic<sdk::GetQNupTokenInput, sdk::GetQNupTokenOutput> kQnTkn{"qnTkn", TopicKind::Query,
                                                                               TopicTarget::Empty, 0};
inline constexpr Topic<sdk::GetQNdownloadUrlInput, sdk::GetQNdownloadUrlOutput> kQnUrl{"qnUrl", TopicKind::Query,
                                                                                       TopicTarget::Empty, 0};

// One topic seen at run time. `body` and `answer` are the default instances of
// the message types (`New()` makes an empty message of that type), or null for
// `NoBody`.
struct TopicInfo {
    std::string_view name;
    TopicKind kind;
    TopicTarget target;
    int qos;
    const google::protobuf::MessageLite* body;
    const google::protobuf::MessageLite* answer;
};

// Every topic above, in the order of this header.
std::span<const TopicInfo> allTopics();

// The topic named `name` (exact, case-sensitive), or null.
const TopicInfo* findTopic(std::string_view name);

}  // namespace topics
