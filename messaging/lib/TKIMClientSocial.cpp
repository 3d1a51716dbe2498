// TKIMClient: groups, chat rooms, discussions, the blacklist, push settings
// and user information.
#include "messaging/lib/TKGroup.h"
#include "messaging/lib/TKIMClient.h"

#include <memory>
#include "messaging/lib/TKIMListeners.h"
#include "messaging/lib/detail/TKIMState.h"
#include "platform/Text.h"
#include "protocol-stack/tksdk/TkSocialEntries.h"
#include "protocol-stack/tksdk/TokaloClient.h"

using tkdetail::imState;

namespace {

// User ids as core records; nothing when an id does not fit or the list is
// too long.
std::optional<std::vector<TargetEntry>> userEntries(const std::vector<std::string>& ids) {
    // One id that TargetEntry::Make rejects discards the whole list, and so does a list longer
    // than kMaxUserIds; every entry carries an empty name.
    if (ids.size() > TKIMClient::kMaxUserIds) return std::nullopt;
    std::vector<TargetEntry> out(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!TargetEntry::Make(ids[i], "", out[i])) return std::nullopt;
    }
    return out;
}

// Same conversion for one id and name; nothing when Make refuses them.
std::optional<TargetEntry> entry(const std::string& id, const std::string& name) {
    TargetEntry e;
    if (!TargetEntry::Make(id, name, e)) return std::nullopt;
    return e;
}

// Without a core the entries answer nobody: no adapter is made then.
bool coreStarted() {
    // Every call below that checks this returns silently without a core, so neither block nor
    // delegate runs in that case.
    return TokaloClient::Instance() != nullptr;
}

// Reports a parameter error to the caller's error block, if one was given.
void refuse(const TKIMClient::ErrorBlock& error) {
    if (error) error(tk_code::kParameterError);
}

}  // namespace

// ---- Groups and chat rooms -------------------------------------------------------------

void TKIMClient::syncGroups(const std::vector<std::shared_ptr<TKGroup>>& groups, VoidBlock completion,
                            ErrorBlock error) {
    // With no core or no groups the call returns without calling either block. A null group, one
    // that Make refuses, or one too many ends the call through refuse: the limit check runs before
    // each push, so with a limit of N the first N groups are kept and the N+1th fails the whole
    // call. Nothing is sent unless every group converts.
    if (!coreStarted()) return;
    if (groups.empty()) return;
    std::vector<TargetEntry> entries;
    for (const auto& g : groups) {
        auto e = g ? entry(g->groupId, g->groupName.value_or("")) : std::nullopt;
        if (!e || entries.size() == kMaxGroups) return refuse(error);
        entries.push_back(*e);
    }
    SyncGroups(entries.data(), static_cast<int>(entries.size()),
               std::make_unique<TKGroupOperationListener>(std::move(completion), std::move(error)));
}

// A missing group name is sent as empty. As elsewhere in this file, an empty id returns silently,
// while an id that Make refuses reports a parameter error.
void TKIMClient::joinGroup(const std::string& groupId, const std::optional<std::string>& groupName,
                           VoidBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (groupId.empty()) return;
    auto e = entry(groupId, groupName.value_or(""));
    if (!e) return refuse(error);
    JoinGroup(*e, std::make_unique<TKGroupOperationListener>(std::move(completion), std::move(error)));
}

// No name is needed to quit, so the entry carries an empty one.
void TKIMClient::quitGroup(const std::string& groupId, VoidBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (groupId.empty()) return;
    auto e = entry(groupId, "");
    if (!e) return refuse(error);
    QuitGroup(*e, std::make_unique<TKGroupOperationListener>(std::move(completion), std::move(error)));
}

void TKIMClient::joinChatRoom(const std::string& chatRoomId, int32_t messageCount, VoidBlock completion,
                              ErrorBlock error) {
    if (!coreStarted()) return;
    // A negative message count returns silently; otherwise the count goes to the core together
    // with the chat room type.
    if (chatRoomId.empty() || messageCount < 0) return;
    JoinChatRoom(chatRoomId.c_str(), TKConversationTypeChatRoom, messageCount,
                 std::make_unique<TKChatRoomOperationListener>(std::move(completion), std::move(error)));
}

void TKIMClient::quitChatRoom(const std::string& chatRoomId, VoidBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (chatRoomId.empty()) return;
    // The room's history is cleared by the core once the server accepts the
    // quit, never before: a refused quit keeps it.
    QuitChatRoom(chatRoomId.c_str(), TKConversationTypeChatRoom,
                 std::make_unique<TKChatRoomOperationListener>(std::move(completion), std::move(error)));
}

// ---- Discussions ---------------------------------------------------------------------------

