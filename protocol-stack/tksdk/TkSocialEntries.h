// The entry functions of the messaging core for groups, chat rooms,
// discussions, user information, the blacklist, per-conversation push
// blocking and the push quiet period. Each starts one server command
// (GroupCommands.h, DiscussionCommands.h, UserCommands.h) that answers once
// through the listener it was given; a few answer at once from the user's
// store.
//
// Conventions (those of TkEntries.h):
// - Texts are NUL-terminated UTF-8; a null text is a missing argument.
// - A refused entry does nothing else: no command, no store call. A listener
//   it was given hears its one answer at once: 10000 (tk_code::kNoClient)
//   when no client exists, 10002 (tk_code::kParameterError) for a missing or
//   malformed argument. An entry whose listener is null is refused without
//   an answer where it says "refused without a listener".
// - Listeners are not owned: the caller keeps each alive until it has heard
//   its one answer. The answer comes on the transport's thread, or before the
//   entry returns when it is given at once (store answers, refusals with a
//   code, 100 "channel was freed!" when there is no channel).
// - Arrays of TargetEntry are read up to `count` entries; only the id field
//   is read for user-id lists. A null array with a positive count, or a
//   negative count, is answered with 10002.
// - With the debug switch on, each entry prints "CC-Biz:Call " with its name
//   and arguments.
//
// Thread contract: any application thread may call the entries.
#pragma once

#include "protocol-stack/tksdk/Listeners.h"
#include "protocol-stack/tksdk/TargetEntry.h"

// ---- Groups ------------------------------------------------------------------

// Compares the user's groups (id and name) with the server's by digest and,
// when they differ, sends the whole list; on success the stored groups are
// replaced by `groups`. OnPublishAck(status) once. Refused without a client.
void SyncGroups(const TargetEntry* groups, int count, Answer<PublishAckListener> listener);
// Joins / quits one group; on success the group is stored / removed.
// OnPublishAck(status). Refused without a client.
void JoinGroup(TargetEntry group, Answer<PublishAckListener> listener);
void QuitGroup(TargetEntry group, Answer<PublishAckListener> listener);

// ---- Chat rooms ----------------------------------------------------------------

// Joins a chat room. Once the server accepts, the room's stored conversation
// and messages are cleared, the room becomes the current one and its newest
// `messageCount` messages are pulled. OnPublishAck(status). Refused without a
// client or room id. `categoryId` is carried but not used (always 4).
void JoinChatRoom(const char* chatRoomId, int categoryId, int messageCount, Answer<PublishAckListener> listener);
// Quits the named chat room. Once the server accepts, that room's stored
// conversation and messages are cleared; when it is the current room, the
// current room is forgotten and its pulls are canceled. OnPublishAck(status).
void QuitChatRoom(const char* chatRoomId, int categoryId, Answer<PublishAckListener> listener);

// ---- Discussions ---------------------------------------------------------------

// Creates a discussion named `name` and invites `count` users (ids in the id
// fields of `userIds`; 0 users is allowed). Once both steps succeed the
// discussion is stored and OnCreated(new id) follows; otherwise OnError(status)
// (903 when the creation answer cannot be read). Refused without a client,
// name or listener.
void CreateInviteDiscussion(const char* name, const TargetEntry* userIds, int count,
                            Answer<CreateDiscussionListener> listener);
// The following answer OnPublishAck(status) and change the stored discussion
// on success. Refused without a client, discussion id, (user id / name) or
// listener.
void InviteMemberToDiscussion(const char* discussionId, const TargetEntry* userIds, int count,
                              Answer<PublishAckListener> listener);
void QuitDiscussion(const char* discussionId, Answer<PublishAckListener> listener);
void RemoveMemberFromDiscussion(const char* discussionId, const char* userId, Answer<PublishAckListener> listener);
void RenameDiscussion(const char* discussionId, const char* name, Answer<PublishAckListener> listener);
void SetInviteStatus(const char* discussionId, int inviteStatus, Answer<PublishAckListener> listener);
// A discussion's record: from the store (before the entry returns) when
// `fetchRemote` is 0 and the store holds it with an id and a name, else from
// the server ("dizInf"), whose answer is stored. OnDiscussionInfo(record) or
// OnError(status); 21406 / 21407 also take the user out of the stored members.
// Refused without a client, discussion id or listener.
void GetDiscussionInfo(const char* discussionId, int categoryId, int fetchRemote,
                       Answer<DiscussionInfoListener> listener);

// ---- Users -------------------------------------------------------------------------

// A user's name and portrait: from the store when `fetchRemote` is 0 and the
// stored id, name and portrait are all non-empty, else from the server
// ("userInf"), whose answer is stored. OnResponse(id, name, portrait) or
// OnError(status). Refused without a client or listener; a null user id is
// answered OnError(10002); an empty one asks for the signed-in user.
void GetUserInfo(const char* userId, Answer<UserInfoListener> listener, int fetchRemote);

// ---- Blacklist ---------------------------------------------------------------------

// OnPublishAck(status). Refused without a client or user id.
void addToBlacklist(const char* userId, Answer<PublishAckListener> listener);
void removeFromBlacklist(const char* userId, Answer<PublishAckListener> listener);
// OnAck(0, 101) when the server answers 1, OnAck(0, 0) when it answers 0,
// OnAck(status, 0) for any other status. Refused without a client or user id.
void getBlacklistStatus(const char* userId, Answer<BizAckListener> listener);
// OnBlacklistInfo(ids joined by "\n", or null when the list is empty) or
// OnError(status). Refused without a client or listener.
void getBlacklist(Answer<BlacklistInfoListener> listener);

// ---- Push blocking of one conversation ---------------------------------------------

// Blocks (`block` != 0) or unblocks pushes of the conversation (targetId,
// categoryId). Success: OnAck(0, 100) for blocked, OnAck(0, 0) for unblocked,
// and the value is stored; a failure: OnAck(status, 0), nothing stored.
// Categories 1, 5, 6 use the private topics, 2, 3, 4 the discussion topics;
// any other category is answered OnAck(10002, 0). Refused without a client,
// target or listener.
void BlockGroup(const char* targetId, int categoryId, int block, Answer<BizAckListener> listener);
// Whether pushes of the conversation are blocked: OnAck(0, 100) blocked,
// OnAck(0, 0) not blocked, OnAck(status, 0) when the question failed (nothing
// stored then). With `value` (ask the server) 0 a stored answer is used
// without traffic. A chat room (category 4) is answered OnAck(0, 0) at once; a
// missing or empty target OnAck(10002, 0); a category outside 1..6
// OnAck(10002, 0). Refused without a client or listener.
void GetBlockPush(const char* targetId, int categoryId, int value, Answer<BizAckListener> listener);

// ---- Quiet period without pushes -----------------------------------------------------

// Sets the quiet period: `startTime` is passed to the server unchanged.
// OnPublishAck(status); without a client 10000, without a start time 10002.
// Refused without a listener.
void AddPushSetting(const char* startTime, int spanMinutes, Answer<PublishAckListener> listener);
// Removes the quiet period. OnPublishAck(status); without a client 10000.
void RemovePushSetting(Answer<PublishAckListener> listener);
// OnPushSetting(start time, span minutes) ("" and 0 when none is set) or
// OnError(status); without a client OnError(10000). Refused without a listener.
void QueryPushSetting(Answer<PushSettingListener> listener);
