/*
 * Turns the compile-time topic constants into one run-time table of TopicInfo records, which
 * allTopics returns whole and findTopic searches by name. Each record copies a constant's name,
 * kind, target and QoS, and points at the default instances of its body and answer types.
 */
#include "protocol-stack/tksdk/Topics.h"

#include <array>
#include <type_traits>

namespace topics {
namespace {

// NoBody has no protobuf default instance, so its side gets null.
template <class M>
const google::protobuf::MessageLite* prototype() {
    if constexpr (std::is_same_v<M, NoBody>) {
        return nullptr;
    } else {
        return &M::default_instance();
    }
}

template <class Body, class Answer>
TopicInfo info(const Topic<Body, Answer>& t) {
    return {t.name, t.kind, t.target, t.qos, prototype<Body>(), prototype<Answer>()};
}

const std::array<TopicInfo, 46>& table() {
    // The static is built once, on the first call, and lives for the whole program. A new topic
    // needs both a new info(...) entry and a larger 46. An extra entry alone fails to compile, and
    // a larger count alone leaves empty, null-typed records.
    static const std::array<TopicInfo, 46> all{
        info(kPpMsgP),     info(kPpMsgN),    info(kPpMsgS),     info(kPdMsgP),    info(kPdMsgN),   info(kPdMsgS),
        info(kPgMsgP),     info(kPgMsgN),    info(kPgMsgS),     info(kPcMsgP),    info(kPcMsgN),   info(kPcMsgS),
        info(kChatMsg),    info(kSMsg),      info(kSNtf),       info(kPullMsg),   info(kChrmPull), info(kUGcmpr),
        info(kPGrps),      info(kJoinGrp),   info(kExitGrp),    info(kJoinChrm),  info(kExitChrm), info(kBlkPPush),
        info(kUnblkPPush), info(kBlkDPush),  info(kUnblkDPush), info(kQryPPush),  info(kQryDPush), info(kUserInf),
        info(kCrDiz),      info(kInvtDiz),   info(kDizInf),     info(kQuitDiz),   info(kRename),   info(kEvctDiz),
        info(kPdOpen),     info(kAddBlack),  info(kRmBlack),    info(kBlackStat), info(kGetBlack), info(kAddUnpush),
        info(kDelUnpush),  info(kQryUnpush), info(kQnTkn),      info(kQnUrl),
    };
    return all;
}

}  // namespace

std::span<const TopicInfo> allTopics() {
    return table();
}

// This is a linear scan that returns the first exact match. The pointer stays valid for the life
// of the program.
const TopicInfo* findTopic(std::string_view name) {
    for (const TopicInfo& t : table()) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

}  // namespace topics