namespace {
// Shared by both createDiscussion overloads. A bad member list is answered through the listener's
// own OnError; the name is cut to at most kDiscussionNameOnCreate UTF-16 units before it reaches
// the core.
void create(const std::string& name, const std::vector<std::string>& userIdList,
            std::unique_ptr<TKCreateDiscussionListener> listener) {
    auto entries = userEntries(userIdList);
    if (!entries) {
        listener->OnError(tk_code::kParameterError);
        return;
    }
    std::string cut = platform::utf16Prefix(name, TKIMClient::kDiscussionNameOnCreate);
    CreateInviteDiscussion(cut.c_str(), entries->data(), static_cast<int>(entries->size()), std::move(listener));
}
}  // namespace

// Block form; name and member list must both be non-empty, or nothing happens and no block runs.
void TKIMClient::createDiscussion(const std::string& name, const std::vector<std::string>& userIdList,
                                  DiscussionBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (name.empty() || userIdList.empty()) return;
    create(name, userIdList, std::make_unique<TKCreateDiscussionListener>(std::move(completion), std::move(error)));
}

// Delegate form, with the same checks as the block form.
void TKIMClient::createDiscussion(const std::string& name, const std::vector<std::string>& userIdList,
                                  std::shared_ptr<TKCreateDiscussionDelegate> delegate, TKObject object) {
    if (!coreStarted()) return;
    if (name.empty() || userIdList.empty()) return;
    create(name, userIdList, std::make_unique<TKCreateDiscussionListener>(std::move(delegate), std::move(object)));
}

// Members are converted as in create; a refused list reports a parameter error and nothing is
// sent. The listener is given the discussion id to report back.
void TKIMClient::addMemberToDiscussion(const std::string& discussionId, const std::vector<std::string>& userIdList,
                                       DiscussionBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (discussionId.empty() || userIdList.empty()) return;
    auto entries = userEntries(userIdList);
    if (!entries) return refuse(error);
    InviteMemberToDiscussion(
        discussionId.c_str(), entries->data(), static_cast<int>(entries->size()),
        std::make_unique<TKOperateDiscussionListener>(discussionId, "", std::move(completion), std::move(error)));
}

void TKIMClient::removeMemberFromDiscussion(const std::string& discussionId, const std::string& userId,
                                            DiscussionBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (discussionId.empty() || userId.empty()) return;
    RemoveMemberFromDiscussion(
        discussionId.c_str(), userId.c_str(),
        std::make_unique<TKOperateDiscussionListener>(discussionId, "", std::move(completion), std::move(error)));
}

void TKIMClient::quitDiscussion(const std::string& discussionId, DiscussionBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (discussionId.empty()) return;
    // Only the quit passes "quit" to the listener; adding and removing members pass an empty
    // string.
    QuitDiscussion(discussionId.c_str(), std::make_unique<TKOperateDiscussionListener>(
                                             discussionId, "quit", std::move(completion), std::move(error)));
}

void TKIMClient::getDiscussion(const std::string& discussionId, DiscussionBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (discussionId.empty()) return;
    // The block form always passes 0 here and never consumes the flag that the delegate form
    // reads.
    GetDiscussionInfo(discussionId.c_str(), TKConversationTypeDiscussion, 0,
                      std::make_unique<TKDiscussionInfoListener>(std::move(completion), std::move(error)));
}

void TKIMClient::getDiscussion(const std::string& discussionId, std::shared_ptr<TKGetDiscussionDelegate> delegate,
                               TKObject object) {
    if (!coreStarted()) return;
    if (discussionId.empty()) return;
    // The flag is set when a discussion notification arrives and is cleared here in the same step,
    // so only the first delegate request after such a notification passes 1; later ones pass 0
    // until the next notification.
    bool fetch = imState().fetchDiscussionFromServer.exchange(false);
    GetDiscussionInfo(discussionId.c_str(), TKConversationTypeDiscussion, fetch ? 1 : 0,
                      std::make_unique<TKDiscussionInfoListener>(std::move(delegate), std::move(object)));
}

// Always passes 1 and forwards discussionId as given, including an empty one. The receive listener
// calls this with null blocks when a discussion notification arrives.
void TKIMClient::refreshDiscussion(const std::string& discussionId, DiscussionBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    GetDiscussionInfo(discussionId.c_str(), TKConversationTypeDiscussion, 1,
                      std::make_unique<TKDiscussionInfoListener>(std::move(completion), std::move(error)));
}

void TKIMClient::setDiscussionName(const std::string& discussionId, const std::optional<std::string>& name,
                                   VoidBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (discussionId.empty()) return;
    std::optional<std::string> cut;
    // A missing name reaches the core as a null pointer; a given one is cut to
    // kDiscussionNameOnRename UTF-16 units, so an empty name is sent as an empty string.
    if (name) cut = platform::utf16Prefix(*name, kDiscussionNameOnRename);
    RenameDiscussion(discussionId.c_str(), cut ? cut->c_str() : nullptr,
                     std::make_unique<TKOperationAckListener>(std::move(completion), std::move(error)));
}

