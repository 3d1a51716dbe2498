/*
 * Implements the discussion commands: create-and-invite, inviting and removing members, fetching
 * the discussion record, quitting, renaming and changing the invite status. Each SetArgs moves its
 * arguments out of the args object and ignores a null one; Encode sends one query on a fixed
 * topic, with the discussion id as target, and bodies built from those fields. Commands with
 * OnAccepted mirror the same change into the local store. The create command runs in two phases,
 * creation then invitation, and the info command can answer from the store without any query.
 */
#include "protocol-stack/tksdk/DiscussionCommands.h"

#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/Topics.h"

namespace sdk = com::tokalo::sdk;

std::vector<std::string> UserIdsOf(const TargetEntry* entries, int count) {
    std::vector<std::string> ids;
    // A null array or a count of zero or less gives an empty list.
    if (!entries || count <= 0) return ids;
    ids.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ids.push_back(entries[i].Id());
    return ids;
}

namespace {
sdk::ChannelInvitationInput InvitationBody(const std::vector<std::string>& userIds) {
    sdk::ChannelInvitationInput body;
    for (const std::string& id : userIds) body.add_userids(id);
    return body;
}

// Texts joined by "\n", a separator only between non-empty runs.
std::string JoinIds(const std::string& first, const std::vector<std::string>& rest) {
    // E.g. first "u1" with rest {"a","b"} gives "u1\na\nb"; first "" with rest {"a"} gives "a".
    std::string text = first;
    for (const std::string& id : rest) {
        if (!text.empty()) text += "\n";
        text += id;
    }
    return text;
}
}  // namespace

// ---- Create and invite -------------------------------------------------------------

void CCreateInviteDiscussionCommand::SetArgs(std::unique_ptr<CCreateInviteDiscussionArgs> args) {
    if (!args) return;
    name_ = std::move(args->name);
    userIds_ = std::move(args->userIds);
    listener_ = std::move(args->listener);
}

void CCreateInviteDiscussionCommand::Encode() {
    // Phase 0 creates the discussion with no target; phase 1 invites the users into the id learned
    // in phase 0.
    if (phase_ == 0) {
        sdk::CreateDiscussionInput body;
        body.set_name(name_);
        Query(topics::kCrDiz.name, "", topics::kCrDiz.qos, 0, body);
    } else {
        Query(topics::kInvtDiz.name, createdId_, topics::kInvtDiz.qos, 0, InvitationBody(userIds_));
    }
}

bool CCreateInviteDiscussionCommand::Decode() {
    // The invitation answer carries nothing needed, so phase 1 accepts it without reading.
    if (phase_ != 0) return true;
    sdk::CreateDiscussionOutput answer;
    // An answer that cannot be read, or names no discussion, leaves nothing
    // to invite into: the creation is reported as failed.
    if (!DecodeAnswer(answer)) return false;
    if (answer.discussionid().empty()) return false;
    createdId_ = answer.discussionid();
    created_ = 1;
    return true;
}

void CCreateInviteDiscussionCommand::Complete() {
    const int status = Status();
    // Phase 1 only starts when phase 0 succeeded and Decode recorded an id; otherwise control
    // falls through to the listener with phase 0, which gets OnError.
    if (phase_ == 0 && status == tk_code::kOk && created_) {
        // Encode may complete (and retire) this command before it returns.
        phase_ = 1;
        Encode();
        return;
    }
    if (phase_ == 1 && status == tk_code::kOk) {
        CDiscussionRecord record;
        record.discussionId = createdId_;
        record.name = name_;
        record.category = TK_DISCUSSION;
        // The creating user is recorded as admin and listed first among the members, ahead of the
        // invited ids.
        record.adminId = userId_;
        record.inviteStatus = 0;
        record.memberIds = JoinIds(userId_, userIds_);
        if (client_ && client_->Store().IsOpen()) client_->Store().SaveGroupInfo(createdId_, TK_DISCUSSION, record);
        TkLog(140, "discussionId:%s\n", createdId_.c_str());
    }
    // The lambda picks OnCreated only for a successful invitation phase; any other ending, in
    // either phase, reports the status through OnError.
    listener_.answer([&](CreateDiscussionListener& l) {
        if (phase_ == 1 && status == tk_code::kOk)
            l.OnCreated(createdId_.c_str());
        else
            l.OnError(status);
    });
    Retire();
}

// ---- Invite members ------------------------------------------------------------------

void CInviteMemberDiscussionCommand::SetArgs(std::unique_ptr<CInviteMemberDiscussionArgs> args) {
    if (!args) return;
    discussionId_ = std::move(args->discussionId);
    userIds_ = std::move(args->userIds);
    listener_ = std::move(args->listener);
}

void CInviteMemberDiscussionCommand::Encode() {
    Query(topics::kInvtDiz.name, discussionId_, topics::kInvtDiz.qos, 0, InvitationBody(userIds_));
}

void CInviteMemberDiscussionCommand::OnAccepted(CStorage& store) {
    store.AddMembers(discussionId_, TK_DISCUSSION, userIds_);
}

// ---- Discussion record -------------------------------------------------------------------

