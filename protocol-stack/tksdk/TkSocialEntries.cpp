/*
 * Implements the social entry functions as one pattern: each logs its call, fetches the
 * process-wide client, checks its listener and arguments, and either answers a refusal at once or
 * builds a command-specific argument object and starts a command with it. The argument check for
 * entry arrays and the three-step command start are shared by the helpers in the anonymous
 * namespace. The order of the checks differs by family: discussion, user, push-blocking and
 * quiet-period entries return silently on a null listener, while group, chat-room and blacklist
 * entries check the client first and leave a missing listener to AnswerRefusal. Each listener is
 * moved into its argument object, so the started command carries the only answer path.
 */
#include "protocol-stack/tksdk/TkSocialEntries.h"

#include <memory>
#include <string>

#include "protocol-stack/tksdk/DiscussionCommands.h"
#include "protocol-stack/tksdk/GroupCommands.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/UserCommands.h"
#include "protocol-stack/tksdk/detail/EntryHelpers.h"

using tksdk::detail::Client;
using tksdk::detail::Show;

namespace {
// Used only for the debug log; any nonzero flag prints "true", so a fetchRemote or block of 2 logs
// the same as 1.
const char* TrueFalse(int flag) {
    return flag ? "true" : "false";
}

// An array argument the entries can read: none, or `count` entries.
bool ArrayUsable(const TargetEntry* entries, int count) {
    // A null array is allowed only with count 0: (null, 0) passes, while (null, 3) or (ptr, -1)
    // fails and the caller answers 10002.
    return count >= 0 && (entries || count == 0);
}

// The life of every command: client, arguments, send.
template <class Command, class Args>
void Start(TokaloClient* client, std::unique_ptr<Args> args) {
    // The client and arguments are set before Launch because Launch takes the command by move;
    // after it, this function holds no pointer to the command.
    auto command = std::make_unique<Command>();
    command->SetClient(client);
    command->SetArgs(std::move(args));
    CCommand::Launch(std::move(command));
}
}  // namespace

// ---- Groups ------------------------------------------------------------------

void SyncGroups(const TargetEntry* groups, int count, Answer<PublishAckListener> listener) {
    // Only the count is logged, not the entries. There is no early return on a null listener, so
    // the command starts even without one.
    TkLog(130, "CC-Biz:Call SyncGroups(): count:%d\n", count);
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!ArrayUsable(groups, count)) return AnswerRefusal(listener, tk_code::kParameterError);
    // An empty list (count 0) passes ArrayUsable and is started like any other list.
    Start<CSyncGroupCommand>(c, std::make_unique<CGroupArgs>(groups, count, std::move(listener)));
}

void JoinGroup(TargetEntry group, Answer<PublishAckListener> listener) {
    TkLog(131, "CC-Biz:Call JoinGroup(): gid:%s gname:%s\n", group.Id().c_str(), group.Name().c_str());
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    // The group arrives by value, so &group with count 1 refers to this call's own copy; it reuses
    // the array form of CGroupArgs for a single group.
    Start<CJoinGroupCommand>(c, std::make_unique<CGroupArgs>(&group, 1, std::move(listener)));
}

void QuitGroup(TargetEntry group, Answer<PublishAckListener> listener) {
    TkLog(132, "CC-Biz:Call QuitGroup(): gid:%s gname:%s\n", group.Id().c_str(), group.Name().c_str());
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    Start<CQuitGroupCommand>(c, std::make_unique<CGroupArgs>(&group, 1, std::move(listener)));
}

// ---- Chat rooms ----------------------------------------------------------------

void JoinChatRoom(const char* chatRoomId, int categoryId, int messageCount, Answer<PublishAckListener> listener) {
    TkLog(133, "CC-Biz:Call JoinChatRoom(): targetId:%s messageCount:%d\n", Show(chatRoomId), messageCount);
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    // Only a null id is refused; an empty id passes and is sent.
    if (!chatRoomId) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CJoinChatRoomCommand>(
        c, std::make_unique<CChatRoomArgs>(chatRoomId, categoryId, messageCount, std::move(listener)));
}

