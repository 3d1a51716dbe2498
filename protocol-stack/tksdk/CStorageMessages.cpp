// CStorage: the rows of TKT_MESSAGE (saving, send state, paging, changes).
#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <string>

#include "platform/Json.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/detail/JsonText.h"
#include "protocol-stack/tksdk/detail/Statement.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"

using tksdk::detail::ExecuteSql;
using tksdk::detail::JsonText;
using tksdk::detail::Statement;

namespace {

const char* const kPagedSelect =
    "SELECT id,content,target_id,message_direction,read_status,receive_time,send_time,clazz_name,send_status,"
    "sender_id,category_id,ifnull(extra_content,''),ifnull(extra_column4,'') FROM TKT_MESSAGE WHERE target_id=? AND "
    "category_id=? AND id < ? ORDER BY id DESC  Limit ?;";
const char* const kHistorySelect =
    "SELECT id,content,target_id,message_direction,read_status,receive_time,send_time,clazz_name,send_status,"
    "sender_id,category_id,ifnull(extra_content,''),ifnull(extra_column4,'') FROM TKT_MESSAGE WHERE target_id=? AND "
    "category_id=? AND id < ? AND clazz_name IN (?) ORDER BY id DESC  Limit ?;";

}  // namespace

namespace {

// Binds a text without copying it: every text bound by a save outlives the
// statement's step and is bound anew by the next save (NULL when absent).
void BindStatic(sqlite3_stmt* stmt, int index, std::optional<std::string_view> text) {
    if (text) {
        sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

// Steps once and resets; the step's code.
int StepOnce(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc;
}

// A statement the store holds (prepared on its first use, finalised on
// close): false, with the error logged, when it cannot be prepared.
bool PrepareHeld(sqlite3* db, sqlite3_stmt*& held, const char* sql) {
    if (held) return true;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &held, nullptr) == SQLITE_OK) return true;
    TkLog(21, "prepare error:%s\n\n", sqlite3_errmsg(db));
    sqlite3_finalize(held);
    held = nullptr;
    return false;
}

// What a removed message's kept key holds of its content: its digest, none
// without content. The removal and the saves' lookup make it alike.
std::optional<std::string> RemovedContentDigest(std::optional<std::string_view> content) {
    if (!content) return std::nullopt;
    return CMd5(std::string(*content)).HexDigest();
}

// Binds a kept key's digest (NULL when there is none).
void BindDigest(sqlite3_stmt* stmt, int index, const std::optional<std::string>& digest) {
    BindStatic(stmt, index, digest ? std::optional<std::string_view>(*digest) : std::nullopt);
}

}  // namespace

int64_t CStorage::SaveMessage(const std::string& targetId, int32_t category, std::optional<std::string_view> objectName,
                              std::optional<std::string_view> senderId, std::optional<std::string_view> content,
                              std::optional<std::string_view> pushText, int32_t direction, int32_t unreadFlag,
                              int32_t sendStatus, int64_t receiveTime, int64_t sendTime, bool* failed,
                              int64_t syncTime) {
    if (failed) *failed = true;
    const int64_t now = NowMs();
    // A message whose send time the store stamps now (one's own to send, or
    // one the app inserts) is a new message, never a delivery of one already
    // stored: it is not looked for. Two of the same text within one
    // millisecond are two messages.
    const bool stampedNow = sendTime == 0;
    if (stampedNow) sendTime = now;
    if (receiveTime == 0) receiveTime = now;
    if (category == 4) {
        std::string_view text = content.value_or(std::string_view());
        TkLog(40, "[SM] time:%lld content:%.*s\n", static_cast<long long>(sendTime), static_cast<int>(text.size()),
              text.data());
    }
    // The duplicate test, the insert and the conversation rows form one step
    // under the store mutex and one transaction: two threads cannot both
    // store the same message, and a failure anywhere stores nothing.
    Lock guard(*this, Lock::kKeepSnapshot);
    bool unapplied = false;
    if (!BeginSaveLocked(&unapplied)) return -1;
    ReceivedRow row{targetId, category, objectName, senderId, content, direction, unreadFlag, sendTime};
    int64_t id = SaveRowLocked(row, pushText, sendStatus, receiveTime, stampedNow, now);
    if (id == -1) {
        if (failed) *failed = false;
        RollbackSaveLocked();
        return -1;
    }
    if (id == 0) {
        RollbackSaveLocked();
        return -1;
    }
    if (!CommitSaveLocked(syncTime, unapplied)) return -1;
    // Only a message of our own still to be sent waits for an acknowledgement.
    if (sendStatus == 10) AddPendingLocked(id);
    if (failed) *failed = false;
    return id;
}

