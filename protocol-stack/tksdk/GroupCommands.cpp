/*
 * Runs the group and chat-room commands. Each Encode sends one query built from the argument
 * record. Complete applies an accepted result, and for group join and quit the store change is in
 * OnAccepted. The sync command works in two phases in one object: a digest comparison and, only
 * when the lists differ, a publish of the whole list. Chat-room commands also move the client's
 * current room and its pulls. SetArgs moves the listener and data out of the record once, and a
 * null record leaves the command empty.
 */
#include "protocol-stack/tksdk/GroupCommands.h"

#include <algorithm>

#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/Topics.h"

namespace sdk = com::tokalo::sdk;

namespace {
// Each group goes in with its id and name, in the list's sorted order.
sdk::GroupInput GroupBody(const std::vector<TargetEntry>& groups) {
    sdk::GroupInput body;
    for (const TargetEntry& g : groups) {
        sdk::GroupInfo* info = body.add_groups();
        info->set_id(g.Id());
        info->set_name(g.Name());
    }
    return body;
}

// The id of the last group: the target of a join or quit.
std::string LastGroupId(const std::vector<TargetEntry>& groups) {
    // An empty list gives an empty target id.
    return groups.empty() ? std::string() : groups.back().Id();
}

// The room id travels as Query's second argument, so the body carries only a fixed placeholder.
sdk::ChrmInput ChatRoomBody() {
    sdk::ChrmInput body;
    body.set_placeholder(0);
    return body;
}

// Removes the room's conversation row and its messages under category TK_CHATROOM; callers check
// first that the store is open.
void ClearChatRoom(CStorage& store, const std::string& chatRoomId) {
    store.RemoveConversation(chatRoomId, TK_CHATROOM);
    store.ClearMessages(chatRoomId, TK_CHATROOM);
}
}  // namespace

// ---- Argument records ----------------------------------------------------------

CGroupArgs::CGroupArgs(const TargetEntry* entries, int count, Answer<PublishAckListener> listener)
    : listener(std::move(listener)) {
    // A null array or a count of 0 or less gives an empty list, not an error.
    if (entries && count > 0) groups.assign(entries, entries + count);
    // Byte order of the ids, as strcmp compares them (std::string compares
    // its chars as unsigned, like strcmp).
    std::sort(groups.begin(), groups.end(), [](const TargetEntry& a, const TargetEntry& b) { return a.Id() < b.Id(); });
}

CGroupArgs::~CGroupArgs() {
    groups.clear();
}

// Example: ids "a10", "a2" and "b" in byte order give the input "a10a2b". Any other order of the
// same ids gives another digest, so the list must be sorted as CGroupArgs does.
std::string GroupListDigest(const std::vector<TargetEntry>& sortedGroups) {
    std::string ids;
    for (const TargetEntry& g : sortedGroups) ids += g.Id();
    return CMd5(ids).HexDigest();
}

// ---- Group-list synchronisation ----------------------------------------------------

void CSyncGroupCommand::SetArgs(std::unique_ptr<CGroupArgs> args) {
    if (!args) return;
    groups_ = std::move(args->groups);
    listener_ = std::move(args->listener);
}

void CSyncGroupCommand::Encode() {
    // Phase 0 sends only the user id and the digest; phase 1 sends every group's id and name.
    if (phase_ == 0) {
        sdk::GroupHashInput body;
        body.set_userid(userId_);
        body.set_grouphashcode(GroupListDigest(groups_));
        Query(topics::kUGcmpr.name, "", topics::kUGcmpr.qos, 0, body);
    } else {
        Query(topics::kPGrps.name, "", topics::kPGrps.qos, 0, GroupBody(groups_));
    }
}

bool CSyncGroupCommand::Decode() {
    // The phase 1 answer is not read and always decodes.
    if (phase_ != 0) return true;
    sdk::GroupHashOutput answer;
    if (!DecodeAnswer(answer)) return false;
    // Only GROUP_HASH_MATCH counts as equal; any other result makes Complete send the list.
    matched_ = answer.result() == sdk::GROUP_HASH_MATCH ? 1 : 0;
    return true;
}