void TKIMClient::setDiscussionInviteStatus(const std::string& discussionId, bool isOpen, VoidBlock completion,
                                           ErrorBlock error) {
    if (!coreStarted()) return;
    if (discussionId.empty()) return;
    // The flag is inverted on the way down: open is sent as 0 and closed as 1.
    SetInviteStatus(discussionId.c_str(), isOpen ? 0 : 1,
                    std::make_unique<TKSetInviteStatusListener>(discussionId, std::move(completion), std::move(error)));
}

// ---- Push blocking, blacklist, quiet hours -------------------------------------------

void TKIMClient::setConversationNotificationStatus(uint64_t conversationType, const std::string& targetId,
                                                   bool isBlocked, StatusBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (targetId.empty()) return;
    // Blocked is sent as 1 and unblocked as 0.
    BlockGroup(targetId.c_str(), static_cast<int>(conversationType), isBlocked ? 1 : 0,
               std::make_unique<TKStatusAckListener>(std::move(completion), std::move(error)));
}

void TKIMClient::getConversationNotificationStatus(uint64_t conversationType, const std::string& targetId,
                                                   StatusBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (targetId.empty()) return;
    GetBlockPush(targetId.c_str(), static_cast<int>(conversationType), 0,
                 std::make_unique<TKStatusAckListener>(std::move(completion), std::move(error)));
}

// The leading :: calls the core's global function of the same name instead of this member; the
// same holds for the other blacklist calls below.
void TKIMClient::addToBlacklist(const std::string& userId, VoidBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (userId.empty()) return;
    ::addToBlacklist(userId.c_str(),
                     std::make_unique<TKBlackListOperationListener>(std::move(completion), std::move(error)));
}

void TKIMClient::removeFromBlacklist(const std::string& userId, VoidBlock completion, ErrorBlock error) {
    if (!coreStarted()) return;
    if (userId.empty()) return;
    ::removeFromBlacklist(userId.c_str(),
                          std::make_unique<TKBlackListOperationListener>(std::move(completion), std::move(error)));
}

void TKIMClient::getBlacklistStatus(const std::string& userId, std::function<void(int32_t)> completion,
                                    ErrorBlock error) {
    if (!coreStarted()) return;
    if (userId.empty()) return;
    ::getBlacklistStatus(userId.c_str(),
                         std::make_unique<TKBlackListStatusListener>(std::move(completion), std::move(error)));
}

// Takes no input beyond the blocks, so only the core check applies.
void TKIMClient::getBlacklist(std::function<void(std::optional<std::vector<std::string>>)> completion,
                              ErrorBlock error) {
    if (!coreStarted()) return;
    ::getBlacklist(std::make_unique<TKBlacklistInfoListener>(std::move(completion), std::move(error)));
}

// The three quiet-hours calls go to the core without the coreStarted check that the other calls
// make. A missing start time is sent as a null pointer.
void TKIMClient::setConversationNotificationQuietHours(const std::optional<std::string>& startTime, int32_t spanMins,
                                                       VoidBlock completion, ErrorBlock error) {
    AddPushSetting(
        startTime ? startTime->c_str() : nullptr, spanMins,
        std::make_unique<TKPublishAckPushSettiongOperationListener>(std::move(completion), std::move(error)));
}

void TKIMClient::removeConversationNotificationQuietHours(VoidBlock completion, ErrorBlock error) {
    RemovePushSetting(
        std::make_unique<TKPublishAckPushSettiongOperationListener>(std::move(completion), std::move(error)));
}

void TKIMClient::getConversationNotificationQuietHours(
    std::function<void(std::optional<std::string>, int32_t)> completion, ErrorBlock error) {
    QueryPushSetting(std::make_unique<TKPushSettingOperationListener>(std::move(completion), std::move(error)));
}

// ---- User info --------------------------------------------------------------------------------

void TKIMClient::getUserInfo(const std::string& userId, UserInfoBlock completion, ErrorBlock error) {
    // Both overloads send 0 as the last argument and share one listener type, built from either
    // blocks or a delegate.
    if (!coreStarted()) return;
    if (userId.empty()) return;
    GetUserInfo(userId.c_str(), std::make_unique<TKUserInfoOutputListener>(std::move(completion), std::move(error)), 0);
}

void TKIMClient::getUserInfo(const std::string& userId, std::shared_ptr<TKGetUserInfoDelegate> delegate,
                             TKObject object) {
    if (!coreStarted()) return;
    if (userId.empty()) return;
    GetUserInfo(userId.c_str(), std::make_unique<TKUserInfoOutputListener>(std::move(delegate), std::move(object)), 0);
}