bool CStorage::SaveReceivedMessages(std::span<ReceivedRow> rows, int64_t syncTime) {
    const int64_t now = NowMs();
    Lock guard(*this, Lock::kKeepSnapshot);
    bool unapplied = false;
    if (!BeginSaveLocked(&unapplied)) return false;
    for (ReceivedRow& row : rows) {
        row.id = SaveRowLocked(row, std::nullopt, 30, now, row.sendTime == 0, now);
        if (row.id == 0) {
            RollbackSaveLocked();
            return false;
        }
    }
    return CommitSaveLocked(syncTime, unapplied);
}

bool CStorage::ReadFirstMessage(int64_t first, int64_t last, StoredMessage& out) {
    Lock guard(*this);
    if (!db_) return false;
    if (!PrepareHeld(db_, firstSelect_,
                     "SELECT id,target_id,ifnull(sender_id,''),ifnull(clazz_name,''),ifnull(content,''),category_id,"
                     "message_direction,send_time,receive_time FROM TKT_MESSAGE WHERE id BETWEEN ? AND ? ORDER BY id "
                     "LIMIT 1"))
        return false;
    ++messageReads_;
    out.removals = messageRemovals_;
    Statement s(db_, firstSelect_);
    s.BindInt64(1, first);
    s.BindInt64(2, last);
    if (s.step() != SQLITE_ROW) return false;
    out.id = s.ColumnInt64(0);
    out.targetId = s.ColumnView(1);
    out.senderId = s.ColumnView(2);
    out.objectName = s.ColumnView(3);
    out.content = s.ColumnView(4);
    out.category = s.ColumnInt(5);
    out.direction = s.ColumnInt(6);
    out.sendTime = s.ColumnInt64(7);
    out.receiveTime = s.ColumnInt64(8);
    return true;
}

uint64_t CStorage::MessageRemovals() {
    // Reads no file: the snapshot stays.
    Lock guard(*this, Lock::kKeepSnapshot);
    return messageRemovals_;
}

uint64_t CStorage::MessageReadsForTesting() {
    Lock guard(*this, Lock::kKeepSnapshot);
    return messageReads_;
}

bool CStorage::BeginSaveLocked(bool* unapplied) {
    if (!db_ || (!save_.sync && !PrepareSaveLocked())) return false;
    KeepSnapshotLocked();
    if (StepOnce(save_.begin) != SQLITE_DONE) {
        // Another connection wrote since the snapshot: begin again from the
        // file as it is now.
        if (!snapshotKept_) return false;
        ReleaseSnapshotLocked();
        if (StepOnce(save_.begin) != SQLITE_DONE) return false;
    }
    // What the saves know of the file holds while only they changed it.
    if (!newestSent_.empty() || !conversationsSaved_.empty()) {
        unsigned int version = 0;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK ||
            version != savedVersion_)
            ForgetSavedLocked();
    }
    // The send results waiting in the log are committed with the messages.
    *unapplied = !unapplied_.empty() || !recovered_.empty();
    if (*unapplied && !WriteUnappliedLocked()) {
        RollbackSaveLocked();
        return false;
    }
    return true;
}

void CStorage::RollbackSaveLocked() {
    ForgetSavedLocked();
    ExecuteCached("ROLLBACK");
    ReleaseSnapshotLocked();
}

// At most this many conversations are remembered by the saves (a server
// spreading messages over ever new conversations must not grow the memory
// without end): past it, what was remembered is forgotten.
constexpr std::size_t kRememberedConversations = 4096;

void CStorage::ForgetSavedLocked() {
    newestSent_.clear();
    conversationsSaved_.clear();
}