void CSyncGroupCommand::Complete() {
    const int status = Status();
    // Trace: when the digest differs, phase 1 sends the list, and an answer of 0 makes the stored
    // groups the list before the listener hears 0. When the digest matches, the listener hears 0
    // at once and the store is untouched. A failure in either phase is reported without touching
    // the store.
    if (phase_ == 0 && status == tk_code::kOk && !matched_) {
        // The lists differ: send ours in the same command. Encode may
        // complete (and retire) this command before it returns.
        phase_ = 1;
        Encode();
        return;
    }
    // The store is written only when it is open, but the listener still hears the status.
    if (phase_ == 1 && status == tk_code::kOk && client_ && client_->Store().IsOpen())
        client_->Store().SyncGroups(groups_);
    listener_.answer(&PublishAckListener::OnPublishAck, status);
    Retire();
}

// ---- Join and quit a group -------------------------------------------------------------

void CJoinGroupCommand::SetArgs(std::unique_ptr<CGroupArgs> args) {
    if (!args) return;
    groups_ = std::move(args->groups);
    listener_ = std::move(args->listener);
}

void CJoinGroupCommand::Encode() {
    // The topic target is the last id after sorting, while the body names every group.
    Query(topics::kJoinGrp.name, LastGroupId(groups_), topics::kJoinGrp.qos, 0, GroupBody(groups_));
}

// The answer is read as GroupHashOutput, and matched_ is stored but not used. CQuitGroupCommand
// inherits SetArgs and this Decode, so quit answers are read the same way.
bool CJoinGroupCommand::Decode() {
    sdk::GroupHashOutput answer;
    if (!DecodeAnswer(answer)) return false;
    matched_ = answer.result() == sdk::GROUP_HASH_MATCH ? 1 : 0;
    return true;
}

void CJoinGroupCommand::OnAccepted(CStorage& store) {
    store.AddGroups(groups_);
}

void CQuitGroupCommand::Encode() {
    Query(topics::kExitGrp.name, LastGroupId(groups_), topics::kExitGrp.qos, 0, GroupBody(groups_));
}

void CQuitGroupCommand::OnAccepted(CStorage& store) {
    store.RemoveGroups(groups_);
}

// ---- Chat rooms ------------------------------------------------------------------------

void CJoinChatRoomCommand::SetArgs(std::unique_ptr<CChatRoomArgs> args) {
    if (!args) return;
    chatRoomId_ = std::move(args->chatRoomId);
    categoryId_ = args->categoryId;
    messageCount_ = args->messageCount;
    listener_ = std::move(args->listener);
}

void CJoinChatRoomCommand::Encode() {
    Query(topics::kJoinChrm.name, chatRoomId_, topics::kJoinChrm.qos, 0, ChatRoomBody());
}

void CJoinChatRoomCommand::Complete() {
    const int status = Status();
    if (status == tk_code::kOk && client_) {
        // The room starts without local history, once the server has let
        // the user in (a refused join keeps what was stored).
        if (client_->Store().IsOpen()) ClearChatRoom(client_->Store(), chatRoomId_);
        // The room becomes the current one, the running chat command is cancelled, and a pull of
        // messageCount_ messages starts from 0.
        client_->SetChatRoomId(chatRoomId_);
        client_->CancelChatCommand();
        client_->StartChatPull(0, messageCount_);
    }
    listener_.answer(&PublishAckListener::OnPublishAck, status);
    Retire();
}

void CQuitChatRoomCommand::SetArgs(std::unique_ptr<CChatRoomArgs> args) {
    if (!args) return;
    chatRoomId_ = std::move(args->chatRoomId);
    categoryId_ = args->categoryId;
    listener_ = std::move(args->listener);
}

void CQuitChatRoomCommand::Encode() {
    Query(topics::kExitChrm.name, chatRoomId_, topics::kExitChrm.qos, 0, ChatRoomBody());
}

void CQuitChatRoomCommand::Complete() {
    const int status = Status();
    if (status == tk_code::kOk && client_) {
        // The room quit is the one named; the current room (when another)
        // keeps its rows and its pulls.
        if (client_->Store().IsOpen()) ClearChatRoom(client_->Store(), chatRoomId_);
        if (client_->ChatRoomId() == chatRoomId_) {
            client_->SetChatRoomId("");
            client_->CancelChatCommand();
        }
    }
    // A refused quit leaves the store and the current room as they were; the listener hears the
    // status either way.
    listener_.answer(&PublishAckListener::OnPublishAck, status);
    Retire();
}