void QuitChatRoom(const char* chatRoomId, int categoryId, Answer<PublishAckListener> listener) {
    TkLog(134, "CC-Biz:Call QuitChatRoom(): targetId:%s\n", Show(chatRoomId));
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!chatRoomId) return AnswerRefusal(listener, tk_code::kParameterError);
    // Quitting passes 0 in the slot where JoinChatRoom passes its messageCount.
    Start<CQuitChatRoomCommand>(c, std::make_unique<CChatRoomArgs>(chatRoomId, categoryId, 0, std::move(listener)));
}

// ---- Discussions ---------------------------------------------------------------

void CreateInviteDiscussion(const char* name, const TargetEntry* userIds, int count,
                            Answer<CreateDiscussionListener> listener) {
    TkLog(135, "CC-Biz:Call CreateInviteDiscussion(): discussionName:%s \n\n", Show(name));
    TokaloClient* c = Client();
    // The log line above is printed even when this silent return follows, so a logged call may
    // have no command and no answer.
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!name) return AnswerRefusal(listener, tk_code::kParameterError);
    if (!ArrayUsable(userIds, count)) return AnswerRefusal(listener, tk_code::kParameterError);
    // UserIdsOf gathers the id fields of the count entries; with count 0 the list is empty and the
    // discussion is still created.
    Start<CCreateInviteDiscussionCommand>(c, std::make_unique<CCreateInviteDiscussionArgs>(CCreateInviteDiscussionArgs{
                                                 name, UserIdsOf(userIds, count), std::move(listener)}));
}

void InviteMemberToDiscussion(const char* discussionId, const TargetEntry* userIds, int count,
                              Answer<PublishAckListener> listener) {
    TkLog(136, "CC-Biz:Call InviteMemberToDiscussion(): discussionId:%s \n\n", Show(discussionId));
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!discussionId) return AnswerRefusal(listener, tk_code::kParameterError);
    if (!ArrayUsable(userIds, count)) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CInviteMemberDiscussionCommand>(c, std::make_unique<CInviteMemberDiscussionArgs>(CInviteMemberDiscussionArgs{
                                                 discussionId, UserIdsOf(userIds, count), std::move(listener)}));
}

void QuitDiscussion(const char* discussionId, Answer<PublishAckListener> listener) {
    TkLog(137, "CC-Biz:Call QuitDiscussion(): discussionId:%s\n\n", Show(discussionId));
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!discussionId) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CQuitDiscussionCommand>(
        c, std::make_unique<CQuitDiscussionArgs>(CQuitDiscussionArgs{discussionId, std::move(listener)}));
}

void RemoveMemberFromDiscussion(const char* discussionId, const char* userId, Answer<PublishAckListener> listener) {
    TkLog(138, "CC-Biz:Call RemoveMemberFromDiscussion(): discussionId:%s userId:%s\n\n", Show(discussionId),
          Show(userId));
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    // Both texts are required; either one null refuses the call with 10002.
    if (!discussionId || !userId) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CRemoveMemberDiscussionCommand>(c, std::make_unique<CRemoveMemberDiscussionArgs>(CRemoveMemberDiscussionArgs{
                                                 discussionId, userId, std::move(listener)}));
}

void GetDiscussionInfo(const char* discussionId, int categoryId, int fetchRemote,
                       Answer<DiscussionInfoListener> listener) {
    TkLog(139, "CC-Biz:Call GetDiscussionInfo(): discussionId:%s\n\n", Show(discussionId));
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!discussionId) return AnswerRefusal(listener, tk_code::kParameterError);
    // fetchRemote goes into the arguments unchanged, so the choice between store and server is
    // made by the command.
    Start<CDiscussionInfoCommand>(c, std::make_unique<CDiscussionInfoArgs>(CDiscussionInfoArgs{
                                         discussionId, categoryId, fetchRemote, std::move(listener)}));
}