void CStorage::ConversationKeyLocked(std::string_view targetId, int32_t category) {
    savedKey_.assign(reinterpret_cast<const char*>(&category), sizeof category).append(targetId);
}

namespace {

// The largest send time `stmt` (target and category bound) finds, INT64_MIN
// when none; false when it failed.
bool NewestOf(sqlite3_stmt* stmt, std::string_view targetId, int32_t category, int64_t* newest) {
    BindStatic(stmt, 1, targetId);
    sqlite3_bind_int(stmt, 2, category);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        *newest = std::max<int64_t>(*newest, sqlite3_column_int64(stmt, 0));
    sqlite3_reset(stmt);
    return rc == SQLITE_ROW;
}

}  // namespace

int64_t* CStorage::NewestSentLocked(std::string_view targetId, int32_t category) {
    if (auto it = newestSent_.find(std::string_view(savedKey_)); it != newestSent_.end()) return &it->second;
    // The last entry of the duplicate index, and of the kept keys of removed
    // messages (a message sent again after its conversation was cleared is
    // looked up too).
    int64_t newest = INT64_MIN;
    if (!NewestOf(save_.newest, targetId, category, &newest)) return nullptr;
    if (save_.removedNewest && !NewestOf(save_.removedNewest, targetId, category, &newest)) return nullptr;
    if (newestSent_.size() >= kRememberedConversations) newestSent_.clear();
    return &newestSent_.emplace(savedKey_, newest).first->second;
}

bool CStorage::EnsureConversationLocked(std::string_view targetId, int32_t category, const char* title, int64_t now) {
    ConversationKeyLocked(targetId, category);
    if (conversationsSaved_.contains(std::string_view(savedKey_))) return true;
    sqlite3_stmt* conversation = save_.conversation;
    BindStatic(conversation, 1, targetId);
    sqlite3_bind_int(conversation, 2, category);
    if (title) {
        sqlite3_bind_text(conversation, 3, title, -1, SQLITE_STATIC);
    } else {
        sqlite3_bind_null(conversation, 3);
    }
    sqlite3_bind_int64(conversation, 4, now);
    if (StepOnce(conversation) != SQLITE_DONE) return false;
    if (conversationsSaved_.size() >= kRememberedConversations) conversationsSaved_.clear();
    conversationsSaved_.emplace(savedKey_);
    return true;
}

