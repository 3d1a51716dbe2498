/*
 * Implements the user-related commands on the CCommand lifecycle. SetArgs takes over an argument
 * record; Encode builds a protobuf body and sends it with Query; Decode, where needed, parses the
 * answer; and Complete reports to the listener and calls Retire. The user-info and push-block
 * commands may instead answer from the client's store inside Encode, and they write successful
 * server answers back to it. The commands derived from CAckCommand define only SetArgs and Encode.
 */
#include "protocol-stack/tksdk/UserCommands.h"

#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/Topics.h"

namespace sdk = com::tokalo::sdk;

// ---- User info -------------------------------------------------------------------

void CUserInfoCommand::SetArgs(std::unique_ptr<CUserInfoArgs> args) {
    // A null record leaves every field at its default; the same guard opens each SetArgs below.
    if (!args) return;
    // An empty id asks about userId_ instead.
    askedId_ = args->userId.empty() ? userId_ : std::move(args->userId);
    fetchRemote_ = args->fetchRemote ? 1 : 0;
    listener_ = std::move(args->listener);
}

void CUserInfoCommand::Encode() {
    cached_ = 0;
    record_ = CUserRecord{};
    // The store is tried only when the caller did not ask for a remote fetch, which is the default
    // of CUserInfoArgs.
    if (!fetchRemote_ && client_) {
        CUserRecord stored;
        // A stored record counts only if its id, name and portrait are all non-empty and a
        // listener is set. For example, a record with an empty portrait URL still goes to the
        // server.
        if (client_->Store().GetUserInfo(askedId_, &stored) && !stored.userId.empty() && !stored.name.empty() &&
            !stored.portraitUrl.empty() && listener_) {
            record_ = std::move(stored);
            // cached_ makes Complete report kOk without reading Status, because no answer packet
            // exists. Complete runs here, on the caller's thread, before Encode returns.
            cached_ = 1;
            Complete();
            return;
        }
    }
    sdk::GetUserInfoInput body;
    body.set_placeholder(1);
    Query(topics::kUserInf.name, askedId_, topics::kUserInf.qos, 0, body);
}

bool CUserInfoCommand::Decode() {
    sdk::GetUserInfoOutput answer;
    if (!DecodeAnswer(answer)) return false;
    record_.userId = answer.userid();
    record_.name = answer.username();
    record_.portraitUrl = answer.portraituri();
    // The record is stored under the id the server returned, not under askedId_. Without an open
    // store it is only reported.
    if (client_ && client_->Store().IsOpen()) client_->Store().SaveUserInfo(answer.userid(), record_);
    return true;
}

void CUserInfoCommand::Complete() {
    const int status = cached_ ? tk_code::kOk : Status();
    listener_.answer([&](UserInfoListener& l) {
        if (status == tk_code::kOk)
            l.OnResponse(record_.userId.c_str(), record_.name.c_str(), record_.portraitUrl.c_str());
        else
            l.OnError(status);
    });
    Retire();
}

// ---- Blacklist -------------------------------------------------------------------

void CAddBlacklistCommand::SetArgs(std::unique_ptr<CBlacklistArgs> args) {
    if (!args) return;
    otherId_ = std::move(args->userId);
    listener_ = std::move(args->listener);
}

void CAddBlacklistCommand::Encode() {
    sdk::Add2BlackListInput body;
    body.set_userid(otherId_);
    // The packet's target is userId_, and the other user travels in the body.
    // CRemoveBlacklistCommand inherits SetArgs and otherId_ and differs only in topic and body
    // type.
    Query(topics::kAddBlack.name, userId_, topics::kAddBlack.qos, 0, body);
}

void CRemoveBlacklistCommand::Encode() {
    sdk::RemoveFromBlackListInput body;
    body.set_userid(otherId_);
    Query(topics::kRmBlack.name, userId_, topics::kRmBlack.qos, 0, body);
}

void CBlacklistStatusCommand::SetArgs(std::unique_ptr<CBlacklistArgsEx> args) {
    if (!args) return;
    otherId_ = std::move(args->userId);
    listener_ = std::move(args->listener);
}

void CBlacklistStatusCommand::Encode() {
    sdk::BlackListStatusInput body;
    body.set_userid(otherId_);
    Query(topics::kBlackStat.name, userId_, topics::kBlackStat.qos, 0, body);
}

