// The discussion commands of the messaging core (discussions are
// conversations of category 2, stored in the group table):
// - CCreateInviteDiscussionCommand ("crDiz", then "invtDiz" to the new id):
//   creates a discussion and invites its first members; once both succeed
//   the discussion is stored (the user as creator and first member) and
//   OnCreated(id) follows, else OnError(status). A creation answer that
//   cannot be read (or names no discussion) is an error (903).
// - CInviteMemberDiscussionCommand ("invtDiz"), CQuitDiscussionCommand
//   ("quitDiz"), CRenameDiscussionCommand ("rename"),
//   CRemoveMemberDiscussionCommand ("evctDiz"), CInviteStatusDiscussionCommand
//   ("pdOpen"): on status 0 the stored discussion follows the change; then
//   OnPublishAck(status).
// - CDiscussionInfoCommand ("dizInf"): the record from the store when allowed
//   and complete, else from the server (stored on arrival).
//
// Thread contract: as CCommand (CCommand.h). A CDiscussionInfoCommand that
// answers from the store completes on the caller's thread inside Encode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol-stack/tksdk/CAckCommand.h"
#include "protocol-stack/tksdk/TargetEntry.h"

// The user ids in the id fields of `count` entries, in order.
std::vector<std::string> UserIdsOf(const TargetEntry* entries, int count);

// ---- Argument records (plain values, handed over once)

struct CCreateInviteDiscussionArgs {
    std::string name;
    std::vector<std::string> userIds;
    Answer<CreateDiscussionListener> listener;
};

struct CInviteMemberDiscussionArgs {
    std::string discussionId;
    std::vector<std::string> userIds;
    Answer<PublishAckListener> listener;
};

struct CDiscussionInfoArgs {
    std::string discussionId;
    int32_t categoryId = 0;
    int32_t fetchRemote = 0;
    Answer<DiscussionInfoListener> listener;
};

struct CQuitDiscussionArgs {
    std::string discussionId;
    Answer<PublishAckListener> listener;
};

struct CRenameDiscussionArgs {
    std::string discussionId;
    std::string name;
    Answer<PublishAckListener> listener;
};

struct CRemoveMemberDiscussionArgs {
    std::string discussionId;
    std::string userId;
    Answer<PublishAckListener> listener;
};

struct CInviteStatusDiscussionArgs {
    std::string discussionId;
    int32_t inviteStatus = 0;
    Answer<PublishAckListener> listener;
};

// ---- Commands

class CCreateInviteDiscussionCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CCreateInviteDiscussionArgs> args);
    void Encode() override;
    bool Decode() override;
    void Complete() override;

private:
    std::string name_;
    std::string createdId_;
    std::vector<std::string> userIds_;
    Answer<CreateDiscussionListener> listener_;
    uint8_t created_ = 0;
    int32_t phase_ = 0;  // 0 creating, 1 inviting
};

class CInviteMemberDiscussionCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CInviteMemberDiscussionArgs> args);
    void Encode() override;

protected:
    void OnAccepted(CStorage& store) override;

private:
    std::string discussionId_;
    std::vector<std::string> userIds_;
};

class CDiscussionInfoCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CDiscussionInfoArgs> args);
    void Encode() override;
    bool Decode() override;
    void Complete() override;

private:
    std::string discussionId_;
    int32_t categoryId_ = 0;  // kept, not used: discussions are category 2
    int32_t fetchRemote_ = 0;
    CDiscussionRecord record_;
    uint8_t cached_ = 0;
    Answer<DiscussionInfoListener> listener_;
};

class CQuitDiscussionCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CQuitDiscussionArgs> args);
    void Encode() override;

protected:
    void OnAccepted(CStorage& store) override;

private:
    std::string discussionId_;
};

class CRenameDiscussionCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CRenameDiscussionArgs> args);
    void Encode() override;

protected:
    void OnAccepted(CStorage& store) override;

private:
    std::string discussionId_;
    std::string name_;
};

class CRemoveMemberDiscussionCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CRemoveMemberDiscussionArgs> args);
    void Encode() override;

protected:
    void OnAccepted(CStorage& store) override;

private:
    std::string discussionId_;
    std::string memberId_;
};

class CInviteStatusDiscussionCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CInviteStatusDiscussionArgs> args);
    void Encode() override;

protected:
    void OnAccepted(CStorage& store) override;

private:
    std::string discussionId_;
    int32_t inviteStatus_ = 0;
};