int64_t CStorage::SaveRowLocked(const ReceivedRow& row, std::optional<std::string_view> pushText, int32_t sendStatus,
                                int64_t receiveTime, bool stampedNow, int64_t now) {
    const int64_t sendTime = stampedNow ? now : row.sendTime;
    // One's own messages carry the own user id as sender.
    std::optional<std::string_view> sender =
        row.direction == 0 ? std::optional<std::string_view>(ownUserId_) : row.senderId;
    int32_t flag = (row.category == 4 || row.direction == 0) ? 1 : row.unreadFlag;
    // A message sent after everything its conversation holds cannot be
    // stored already (a duplicate has the same send time): not looked up.
    ConversationKeyLocked(row.targetId, row.category);
    int64_t* newest = stampedNow ? nullptr : NewestSentLocked(row.targetId, row.category);
    if (!stampedNow && !newest) return 0;
    if (!stampedNow && sendTime <= *newest) {
        // Only the same conversation counts: the same text at the same time
        // from the same sender in another conversation is another message.
        sqlite3_stmt* exists = save_.exists;
        BindStatic(exists, 1, row.targetId);
        sqlite3_bind_int(exists, 2, row.category);
        sqlite3_bind_int64(exists, 3, sendTime);
        BindStatic(exists, 4, row.content);
        BindStatic(exists, 5, sender.value_or(std::string_view("", 0)));
        sqlite3_bind_int(exists, 6, row.direction);
        int found = StepOnce(exists);
        if (found == SQLITE_ROW) return -1;
        if (found != SQLITE_DONE) return 0;
        // A received message the parent removed stays removed, however
        // often the server sends it again.
        if (save_.removedExists) {
            const auto digest = RemovedContentDigest(row.content);
            sqlite3_stmt* removed = save_.removedExists;
            BindStatic(removed, 1, row.targetId);
            sqlite3_bind_int(removed, 2, row.category);
            sqlite3_bind_int64(removed, 3, sendTime);
            BindDigest(removed, 4, digest);
            BindStatic(removed, 5, sender.value_or(std::string_view("", 0)));
            sqlite3_bind_int(removed, 6, row.direction);
            found = StepOnce(removed);
            if (found == SQLITE_ROW) return -1;
            if (found != SQLITE_DONE) return 0;
        }
    }
    sqlite3_stmt* insert = save_.insert;
    BindStatic(insert, 1, row.targetId);
    sqlite3_bind_int(insert, 2, row.category);
    BindStatic(insert, 3, row.objectName);
    BindStatic(insert, 4, sender);
    BindStatic(insert, 5, row.content);
    sqlite3_bind_int(insert, 6, row.direction);
    // Parameter 7 (read_status) is bound once, when prepared.
    sqlite3_bind_int(insert, 8, sendStatus);
    sqlite3_bind_int64(insert, 9, receiveTime);
    sqlite3_bind_int64(insert, 10, sendTime);
    sqlite3_bind_int(insert, 11, flag);
    BindStatic(insert, 12, pushText);
    if (StepOnce(insert) != SQLITE_DONE) return 0;
    int64_t id = sqlite3_last_insert_rowid(db_);
    // A message stamped now raises its conversation's newest, if known.
    if (!newest) {
        auto it = newestSent_.find(std::string_view(savedKey_));
        if (it != newestSent_.end()) newest = &it->second;
    }
    if (newest) *newest = std::max(*newest, sendTime);
    // The message's conversation, and for a group message the group summary,
    // exist from now on; rows already there are left as they are.
    if (!EnsureConversationLocked(row.targetId, row.category, nullptr, now)) return 0;
    if (row.category == 3 && !EnsureConversationLocked(kGroupSummaryTarget, 3, "我的群组", now)) return 0;
    return id;
}

bool CStorage::CommitSaveLocked(int64_t syncTime, bool unapplied) {
    if (syncTime != 0) {
        // After the messages: the sync time never passes a message the store
        // does not have.
        BindStatic(save_.sync, 1, ownUserId_);
        sqlite3_bind_int64(save_.sync, 2, syncTime);
        if (StepOnce(save_.sync) != SQLITE_DONE) {
            RollbackSaveLocked();
            return false;
        }
    }
    if (StepOnce(save_.commit) != SQLITE_DONE) {
        RollbackSaveLocked();
        return false;
    }
    // The file as the saves know it (nothing known: nothing to keep).
    if ((!newestSent_.empty() || !conversationsSaved_.empty()) &&
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &savedVersion_) != SQLITE_OK)
        ForgetSavedLocked();
    if (unapplied) UnappliedCommittedLocked();
    return true;
}

bool CStorage::MessageExists(const std::string& targetId, int32_t category, int32_t direction,
                             const std::optional<std::string>& content, int64_t sendTime, const std::string& senderId) {
    // Only the same conversation counts: the same text at the same time from
    // the same sender in another conversation is another message.
    Lock guard(*this);
    Statement s(db_, *cache_,
                "SELECT id FROM TKT_MESSAGE WHERE target_id = ? AND category_id = ? AND send_time = ? AND content IS ? "
                "AND sender_id IS ? AND message_direction = ? LIMIT 1");
    if (!s.Ok()) return false;
    s.BindText(1, targetId);
    s.BindInt(2, category);
    s.BindInt64(3, sendTime);
    s.BindText(4, content);
    s.BindText(5, senderId);
    s.BindInt(6, direction);
    return s.step() == SQLITE_ROW;
}