void CBlacklistStatusCommand::Complete() {
    const int status = Status();
    listener_.answer([&](BizAckListener& l) {
        // Status 1 means the user is blacklisted and becomes kOk with kBlacklisted (101). Any
        // other status passes through with value 0, so kOk means not blacklisted.
        if (status == 1)
            l.OnAck(tk_code::kOk, kBlacklisted);
        else
            l.OnAck(status, 0);
    });
    Retire();
}

void CBlacklistInfoCommand::SetArgs(std::unique_ptr<CBlacklistInfoArgs> args) {
    if (!args) return;
    listener_ = std::move(args->listener);
}

void CBlacklistInfoCommand::Encode() {
    sdk::QueryBlackListInput body;
    body.set_placeholder(0);
    Query(topics::kGetBlack.name, userId_, topics::kGetBlack.qos, 0, body);
}

bool CBlacklistInfoCommand::Decode() {
    sdk::QueryBlackListOutput answer;
    if (!DecodeAnswer(answer)) return false;
    blacklist_.clear();
    // An empty id is skipped: the ids after it still belong to the list.
    for (const std::string& id : answer.userids()) {
        if (id.empty()) continue;
        // For example, the ids "a", "", "b" give "a\nb"; a separator goes only between kept ids.
        if (!blacklist_.empty()) blacklist_ += "\n";
        blacklist_ += id;
    }
    return true;
}

void CBlacklistInfoCommand::Complete() {
    const int status = Status();
    listener_.answer([&](BlacklistInfoListener& l) {
        if (status == tk_code::kOk)
            l.OnBlacklistInfo(blacklist_.empty() ? nullptr : blacklist_.c_str());
        else
            l.OnError(status);
    });
    Retire();
}

// ---- Push blocking -------------------------------------------------------------------

int32_t BlockPushKind(int32_t categoryId, BlockPushRequest request) {
    // {private kind, discussion kind} per request.
    static constexpr int32_t kKinds[3][2] = {{0, 2}, {1, 3}, {4, 5}};
    // Any request other than Block or Unblock takes the query row.
    const int row = request == BlockPushRequest::Block ? 0 : request == BlockPushRequest::Unblock ? 1 : 2;
    // For example, category 3 with Unblock picks row 1, column 1, which is kind 3 ("unblkDPush");
    // category 7 gives -1.
    switch (categoryId) {
        case 1:
        case 5:
        case 6:
            return kKinds[row][0];
        case 2:
        case 3:
        case 4:
            return kKinds[row][1];
        default:
            return -1;
    }
}

const char* BlockPushTopic(int32_t kind) {
    switch (kind) {
        case 0:
            return topics::kBlkPPush.name.data();
        case 1:
            return topics::kUnblkPPush.name.data();
        case 2:
            return topics::kBlkDPush.name.data();
        case 3:
            return topics::kUnblkDPush.name.data();
        case 5:
            return topics::kQryDPush.name.data();
        default:
            return topics::kQryPPush.name.data();
    }
}

void CBlockPushCommand::SetArgs(std::unique_ptr<CBlockPushArgs> args) {
    if (!args) return;
    targetId_ = std::move(args->targetId);
    categoryId_ = args->categoryId;
    listener_ = std::move(args->listener);
    askServer_ = args->askServer;
    kind_ = args->kind;
    // topic_ is resolved once, here, so Encode sends on it without looking at kind_; only Complete
    // switches on kind_.
    topic_ = BlockPushTopic(kind_);
}

void CBlockPushCommand::Finish(int status, int value) {
    listener_.answer(&BizAckListener::OnAck, status, value);
    Retire();
}

void CBlockPushCommand::Encode() {
    // With askServer_ at 0 the store is tried first, whatever the kind.
    if (!askServer_) {
        // A private conversation with no target id is looked up and queried under the user's own
        // id.
        if (targetId_.empty() && categoryId_ == TK_PRIVATE) targetId_ = userId_;
        int32_t stored = 0;
        if (client_ && client_->Store().GetBlockPush(targetId_, categoryId_, &stored) && listener_) {
            // Only the two known stored values finish early. Any other value, a missing entry or a
            // missing listener goes on to the server.
            if (stored == kPushBlocked) return Finish(tk_code::kOk, kPushBlocked);
            if (stored == kPushNotBlocked) return Finish(tk_code::kOk, 0);
        }
        askServer_ = 1;
    }
    sdk::BlockPushInput body;
    body.set_targetid(targetId_);
    // QoS is passed as 0 directly; every push-block topic has QoS 0.
    Query(topic_, userId_, 0, 0, body);
}

