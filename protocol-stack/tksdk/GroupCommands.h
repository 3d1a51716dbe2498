// The group and chat-room commands of the messaging core:
// - CSyncGroupCommand ("uGcmpr", then "pGrps"): compares the user's group
//   list with the server's by an MD5 digest of the sorted ids and sends the
//   whole list only when they differ; on success the stored groups become
//   the list.
// - CJoinGroupCommand ("joinGrp") and CQuitGroupCommand ("exitGrp"): one
//   group in, one group out of the store on success.
// - CJoinChatRoomCommand ("joinChrm") and CQuitChatRoomCommand ("exitChrm"):
//   once the server accepts, the room's stored conversation and messages are
//   cleared; a join makes the room the current one and pulls its newest
//   messages; a quit forgets the room when it is the current one.
// Each reports OnPublishAck(status) once to its (optional) listener and
// retires.
//
// Thread contract: as CCommand (CCommand.h). The argument records are plain
// values handed over once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol-stack/tksdk/CAckCommand.h"
#include "protocol-stack/tksdk/TargetEntry.h"

// The groups of a group command, sorted ascending by id in byte order (the
// names play no part), and the listener (not owned).
class CGroupArgs {
public:
    CGroupArgs(const TargetEntry* groups, int count, Answer<PublishAckListener> listener);
    virtual ~CGroupArgs();

    std::vector<TargetEntry> groups;
    Answer<PublishAckListener> listener;
};

// A chat room, its category (carried, not used: chat rooms are category 4),
// the number of recent messages to pull after a join (0 for a quit) and the
// listener (not owned).
class CChatRoomArgs {
public:
    CChatRoomArgs(std::string chatRoomId, int32_t categoryId, int32_t messageCount, Answer<PublishAckListener> listener)
        : chatRoomId(std::move(chatRoomId)),
          categoryId(categoryId),
          messageCount(messageCount),
          listener(std::move(listener)) {}
    virtual ~CChatRoomArgs() = default;

    std::string chatRoomId;
    int32_t categoryId;
    int32_t messageCount;
    Answer<PublishAckListener> listener;
};

// The digest the group synchronisation sends: the MD5, as 32 lower-case hex
// digits, of the ids of the sorted groups concatenated without separators.
std::string GroupListDigest(const std::vector<TargetEntry>& sortedGroups);

class CSyncGroupCommand : public CCommand {
public:
    void SetArgs(std::unique_ptr<CGroupArgs> args);
    void Encode() override;
    // Phase 0: reads GroupHashOutput; an answer that cannot be read is a
    // failure (903), never taken for "same lists".
    bool Decode() override;
    void Complete() override;

private:
    std::vector<TargetEntry> groups_;
    Answer<PublishAckListener> listener_;
    uint8_t matched_ = 0;
    int32_t phase_ = 0;  // 0 comparing, 1 publishing the list
};

class CJoinGroupCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CGroupArgs> args);
    void Encode() override;
    bool Decode() override;

protected:
    void OnAccepted(CStorage& store) override;
    std::vector<TargetEntry> groups_;
    uint8_t matched_ = 0;  // read from the answer, not used
};

class CQuitGroupCommand : public CJoinGroupCommand {
public:
    void Encode() override;

protected:
    void OnAccepted(CStorage& store) override;
};

class CJoinChatRoomCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CChatRoomArgs> args);
    void Encode() override;
    void Complete() override;

private:
    std::string chatRoomId_;
    int32_t categoryId_ = 0;
    int32_t messageCount_ = 0;
};

class CQuitChatRoomCommand : public CAckCommand {
public:
    void SetArgs(std::unique_ptr<CChatRoomArgs> args);
    void Encode() override;
    void Complete() override;

private:
    std::string chatRoomId_;
    int32_t categoryId_ = 0;
};