bool CStorage::SetSendResult(int64_t messageId, int64_t serverTime) {
    Lock guard(*this, Lock::kKeepSnapshot);
    ErasePendingLocked(messageId);
    if (db_ && sendLog_.IsOpen() && sendLog_.Append({messageId, serverTime})) {
        unapplied_.push_back({messageId, serverTime});
        return true;
    }
    if (db_ && !sendLog_.IsOpen() && (!unapplied_.empty() || !recovered_.empty())) {
        // The log was lost (its file shrunk under the store): the results
        // that waited in it are in memory only and go into the database now,
        // in order, with this one.
        unapplied_.push_back({messageId, serverTime});
        ReleaseSnapshotLocked();
        ApplySendResultsLocked();
        return unapplied_.empty();
    }
    // Without the log the result goes into the database at once; an older
    // result of the same message still waiting must not land after it.
    std::erase_if(unapplied_, [&](const auto& r) { return r.messageId == messageId; });
    std::erase_if(recovered_, [&](const auto& r) { return r.messageId == messageId; });
    KeepSnapshotLocked();
    if (WriteSendResultLocked(messageId, serverTime)) return true;
    if (!snapshotKept_) return false;
    // Another connection wrote since the snapshot: once more from the file
    // as it is now.
    ReleaseSnapshotLocked();
    return WriteSendResultLocked(messageId, serverTime);
}

bool CStorage::WriteSendResultLocked(int64_t messageId, int64_t serverTime, bool replayed) {
    if (!db_) return false;
    // The send time it moves may become its conversation's newest (this
    // runs inside a save's transaction too, for results from the log).
    if (serverTime != 0) newestSent_.clear();
    if (serverTime != 0 && !replayed) {
        // The common result, written with the next save: held as the save's
        // statements are.
        if (!PrepareHeld(db_, save_.sent, "UPDATE TKT_MESSAGE SET send_time=?,send_status = 30 WHERE id = ?"))
            return false;
        sqlite3_bind_int64(save_.sent, 1, serverTime);
        sqlite3_bind_int64(save_.sent, 2, messageId);
        if (StepOnce(save_.sent) == SQLITE_DONE) return true;
        TkLog(22, "Statement::step():%s\n", sqlite3_errmsg(db_));
        return false;
    }
    const char* sql = nullptr;
    if (replayed) {
        // A "sent" also ends a failed message sent: the acknowledgement that
        // came after its 900, as it did in the running process.
        sql = serverTime != 0
                  ? "UPDATE TKT_MESSAGE SET send_time=?,send_status = 30 WHERE id = ? AND send_status IN (10, 20)"
                  : "UPDATE TKT_MESSAGE SET send_status = 20 WHERE id = ? AND send_status = 10";
    } else {
        sql = "UPDATE TKT_MESSAGE SET send_status = 20 WHERE id = ?";
    }
    Statement s(db_, *cache_, sql);
    if (!s.Ok()) return false;
    if (serverTime != 0) {
        s.BindInt64(1, serverTime);
        s.BindInt64(2, messageId);
    } else {
        s.BindInt64(1, messageId);
    }
    return s.StepDone();
}

bool CStorage::WriteUnappliedLocked() {
    for (const auto& r : recovered_) {
        if (!WriteSendResultLocked(r.messageId, r.serverTime, true)) return false;
    }
    for (const auto& r : unapplied_) {
        if (!WriteSendResultLocked(r.messageId, r.serverTime)) return false;
    }
    return true;
}

void CStorage::UnappliedCommittedLocked() {
    if (unapplied_.empty() && recovered_.empty()) return;
    unapplied_.clear();
    recovered_.clear();
    // A log that cannot be emptied is given up: its records are in the
    // database now, and the next opening applying them again changes
    // nothing (replayed, in order, they end each message as it is).
    if (!sendLog_.Clear()) sendLog_.Close();
}

bool CStorage::WaitingResultLocked(int64_t messageId, int64_t* serverTime) const {
    auto find = [&](const std::vector<tksdk::detail::SendResult>& results) {
        for (auto r = results.rbegin(); r != results.rend(); ++r) {
            if (r->messageId != messageId) continue;
            *serverTime = r->serverTime;
            return true;
        }
        return false;
    };
    return find(unapplied_) || find(recovered_);
}

void CStorage::ApplySendResultsLocked() {
    if ((unapplied_.empty() && recovered_.empty()) || !db_) return;
    if (!ExecuteCached("BEGIN IMMEDIATE")) return;
    if (WriteUnappliedLocked() && ExecuteCached("COMMIT")) {
        UnappliedCommittedLocked();
    } else {
        // They stay in the log and in memory for the next operation.
        ExecuteCached("ROLLBACK");
    }
}