void CBlockPushCommand::Complete() {
    const int status = Status();
    int32_t store = 0;  // the value to keep; 0 keeps nothing
    int value = 0;
    int reported = status;
    switch (kind_) {
        case 0:
        case 2:  // block
            // For example, blkPPush answered with kOk stores 100 and reports (kOk, 100).
            if (status == tk_code::kOk) store = value = kPushBlocked;
            break;
        case 1:
        case 3:  // unblock
            // A successful unblock stores kPushNotBlocked but reports value 0.
            if (status == tk_code::kOk) store = kPushNotBlocked;
            break;
        default:  // question: the status is the answer, 1 blocked, 0 not
            // For example, qryDPush answered with status 1 stores 100 and reports (kOk, 100).
            // Status kOk stores 1 and reports (kOk, 0). Any other status stores nothing and is
            // reported unchanged.
            if (status == 1) {
                store = value = kPushBlocked;
                reported = tk_code::kOk;
            } else if (status == tk_code::kOk) {
                store = kPushNotBlocked;
            }
            break;
    }
    if (store != 0 && client_ && client_->Store().IsOpen())
        client_->Store().SetBlockPush(targetId_, categoryId_, store);
    Finish(reported, value);
}

// ---- Quiet period --------------------------------------------------------------------------

void CAddPushSettingCommand::SetArgs(std::unique_ptr<CAddPushSettingArgs> args) {
    if (!args) return;
    startTime_ = std::move(args->startTime);
    spanMinutes_ = args->spanMinutes;
    listener_ = std::move(args->listener);
}

void CAddPushSettingCommand::Encode() {
    sdk::AddUnpushPeriodInput body;
    body.set_starttime(startTime_);
    body.set_spanminutes(spanMinutes_);
    // The quiet-period topics send an empty target; the whole setting travels in the body.
    Query(topics::kAddUnpush.name, "", topics::kAddUnpush.qos, 0, body);
}

void CRemovePushSettingCommand::SetArgs(std::unique_ptr<CRemovePushSettingArgs> args) {
    if (!args) return;
    listener_ = std::move(args->listener);
}

void CRemovePushSettingCommand::Encode() {
    sdk::DeleteUnpushPeriodInput body;
    body.set_placeholder(0);
    Query(topics::kDelUnpush.name, "", topics::kDelUnpush.qos, 0, body);
}

void CQueryPushSettingCommand::SetArgs(std::unique_ptr<CQueryPushSettingArgs> args) {
    if (!args) return;
    listener_ = std::move(args->listener);
}

void CQueryPushSettingCommand::Encode() {
    sdk::QueryUnpushPeriodInput body;
    body.set_placeholder(0);
    Query(topics::kQryUnpush.name, "", topics::kQryUnpush.qos, 0, body);
}

bool CQueryPushSettingCommand::Decode() {
    sdk::QueryUnpushPeriodOutput answer;
    // Field 1 (state) is not read, so an answer without it is still usable;
    // malformed bytes are not.
    if (!DecodeAnswer(answer)) {
        answer.Clear();
        // The same payload is parsed again, this time without the required-field check.
        if (!answer.ParsePartialFromArray(PayloadData(), PayloadLength())) return false;
    }
    // Absent fields keep their previous values, which on a fresh command are an empty start time
    // and a span of 0.
    if (answer.has_starttime()) startTime_ = answer.starttime();
    if (answer.has_spanminutes()) spanMinutes_ = answer.spanminutes();
    return true;
}

void CQueryPushSettingCommand::Complete() {
    const int status = Status();
    listener_.answer([&](PushSettingListener& l) {
        if (status == tk_code::kOk)
            l.OnPushSetting(startTime_.c_str(), spanMinutes_);
        else
            l.OnError(status);
    });
    Retire();
}
