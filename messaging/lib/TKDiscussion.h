// A discussion: an ad-hoc multi-user chat with its members.
// inviteStatus: 0 members may add members, 1 member invitation closed.
// Thread contract: a plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A plain value type whose members are all public; the factory below hands it out shared.
class TKDiscussion {
public:
    TKDiscussion() = default;
    // All arguments are taken by value and moved into the members, so callers can pass temporaries
    // without copies.
    TKDiscussion(std::string discussionId, std::string discussionName, std::string creatorId,
                 std::int32_t conversationType, std::vector<std::string> memberIdList, std::int32_t inviteStatus,
                 std::int32_t msgNotificationStatus)
        : discussionId(std::move(discussionId)),
          discussionName(std::move(discussionName)),
          creatorId(std::move(creatorId)),
          conversationType(conversationType),
          memberIdList(std::move(memberIdList)),
          inviteStatus(inviteStatus),
          pushMessageNotificationStatus(msgNotificationStatus) {}
    // Returns a new shared discussion built by the constructor above, with each argument forwarded
    // unchanged.
    static std::shared_ptr<TKDiscussion> initWithDiscussionId(std::string discussionId, std::string discussionName,
                                                              std::string creatorId, std::int32_t conversationType,
                                                              std::vector<std::string> memberIdList,
                                                              std::int32_t inviteStatus,
                                                              std::int32_t msgNotificationStatus) {
        return std::make_shared<TKDiscussion>(std::move(discussionId), std::move(discussionName), std::move(creatorId),
                                              conversationType, std::move(memberIdList), inviteStatus,
                                              msgNotificationStatus);
    }

    std::string discussionId;
    std::string discussionName;
    std::string creatorId;
    // This is a signed 32-bit value here, unlike the unsigned 64-bit type on a conversation
    // record.
    std::int32_t conversationType = 0;
    // Member ids are kept in the order given; duplicates are not removed.
    std::vector<std::string> memberIdList;
    std::int32_t inviteStatus = 0;
    // This holds the constructor's msgNotificationStatus argument, and it is zero when
    // default-constructed.
    std::int32_t pushMessageNotificationStatus = 0;
};
