// The user-related commands of the messaging core:
// - CUserInfoCommand ("userInf"): a user's name and portrait, from the store
//   when allowed and complete, else from the server (stored on arrival).
// - The blacklist: CAddBlacklistCommand ("addBlack"), CRemoveBlacklistCommand
//   ("rmBlack"), CBlacklistStatusCommand ("blackStat", the answer's status is
//   the answer) and CBlacklistInfoCommand ("getBlack").
// - CBlockPushCommand: blocking, unblocking or asking about the pushes of one
//   conversation (six topics, chosen by BlockPushKind); successful answers
//   are kept in the store, and a question may be answered from it.
// - The quiet period: CAddPushSettingCommand ("addUnpush"),
//   CRemovePushSettingCommand ("delUnpush"), CQueryPushSettingCommand
//   ("qryUnpush").
// Failures always reach the listener as failures: a push-block question that
// the server or the transport could not answer is not reported as "not
// blocked".
//
// Thread contract: as CCommand (CCommand.h). CUserInfoCommand and
// CBlockPushCommand may complete on the caller's thread inside Encode when
// the store answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol-stack/tksdk/CAckCommand.h"

// Push-block values kept by the store for a conversation.
inline constexpr int32_t kPushBlocked = 100;
inline constexpr int32_t kPushNotBlocked = 1;
// The value BizAckListener hears for a user on the blacklist.
inline constexpr int kBlacklisted = 101;

// ---- Argument records (plain values, handed over once)

struct CUserInfoArgs {
    std::string userId;
    int32_t fetchRemote = 0;
    Answer<UserInfoListener> listener;
};

struct CBlacklistArgs {
    std::string userId;
    Answer<PublishAckListener> listener;
};

struct CBlacklistArgsEx {
    std::string userId;
    Answer<BizAckListener> listener;
};

struct CBlacklistInfoArgs {
    Answer<BlacklistInfoListener> listener;
};

// What a push-block request asks for.
enum class BlockPushRequest { Block, Unblock, Query };

// The operation kind: 0 "blkPPush", 1 "unblkPPush", 2 "blkDPush",
// 3 "unblkDPush", 4 "qryPPush", 5 "qryDPush". Categories 1, 5, 6 take the
// private kinds, 2, 3, 4 the discussion kinds; -1 for any other category.
int32_t BlockPushKind(int32_t categoryId, BlockPushRequest request);
// The topic of a kind ("qryPPush" for a kind outside 0..5).
const char* BlockPushTopic(int32_t kind);

struct CBlockPushArgs {
    std::string targetId;
    int32_t categoryId = 0;
    int32_t kind = 0;
    uint8_t askServer = 1;
    Answer<BizAckListener> listener;
};

struct CAddPushSettingArgs {
    std::string startTime;
    int32_t spanMinutes = 0;
    Answer<PublishAckListener> listener;
};

struct CRemovePushSettingArgs {
    Answer<PublishAckListener> listener;
};

struct CQueryPushSettingArgs {
    Answer<PushSettingListener> listener;
};

// ---- Commands

class CUserInfoCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CUserInfoArgs> args);
    void Encode() override;
    bool Decode() override;
    void Complete() override;

private:
    std::string askedId_;
    uint8_t fetchRemote_ = 0;
    uint8_t cached_ = 0;
    CUserRecord record_;
    Answer<UserInfoListener> listener_;
};

class CAddBlacklistCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CBlacklistArgs> args);
    void Encode() override;

protected:
    std::string otherId_;
};

class CRemoveBlacklistCommand : public CAddBlacklistCommand {
public:
    void Encode() override;
};

class CBlacklistStatusCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CBlacklistArgsEx> args);
    void Encode() override;
    bool Decode() override { return true; }
    void Complete() override;

private:
    std::string otherId_;
    Answer<BizAckListener> listener_;
};

class CBlacklistInfoCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CBlacklistInfoArgs> args);
    void Encode() override;
    // Joins the answered ids with "\n"; empty ids are skipped.
    bool Decode() override;
    void Complete() override;

private:
    Answer<BlacklistInfoListener> listener_;
    std::string blacklist_;
};

class CBlockPushCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CBlockPushArgs> args);
    void Encode() override;
    bool Decode() override { return true; }
    void Complete() override;

private:
    // Reports and retires the command.
    void Finish(int status, int value);

    int32_t kind_ = 0;
    std::string targetId_;
    int32_t categoryId_ = 0;
    uint8_t askServer_ = 1;
    std::string topic_;
    Answer<BizAckListener> listener_;
};

class CAddPushSettingCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CAddPushSettingArgs> args);
    void Encode() override;

private:
    std::string startTime_;
    int32_t spanMinutes_ = 0;
};

class CRemovePushSettingCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CRemovePushSettingArgs> args);
    void Encode() override;
};

class CQueryPushSettingCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CQueryPushSettingArgs> args);
    void Encode() override;
    bool Decode() override;
    void Complete() override;

private:
    Answer<PushSettingListener> listener_;
    std::string startTime_;
    int32_t spanMinutes_ = 0;
};