void RenameDiscussion(const char* discussionId, const char* name, Answer<PublishAckListener> listener) {
    TkLog(141, "CC-Biz:Call RenameDiscussion(): discussionId:%s discussionName:%s \n\n", Show(discussionId),
          Show(name));
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!discussionId || !name) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CRenameDiscussionCommand>(
        c, std::make_unique<CRenameDiscussionArgs>(CRenameDiscussionArgs{discussionId, name, std::move(listener)}));
}

void SetInviteStatus(const char* discussionId, int inviteStatus, Answer<PublishAckListener> listener) {
    TkLog(142, "CC-Biz:Call SetInviteStatus(): discussionId:%s,inviteStatus:%d \n\n", Show(discussionId), inviteStatus);
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!discussionId) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CInviteStatusDiscussionCommand>(c, std::make_unique<CInviteStatusDiscussionArgs>(CInviteStatusDiscussionArgs{
                                                 discussionId, inviteStatus, std::move(listener)}));
}

// ---- Users -------------------------------------------------------------------------

void GetUserInfo(const char* userId, Answer<UserInfoListener> listener, int fetchRemote) {
    TkLog(143, "CC-Biz:Call GetUserInfo() userId[%s] fetchRemote[%s]\n\n", Show(userId), TrueFalse(fetchRemote));
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    // Only null is refused here. An empty id passes this check, and the header says it then asks
    // for the signed-in user.
    if (!userId) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CUserInfoCommand>(c,
                            std::make_unique<CUserInfoArgs>(CUserInfoArgs{userId, fetchRemote, std::move(listener)}));
}

// ---- Blacklist ---------------------------------------------------------------------

void addToBlacklist(const char* userId, Answer<PublishAckListener> listener) {
    TkLog(144, "CC-Biz:Call addToBlacklist(): targetId:%s\n\n", Show(userId));
    TokaloClient* c = Client();
    // The blacklist entries have no null-listener return; per the TkEntries.h convention,
    // AnswerRefusal without a listener answers nothing.
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!userId) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CAddBlacklistCommand>(c, std::make_unique<CBlacklistArgs>(CBlacklistArgs{userId, std::move(listener)}));
}

void removeFromBlacklist(const char* userId, Answer<PublishAckListener> listener) {
    TkLog(145, "CC-Biz:Call removeFromBlacklist(): targetId:%s\n\n", Show(userId));
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!userId) return AnswerRefusal(listener, tk_code::kParameterError);
    Start<CRemoveBlacklistCommand>(c, std::make_unique<CBlacklistArgs>(CBlacklistArgs{userId, std::move(listener)}));
}

void getBlacklistStatus(const char* userId, Answer<BizAckListener> listener) {
    TkLog(146, "CC-Biz:Call getBlacklistStatus(): targetId:%s\n\n", Show(userId));
    TokaloClient* c = Client();
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!userId) return AnswerRefusal(listener, tk_code::kParameterError);
    // The status question uses the Ex argument type because its answer goes to a BizAckListener
    // rather than a PublishAckListener.
    Start<CBlacklistStatusCommand>(c,
                                   std::make_unique<CBlacklistArgsEx>(CBlacklistArgsEx{userId, std::move(listener)}));
}

void getBlacklist(Answer<BlacklistInfoListener> listener) {
    TkLog(147, "CC-Biz:Call getBlacklist()\n\n");
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    Start<CBlacklistInfoCommand>(c, std::make_unique<CBlacklistInfoArgs>(CBlacklistInfoArgs{std::move(listener)}));
}

// ---- Push blocking -------------------------------------------------------------------

void BlockGroup(const char* targetId, int categoryId, int block, Answer<BizAckListener> listener) {
    TkLog(148, "CC-Biz:Call BlockGroup(): targetId:%s categoryId:%d block:%s\n\n", Show(targetId), categoryId,
          TrueFalse(block));
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!targetId) return AnswerRefusal(listener, tk_code::kParameterError);
    // A negative kind means the category has no push topic. That refusal calls OnAck(10002, 0)
    // directly instead of going through AnswerRefusal.
    int32_t kind = BlockPushKind(categoryId, block ? BlockPushRequest::Block : BlockPushRequest::Unblock);
    if (kind < 0) return (void)listener.answer(&BizAckListener::OnAck, tk_code::kParameterError, 0);
    // BlockGroup always passes 1 in the slot where GetBlockPush passes its normalized value flag.
    Start<CBlockPushCommand>(
        c, std::make_unique<CBlockPushArgs>(CBlockPushArgs{targetId, categoryId, kind, 1, std::move(listener)}));
}