void CStorage::RecoverSendResultsLocked() {
    // How long an opening waits for the log of a process that was just
    // killed: the system may release its lock a little after the process is
    // gone. A log still held is read all the same, so waiting only decides
    // whether this connection keeps a log of its own.
    constexpr std::chrono::milliseconds kLogLockWait{100};
    std::vector<tksdk::detail::SendResult> left;
    if (path_ != ":memory:") {
        std::string logPath = tksdk::detail::SendResultLog::PathFor(path_);
        if (sendLog_.Open(logPath, kLogLockWait)) {
            left = sendLog_.ReadAll();
        } else {
            // Held by another connection, or a log that cannot be reserved or
            // mapped: its records are still results the server gave. They stay
            // in the file; the owner, or a later opening that owns the log,
            // empties it.
            left = tksdk::detail::SendResultLog::ReadUnowned(logPath);
        }
    }
    pending_.clear();
    recovered_.clear();
    // One transaction: the results a killed process left, in the order they
    // came, each ending a message as it did in that process (a failure only
    // one still sending, a "sent" one still sending or failed: a late
    // acknowledgement after the 900 wins; a message sent keeps what it has,
    // and message ids are never reused), then every message still sending
    // fails. If it cannot
    // commit, the file keeps both for the next opening and the results wait
    // in memory for the next write that commits (the log is not emptied
    // before they are in the database); a message with a result in the log
    // is never failed.
    auto notCommitted = [&]() REQUIRES(mutex_) {
        recovered_ = std::move(left);
        ExecuteCached("ROLLBACK");
    };
    if (!ExecuteCached("BEGIN IMMEDIATE")) {
        recovered_ = std::move(left);
        return;
    }
    for (const auto& r : left) {
        if (!WriteSendResultLocked(r.messageId, r.serverTime, true)) return notCommitted();
    }
    if (!ExecuteSql(db_, tksdk::detail::kFailSendingSql) || !ExecuteCached("COMMIT")) {
        return notCommitted();
    }
    if (sendLog_.IsOpen() && !left.empty() && !sendLog_.Clear()) sendLog_.Close();
}

std::size_t CStorage::PendingSendCount() {
    // Reads no file: the snapshot stays.
    Lock guard(*this, Lock::kKeepSnapshot);
    return pending_.size();
}

void CStorage::FailSendingMessages() {
    Lock guard(*this);
    FailSendingMessagesLocked();
}

void CStorage::FailSendingMessagesLocked() {
    ExecuteSql(db_, tksdk::detail::kFailSendingSql);
    pending_.clear();
}

bool CStorage::SetSendStatus(int64_t messageId, int32_t status) {
    Lock guard(*this);
    if (status != 10) ErasePendingLocked(messageId);
    Statement s(db_, *cache_, "UPDATE TKT_MESSAGE SET send_status=? WHERE id = ?");
    s.BindInt(1, status);
    s.BindInt64(2, messageId);
    return s.Ok() && s.StepDone();
}

bool CStorage::SetReadStatus(int64_t messageId, int32_t status) {
    Lock guard(*this);
    Statement s(db_, *cache_, "UPDATE TKT_MESSAGE SET read_status=? WHERE id = ?");
    s.BindInt(1, status);
    s.BindInt64(2, messageId);
    return s.Ok() && s.StepDone();
}

bool CStorage::SetTextMessageExtra(int64_t messageId, const std::optional<std::string>& extra) {
    Lock guard(*this);
    Statement s(db_, *cache_, "UPDATE TKT_MESSAGE SET extra_content=? WHERE id = ?");
    s.BindText(1, extra);
    s.BindInt64(2, messageId);
    return s.Ok() && s.StepDone();
}

bool CStorage::UpdateContent(int64_t messageId, const std::optional<std::string>& content) {
    Lock guard(*this);
    Statement s(db_, *cache_, "UPDATE TKT_MESSAGE SET content = ? WHERE id = ?");
    s.BindText(1, content);
    s.BindInt64(2, messageId);
    return s.Ok() && s.StepDone();
}