void CDiscussionInfoCommand::SetArgs(std::unique_ptr<CDiscussionInfoArgs> args) {
    if (!args) return;
    discussionId_ = std::move(args->discussionId);
    // An empty discussion id falls back to the user's own id.
    if (discussionId_.empty()) discussionId_ = userId_;
    categoryId_ = args->categoryId;
    fetchRemote_ = args->fetchRemote;
    listener_ = std::move(args->listener);
}

void CDiscussionInfoCommand::Encode() {
    // Both are reset so a reused command never reports an earlier record or cache flag.
    cached_ = 0;
    record_ = CDiscussionRecord{};
    if (fetchRemote_ == 0 && client_) {
        CDiscussionRecord stored;
        // A stored record is used only when it has both id and name and a listener exists to
        // receive it; otherwise the query goes out.
        if (client_->Store().GetGroupInfo(discussionId_, TK_DISCUSSION, &stored) && !stored.discussionId.empty() &&
            !stored.name.empty() && listener_) {
            record_ = std::move(stored);
            cached_ = 1;
            // Completing straight from Encode skips the network; Complete sees cached_ and treats
            // the status as OK.
            Complete();
            return;
        }
    }
    sdk::ChannelInfoInput body;
    body.set_placeholder(0);
    Query(topics::kDizInf.name, discussionId_, topics::kDizInf.qos, 0, body);
}

bool CDiscussionInfoCommand::Decode() {
    sdk::ChannelInfoOutput answer;
    if (!DecodeAnswer(answer)) return false;
    record_.discussionId = answer.channelid();
    record_.name = answer.channelname();
    record_.adminId = answer.creatorid();
    record_.category = answer.type();
    record_.inviteStatus = answer.invitestatus();
    std::vector<std::string> members(answer.memberids().begin(), answer.memberids().end());
    // Members are joined by "\n" with no leading separator.
    record_.memberIds = JoinIds("", members);
    if (client_ && client_->Store().IsOpen())
        client_->Store().SaveGroupInfo(answer.channelid(), TK_DISCUSSION, record_);
    return true;
}

void CDiscussionInfoCommand::Complete() {
    const int status = cached_ ? tk_code::kOk : Status();
    // Either not-member status means the user has left the discussion, so the stored membership is
    // dropped before the error is reported.
    if ((status == tk_code::kNotMember || status == tk_code::kNotMemberOther) && client_ && client_->Store().IsOpen())
        client_->Store().RemoveOwnMembership(discussionId_, TK_DISCUSSION);
    listener_.answer([&](DiscussionInfoListener& l) {
        if (status == tk_code::kOk)
            l.OnDiscussionInfo(record_);
        else
            l.OnError(status);
    });
    Retire();
}

// ---- Quit, rename, remove a member, invite status --------------------------------------

void CQuitDiscussionCommand::SetArgs(std::unique_ptr<CQuitDiscussionArgs> args) {
    if (!args) return;
    discussionId_ = std::move(args->discussionId);
    listener_ = std::move(args->listener);
}

void CQuitDiscussionCommand::Encode() {
    sdk::LeaveChannelInput body;
    body.set_placeholder(0);
    Query(topics::kQuitDiz.name, discussionId_, topics::kQuitDiz.qos, 0, body);
}

void CQuitDiscussionCommand::OnAccepted(CStorage& store) {
    store.RemoveConversation(discussionId_, TK_DISCUSSION);
}

void CRenameDiscussionCommand::SetArgs(std::unique_ptr<CRenameDiscussionArgs> args) {
    if (!args) return;
    discussionId_ = std::move(args->discussionId);
    name_ = std::move(args->name);
    listener_ = std::move(args->listener);
}

void CRenameDiscussionCommand::Encode() {
    sdk::RenameChannelInput body;
    body.set_name(name_);
    Query(topics::kRename.name, discussionId_, topics::kRename.qos, 0, body);
}

void CRenameDiscussionCommand::OnAccepted(CStorage& store) {
    store.RenameGroup(discussionId_, TK_DISCUSSION, name_);
}

void CRemoveMemberDiscussionCommand::SetArgs(std::unique_ptr<CRemoveMemberDiscussionArgs> args) {
    if (!args) return;
    discussionId_ = std::move(args->discussionId);
    memberId_ = std::move(args->userId);
    listener_ = std::move(args->listener);
}

void CRemoveMemberDiscussionCommand::Encode() {
    sdk::ChannelEvictionInput body;
    body.set_userid(memberId_);
    Query(topics::kEvctDiz.name, discussionId_, topics::kEvctDiz.qos, 0, body);
}

void CRemoveMemberDiscussionCommand::OnAccepted(CStorage& store) {
    // The single removed id is passed as a one-element list.
    store.RemoveMembers(discussionId_, TK_DISCUSSION, {memberId_});
}

void CInviteStatusDiscussionCommand::SetArgs(std::unique_ptr<CInviteStatusDiscussionArgs> args) {
    if (!args) return;
    discussionId_ = std::move(args->discussionId);
    inviteStatus_ = args->inviteStatus;
    listener_ = std::move(args->listener);
}

void CInviteStatusDiscussionCommand::Encode() {
    sdk::ModifyPermissionInput body;
    body.set_invitestatus(inviteStatus_);
    Query(topics::kPdOpen.name, discussionId_, topics::kPdOpen.qos, 0, body);
}

void CInviteStatusDiscussionCommand::OnAccepted(CStorage& store) {
    store.SetInviteStatus(discussionId_, inviteStatus_);
}