void GetBlockPush(const char* targetId, int categoryId, int value, Answer<BizAckListener> listener) {
    TkLog(149, "CC-Biz:Call GetBlockPush(): targetId:%s categoryId:%d\n\n", Show(targetId), categoryId);
    TokaloClient* c = Client();
    if (!listener) return;
    if (!c) return AnswerRefusal(listener, tk_code::kNoClient);
    // Unlike the other entries, an empty target is refused as well as a null one, and the answer
    // goes straight to OnAck(10002, 0).
    if (!targetId || !*targetId) return (void)listener.answer(&BizAckListener::OnAck, tk_code::kParameterError, 0);
    // Pushes of a chat room are never blocked.
    if (categoryId == TK_CHATROOM) return (void)listener.answer(&BizAckListener::OnAck, tk_code::kOk, 0);
    // The chat-room shortcut above comes first, so category 4 never reaches BlockPushKind in this
    // entry.
    int32_t kind = BlockPushKind(categoryId, BlockPushRequest::Query);
    if (kind < 0) return (void)listener.answer(&BizAckListener::OnAck, tk_code::kParameterError, 0);
    // value is narrowed to 0 or 1 before it is stored as uint8_t; for example, 7 becomes 1 and the
    // server is asked.
    Start<CBlockPushCommand>(
        c, std::make_unique<CBlockPushArgs>(
               CBlockPushArgs{targetId, categoryId, kind, static_cast<uint8_t>(value ? 1 : 0), std::move(listener)}));
}

// ---- Quiet period -----------------------------------------------------------------------

void AddPushSetting(const char* startTime, int spanMinutes, Answer<PublishAckListener> listener) {
    TkLog(150, "CC-Biz:Call AddPushSetting() startTime:%s min:%d\n\n", Show(startTime), spanMinutes);
    // Quiet-period entries test the listener before fetching the client, so a null listener causes
    // no client lookup at all.
    if (!listener) return;
    TokaloClient* c = Client();
    // Without a client, 10000 is given through OnPublishAck directly, while a missing start time
    // below goes through AnswerRefusal.
    if (!c) return (void)listener.answer(&PublishAckListener::OnPublishAck, tk_code::kNoClient);
    if (!startTime) return AnswerRefusal(listener, tk_code::kParameterError);
    // Neither startTime's format nor spanMinutes is checked here; any span, even zero or negative,
    // is passed to the command.
    Start<CAddPushSettingCommand>(
        c, std::make_unique<CAddPushSettingArgs>(CAddPushSettingArgs{startTime, spanMinutes, std::move(listener)}));
}

void RemovePushSetting(Answer<PublishAckListener> listener) {
    TkLog(151, "CC-Biz:Call RemovePushSetting()\n\n");
    if (!listener) return;
    TokaloClient* c = Client();
    if (!c) return (void)listener.answer(&PublishAckListener::OnPublishAck, tk_code::kNoClient);
    Start<CRemovePushSettingCommand>(
        c, std::make_unique<CRemovePushSettingArgs>(CRemovePushSettingArgs{std::move(listener)}));
}

void QueryPushSetting(Answer<PushSettingListener> listener) {
    TkLog(152, "CC-Biz:Call QueryPushSetting()\n\n");
    if (!listener) return;
    TokaloClient* c = Client();
    // The failure path of PushSettingListener is OnError, so the no-client case calls it with
    // 10000 instead of an acknowledgement.
    if (!c) return (void)listener.answer(&PushSettingListener::OnError, tk_code::kNoClient);
    Start<CQueryPushSettingCommand>(
        c, std::make_unique<CQueryPushSettingArgs>(CQueryPushSettingArgs{std::move(listener)}));
}