bool CStorage::GetPagedMessage(const std::string& targetId, int32_t category, int64_t beginId, int32_t count,
                               CTextBuffer& out) {
    const bool logged = TkDebugLogOn();
    if (logged) TkLog(41, "Enter GetPagedMessage:%lld\n", static_cast<long long>(NowMs()));
    bool result = MessageListJson(targetId, category, beginId, count, nullptr, logged, out);
    if (logged) TkLog(42, "Leave GetPagedMessage:%lld\n", static_cast<long long>(NowMs()));
    return result;
}

bool CStorage::GetHistoryMessages(const std::string& targetId, int32_t category, const std::string& objectName,
                                  int64_t beginId, int32_t count, CTextBuffer& out) {
    return MessageListJson(targetId, category, beginId, count, &objectName, false, out);
}

bool CStorage::MessageListJson(const std::string& targetId, int32_t category, int64_t beginId, int32_t count,
                               const std::string* objectName, bool logged, CTextBuffer& out) {
    Lock guard(*this);
    if (!db_) {
        TkLog(20, "prepare error:%s\n\n", "no store is open");
        return false;
    }
    sqlite3_stmt*& select = objectName ? historySelect_ : pageSelect_;
    if (!PrepareHeld(db_, select, objectName ? kHistorySelect : kPagedSelect)) return false;
    bool selectDone = false;
    {
        Statement s(db_, select);
        int index = 1;
        s.BindText(index++, targetId);
        s.BindInt(index++, category);
        // -1 asks for the newest page: every id is below the largest one.
        s.BindInt64(index++, beginId == -1 ? INT64_MAX : beginId);
        if (objectName) s.BindText(index++, *objectName);
        s.BindInt(index++, count);
        JsonText json(json_);
        // Columns go straight from SQLite into the JSON text.
        while (s.step() == SQLITE_ROW) {
            int64_t id = s.ColumnInt64(0);
            int32_t stored = s.ColumnInt(8);
            int64_t sendTime = s.ColumnInt64(6);
            int32_t reported = ReportedStatusLocked(id, stored, &sendTime);
            if (logged) TkLog(43, "messageId:%lld oldStatus:%d returnStatus:%d\n", (long long)id, stored, reported);
            std::string_view content = s.ColumnView(1), push = s.ColumnView(12), objectName = s.ColumnView(7),
                             sender = s.ColumnView(9), extra = s.ColumnView(11);
            json.BeginItem(
                13, content.size() + push.size() + targetId.size() + objectName.size() + sender.size() + extra.size());
            json.Int("id", id);
            json.Str("content", content);
            json.Str("push", push);
            json.Str("target_id", targetId);
            json.Bool("message_direction", s.ColumnInt(3) != 0);
            json.Int("read_status", s.ColumnInt(4));
            json.Int("receive_time", s.ColumnInt64(5));
            json.Int("send_time", sendTime);
            json.Str("object_name", objectName);
            json.Int("send_status", reported);
            json.Str("sender_user_id", sender);
            json.Int("conversation_category", s.ColumnInt(10));
            json.Str("extra", extra);
            json.EndItem();
        }
        selectDone = s.Status() == SQLITE_DONE;
        json.Finish(out);
        if (logged) TkLog(44, "Json:%s\n", out.Data());
    }
    if (beginId != -1) return selectDone;
    // Reading the newest page: every message of the conversation stops
    // counting as unread and becomes read.
    return MarkConversationReadLocked(targetId, category);
}

bool CStorage::DeleteMessage(const std::vector<int64_t>& messageIds) {
    if (messageIds.empty()) return false;
    Lock guard(*this);
    if (!db_) return false;
    auto eachChunk = [&](const std::string& sql, bool keep) REQUIRES(mutex_) {
        for (size_t at = 0; at < messageIds.size(); at += tksdk::detail::kMaxBoundList) {
            std::vector<int64_t> chunk(messageIds.begin() + static_cast<std::ptrdiff_t>(at),
                                       messageIds.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                messageIds.size(), at + tksdk::detail::kMaxBoundList)));
            Statement s(db_, sql + "(" + tksdk::detail::Placeholders(chunk.size()) + ")");
            if (!s.Ok()) return false;
            s.BindInt64s(1, chunk);
            if (keep ? !KeepRemovedKeysLocked(s) : !s.StepDone()) return false;
        }
        return true;
    };
    return RemoveMessagesLocked(
        [&]() REQUIRES(mutex_) { return eachChunk(std::string(tksdk::detail::kRemovedKeySelect) + "id IN ", true); },
        [&]() REQUIRES(mutex_) { return eachChunk("DELETE FROM TKT_MESSAGE WHERE id IN ", false); });
}

bool CStorage::ClearMessages(const std::string& targetId, int32_t category) {
    Lock guard(*this);
    if (!db_) return false;
    return RemoveMessagesLocked(
        [&]() REQUIRES(mutex_) {
            // Through the duplicate index, newest first: a class group of
            // years of messages keeps only its latest keys.
            Statement s(db_, *cache_,
                        std::string(tksdk::detail::kRemovedKeySelect) +
                            "target_id = ? AND category_id = ? ORDER BY send_time DESC LIMIT ?");
            s.BindText(1, targetId);
            s.BindInt(2, category);
            s.BindInt(3, kRemovedKeysKept);
            return s.Ok() && KeepRemovedKeysLocked(s);
        },
        [&]() REQUIRES(mutex_) {
            return ExecuteForTargetLocked(targetId, category,
                                          "DELETE FROM TKT_MESSAGE WHERE target_id=? AND category_id = ?");
        });
}

bool CStorage::RemoveMessagesLocked(const std::function<bool()>& keep, const std::function<bool()>& remove) {
    if (!db_ || !ExecuteCached("BEGIN IMMEDIATE")) return false;
    // Without the table of kept keys (its creation failed at the opening)
    // the removal goes without them.
    const bool keys = save_.removedExists != nullptr;
    bool ok = (!keys || keep()) && remove();
    if (ok && keys) {
        // The keys of the latest send times stay.
        Statement cut(db_, *cache_,
                      "DELETE FROM TKT_REMOVED_MESSAGE WHERE rowid IN (SELECT rowid FROM TKT_REMOVED_MESSAGE ORDER "
                      "BY send_time DESC, rowid DESC LIMIT -1 OFFSET ?)");
        cut.BindInt(1, kRemovedKeysKept);
        ok = cut.Ok() && cut.StepDone();
    }
    if (ok && ExecuteCached("COMMIT")) return true;
    ExecuteCached("ROLLBACK");
    return false;
}

bool CStorage::KeepRemovedKeysLocked(Statement& select) {
    if (!select.Ok()) return false;
    Statement insert(db_, *cache_,
                     "INSERT INTO TKT_REMOVED_MESSAGE(target_id,category_id,send_time,sender_id,message_direction,"
                     "content_digest) VALUES(?,?,?,?,?,?)");
    if (!insert.Ok()) return false;
    int kept = 0;
    while (kept < kRemovedKeysKept && select.step() == SQLITE_ROW) {
        ++kept;
        BindStatic(insert.Raw(), 1, select.ColumnView(0));
        sqlite3_bind_int(insert.Raw(), 2, select.ColumnInt(1));
        sqlite3_bind_int64(insert.Raw(), 3, select.ColumnInt64(2));
        BindStatic(insert.Raw(), 4, select.ColumnView(3));
        sqlite3_bind_int(insert.Raw(), 5, select.ColumnInt(4));
        const auto digest =
            RemovedContentDigest(select.ColumnIsNull(5) ? std::nullopt : std::optional(select.ColumnView(5)));
        BindDigest(insert.Raw(), 6, digest);
        if (StepOnce(insert.Raw()) != SQLITE_DONE) return false;
    }
    return select.Status() == SQLITE_ROW || select.Status() == SQLITE_DONE;
}

bool CStorage::ExecuteForTarget(const std::string& targetId, int32_t category, const std::string& sql) {
    Lock guard(*this);
    return ExecuteForTargetLocked(targetId, category, sql);
}

bool CStorage::ExecuteForTargetLocked(const std::string& targetId, int32_t category, const std::string& sql) {
    Statement s(db_, *cache_, sql);
    if (!s.Ok()) return false;
    s.BindText(1, targetId);
    s.BindInt(2, category);
    return s.StepDone();
}
