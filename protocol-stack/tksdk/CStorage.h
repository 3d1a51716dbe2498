// CStorage: the messaging core's per-user SQLite store.
//
// One store file per user ("<folder>/<user id>/storage", or ":memory:" for an
// empty folder) at database version "1.1000", with the tables
// TKT_CONVERSATION, TKT_GROUP, TKT_MEMBER, TKT_MESSAGE, TKT_SESSION, TKT_SYNC,
// TKT_USER and TKT_VERSION, and TKT_REMOVED_MESSAGE (below), which every
// opening adds to a store that lacks it. The store keeps messages (saving
// without duplicates, send state, paging as JSON text), conversations (list
// and one conversation as JSON text, unread counts, drafts, pinning, removal,
// clearing), users, groups and discussions, the block-push setting, the sync
// time and the login digest. Older stores are brought up to date by CDatabase
// (CDatabase.h) before they are opened here.
//
// Removed messages stay received: a server may send a message again (a pull
// asks for the messages after the sync time and gets the one at that time
// once more; a live message may come twice), and the duplicate test finds
// only rows still stored. So deleting messages, clearing a conversation and
// clearing categories keep, in the same transaction, the key of each
// removed received message (conversation, send time, sender, direction and
// the MD5 of its content; not the content) in TKT_REMOVED_MESSAGE, and the
// saves take a message matching a kept key as a duplicate. The table is
// bounded: it keeps the kRemovedKeysKept keys of the latest send times and
// drops the rest with each removal. A repeat brings messages at or after
// the sync time, the newest ones, which those keys cover; a removed message
// older than every kept key may be stored again if a server repeats it.
// Chat-room messages keep no key: each join clears the room and fetches its
// history anew. A removed conversation (RemoveConversation, a discussion
// left) keeps its messages, so their repeats are found as before.
//
// JSON results are compact UTF-8 texts {"result":[...]} written into the
// caller's CTextBuffer. Message ids are 64-bit; times are 64-bit milliseconds
// since 1970 (NowMs(), the process clock).
//
// Thread contract: every public operation may be called from any thread (the
// application's threads and the transport's thread use the store at once)
// and takes the store mutex itself (EXCLUDES: never call one with the mutex
// held; it is not recursive). The mutex serialises all access to the
// connection, the own user id and the pending list (GUARDED_BY); the private
// `…Locked` entries run under it (REQUIRES). Clang's -Wthread-safety checks
// both. Failures give the fixed failure value of each operation (false, 0,
// -1, an empty text or list) and never throw.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ThreadSafety.h"
#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/TargetEntry.h"
#include "protocol-stack/tksdk/detail/SendResultLog.h"

namespace tksdk::detail {
class Statement;
class StatementCache;
}  // namespace tksdk::detail

// The user record exchanged with the user-info command.
struct CUserRecord {
    std::string userId;
    std::string name;
    std::string portraitUrl;
    int32_t blockPush = 0;
};

// The discussion record exchanged with the discussion commands. memberIds is
// the member id list joined by "\n".
struct CDiscussionRecord {
    std::string discussionId;
    std::string name;
    std::string adminId;
    std::string memberIds;
    int32_t category = 0;
    int32_t inviteStatus = 0;
    int32_t blockPush = 0;
};

class CStorage {
public:
    // Target id of the group summary conversation, titled "我的群组".
    static constexpr const char* kGroupSummaryTarget = "2764D3FE-5E9F-43D1-A81E-8751EF3F352C";
    // How many keys of removed received messages the store keeps at most
    // (those of the latest send times; see above).
    static constexpr int kRemovedKeysKept = 1000;

    // The process-wide store, created on first use and never destroyed.
    static CStorage& GetInstance();

    CStorage();
    ~CStorage();
    CStorage(const CStorage&) = delete;
    CStorage& operator=(const CStorage&) = delete;

    // ---- Connection ----------------------------------------------------------

    // Opens the store of `userId` under `folder` (the folder dbPath/appKey;
    // the caller has created <folder>/<userId>/), creating the current schema
    // in an empty store. Opening the user already open changes nothing. On
    // failure no store is open: nothing can be written into another user's
    // file. A file that is not a readable store gives false.
    bool Open(const std::string& folder, const std::string& userId) EXCLUDES(mutex_);
    // Writes what waits and closes the file; the next Open opens again.
    void Close() EXCLUDES(mutex_);
    bool IsOpen() EXCLUDES(mutex_);
    std::string OwnUserId() EXCLUDES(mutex_);
    // Runs `sql` (one or more statements without parameters).
    bool Execute(const std::string& sql) EXCLUDES(mutex_);
    bool TableExists(const std::string& name) EXCLUDES(mutex_);
    // database_version of TKT_VERSION; empty when the table or row is missing.
    std::string GetDatabaseVersion() EXCLUDES(mutex_);

    // ---- Messages --------------------------------------------------------------

    // Stores a message and creates its conversation; returns the new id, or
    // -1 when nothing was stored (a duplicate in the same conversation, one
    // whose key a removal kept included, or a failure; `failed`, when given,
    // tells the two apart). A message saved with send time 0 is stamped now
    // and is never a duplicate. direction 0 = own
    // message (sender becomes the own user id). A message saved as sending
    // (10) is awaiting its acknowledgement until SetSendResult. The texts
    // are read during the call only (a caller's string, or a literal, needs
    // no copy). A `syncTime`
    // other than 0 moves the sync time there (as SetSyncTime: only forward)
    // in the message's own transaction, so a received message and the sync
    // time past it are one commit; a duplicate moves nothing.
    int64_t SaveMessage(const std::string& targetId, int32_t category, std::optional<std::string_view> objectName,
                        std::optional<std::string_view> senderId, std::optional<std::string_view> content,
                        std::optional<std::string_view> pushText, int32_t direction, int32_t unreadFlag,
                        int32_t sendStatus, int64_t receiveTime, int64_t sendTime, bool* failed = nullptr,
                        int64_t syncTime = 0) EXCLUDES(mutex_);
    // One message of a batch of received messages (`SaveReceivedMessages`),
    // as SaveMessage's arguments; `id` is set by the save.
    struct ReceivedRow {
        std::string_view targetId;
        int32_t category = 0;
        std::optional<std::string_view> objectName;
        std::optional<std::string_view> senderId;
        std::optional<std::string_view> content;
        int32_t direction = 1;
        int32_t unreadFlag = 0;
        int64_t sendTime = 0;
        // The new row id, or -1 for a duplicate (already stored, or earlier
        // in the same batch).
        int64_t id = 0;
    };
    // Saves received messages (send status 30, received now) in one
    // transaction, each as SaveMessage would, and a `syncTime` other than 0
    // after the last of them (only forward). False when anything failed:
    // then nothing of the batch is stored and the ids are not set.
    bool SaveReceivedMessages(std::span<ReceivedRow> rows, int64_t syncTime) EXCLUDES(mutex_);
    // A stored message's fields, as a received message's delivery reads them
    // back (`ReadFirstMessage`).
    struct StoredMessage {
        int64_t id = 0;
        std::string targetId;
        std::string senderId;
        std::string objectName;
        std::string content;
        int32_t category = 0;
        int32_t direction = 1;
        int64_t sendTime = 0;
        int64_t receiveTime = 0;
        // MessageRemovals() as the message was read.
        uint64_t removals = 0;
    };
    // The stored message with the lowest id from `first` to `last`; false
    // when the store holds none of them (removed, or the store closed).
    bool ReadFirstMessage(int64_t first, int64_t last, StoredMessage& out) EXCLUDES(mutex_);
    // A count that moves whenever messages may have left the store through
    // this connection (any statement deleting rows of TKT_MESSAGE, even one
    // rolled back, and every close): a message read while it stood at the
    // same value is still stored. Removals through another connection to
    // the file are not counted. Reads no file.
    uint64_t MessageRemovals() EXCLUDES(mutex_);
    // How many times ReadFirstMessage read the file, for tests.
    uint64_t MessageReadsForTesting() EXCLUDES(mutex_);
    // True when the conversation holds a message with the same direction,
    // content (null compares with NULL), send time and sender.
    bool MessageExists(const std::string& targetId, int32_t category, int32_t direction,
                       const std::optional<std::string>& content, int64_t sendTime, const std::string& senderId)
        EXCLUDES(mutex_);
    // Applies a send acknowledgement: a time other than 0 marks the message
    // sent (30) with that send time, 0 marks it failed (20). Safe from the
    // application's crash once it returns; see the send-result log below.
    bool SetSendResult(int64_t messageId, int64_t serverTime) EXCLUDES(mutex_);
    // How many messages await an acknowledgement (saved as sending, neither
    // acknowledged nor failed since).
    std::size_t PendingSendCount() EXCLUDES(mutex_);
    // Every message still sending becomes failed; the pending list empties.
    void FailSendingMessages() EXCLUDES(mutex_);
    bool SetSendStatus(int64_t messageId, int32_t status) EXCLUDES(mutex_);
    bool SetReadStatus(int64_t messageId, int32_t status) EXCLUDES(mutex_);
    bool SetTextMessageExtra(int64_t messageId, const std::optional<std::string>& extra) EXCLUDES(mutex_);
    bool UpdateContent(int64_t messageId, const std::optional<std::string>& content) EXCLUDES(mutex_);
    // Up to `count` messages with ids below `beginId` (-1: the newest page),
    // newest first. Reading the newest page marks the conversation read.
    bool GetPagedMessage(const std::string& targetId, int32_t category, int64_t beginId, int32_t count,
                         CTextBuffer& out) EXCLUDES(mutex_);
    // As GetPagedMessage, only messages of one object name.
    bool GetHistoryMessages(const std::string& targetId, int32_t category, const std::string& objectName,
                            int64_t beginId, int32_t count, CTextBuffer& out) EXCLUDES(mutex_);
    // The removals keep the keys of the received messages they remove (see
    // above) in their own transaction: false removes nothing.
    bool DeleteMessage(const std::vector<int64_t>& messageIds) EXCLUDES(mutex_);
    bool ClearMessages(const std::string& targetId, int32_t category) EXCLUDES(mutex_);
    // Runs one statement whose parameters are the target id and the category.
    bool ExecuteForTarget(const std::string& targetId, int32_t category, const std::string& sql) EXCLUDES(mutex_);

    // ---- Conversations -------------------------------------------------------

    bool ConversationExists(const std::string& targetId, int32_t category) EXCLUDES(mutex_);
    bool AddConversation(const std::optional<std::string>& targetId, int32_t category) EXCLUDES(mutex_);
    bool SetConversationTitle(const std::string& targetId, int32_t category, const std::optional<std::string>& title)
        EXCLUDES(mutex_);
    // Conversations of the given categories (the group summary excluded),
    // pinned first, then the most recent. True when at least one was written.
    bool GetConversationList(const std::vector<int32_t>& categories, CTextBuffer& out) EXCLUDES(mutex_);
    bool GetConversation(const std::string& targetId, int32_t category, CTextBuffer& out) EXCLUDES(mutex_);
    // Removes the conversation row; its messages stay, all marked read.
    bool RemoveConversation(const std::string& targetId, int32_t category) EXCLUDES(mutex_);
    // Every unread message of the conversation becomes read.
    bool ClearUnread(const std::string& targetId, int32_t category) EXCLUDES(mutex_);
    bool SetIsTop(const std::string& targetId, int32_t category, int32_t isTop) EXCLUDES(mutex_);
    int32_t GetTotalUnreadCount() EXCLUDES(mutex_);
    int32_t GetUnreadCount(const std::string& targetId, int32_t category) EXCLUDES(mutex_);
    int32_t GetCateUnreadCount(const std::vector<int32_t>& categories) EXCLUDES(mutex_);
    bool GetTextMessageDraft(const std::string& targetId, int32_t category, CTextBuffer& out) EXCLUDES(mutex_);
    bool SetTextMessageDraft(const std::string& targetId, int32_t category, const std::optional<std::string>& draft)
        EXCLUDES(mutex_);
    // Removes the conversations of the categories and their messages (the
    // received ones' keys kept, as DeleteMessage).
    bool ClearConversations(const std::vector<int32_t>& categories) EXCLUDES(mutex_);

    // ---- Users, groups, discussions --------------------------------------------

    bool UserExists(const std::string& userId) EXCLUDES(mutex_);
    bool GetUserInfo(const std::optional<std::string>& userId, CUserRecord* record) EXCLUDES(mutex_);
    bool SaveUserInfo(const std::string& userId, const CUserRecord& record) EXCLUDES(mutex_);
    bool GroupExists(const std::string& groupId, int32_t category) EXCLUDES(mutex_);
    bool SaveGroupName(const std::optional<std::string>& groupId, int32_t category,
                       const std::optional<std::string>& name) EXCLUDES(mutex_);
    std::vector<std::string> GetAllGroupIds() EXCLUDES(mutex_);
    bool SyncGroups(const std::vector<TargetEntry>& entries) EXCLUDES(mutex_);
    bool AddGroups(const std::vector<TargetEntry>& entries) EXCLUDES(mutex_);
    bool RemoveGroups(const std::vector<TargetEntry>& entries) EXCLUDES(mutex_);
    bool SaveGroupInfo(const std::string& discussionId, int32_t category, const CDiscussionRecord& record)
        EXCLUDES(mutex_);
    bool GetGroupInfo(const std::optional<std::string>& discussionId, int32_t category, CDiscussionRecord* record)
        EXCLUDES(mutex_);
    bool SetInviteStatus(const std::string& discussionId, int32_t status) EXCLUDES(mutex_);
    bool RenameGroup(const std::string& discussionId, int32_t category, const std::string& name) EXCLUDES(mutex_);
    std::vector<std::string> GetMemberIds(const std::string& groupId, int32_t category) EXCLUDES(mutex_);
    bool AddMembers(const std::string& discussionId, int32_t category, const std::vector<std::string>& userIds)
        EXCLUDES(mutex_);
    bool RemoveMembers(const std::string& discussionId, int32_t category, const std::vector<std::string>& userIds)
        EXCLUDES(mutex_);
    bool RemoveMember(const std::string& groupId, int32_t category, const std::string& userId) EXCLUDES(mutex_);
    bool RemoveOwnMembership(const std::string& groupId, int32_t category) EXCLUDES(mutex_);
    bool GetBlockPush(const std::string& targetId, int32_t category, int32_t* value) EXCLUDES(mutex_);
    bool SetBlockPush(const std::string& targetId, int32_t category, int32_t value) EXCLUDES(mutex_);
    bool GetSyncTime(int64_t* time) EXCLUDES(mutex_);
    // Writes the time only when it is later than the stored one.
    bool SetSyncTime(int64_t time) EXCLUDES(mutex_);
    bool SaveSession(const std::string& digest) EXCLUDES(mutex_);

private:
    struct StoreState {
        bool unreadable = false;  // the file is not a readable database
        bool oldest = false;      // store tables without a version table
        std::string version;      // last TKT_VERSION row; empty when none
    };

    // Holds the store mutex for one operation. Taking it first ends the read
    // snapshot that the writes of messages and send results keep, so that
    // the operation reads the file as it is now, and writes the send results
    // still waiting in the log. `kKeepSnapshot` leaves both as they are, for
    // an operation that reads no file or itself writes messages or results.
    class SCOPED_CAPABILITY Lock {
    public:
        enum Snapshot { kEndSnapshot, kKeepSnapshot };
        // Inline: every operation takes it, the save among them.
        explicit Lock(CStorage& store, Snapshot snapshot = kEndSnapshot) ACQUIRE(store.mutex_) : store_(store) {
            store.mutex_.lock();
            if (snapshot == kKeepSnapshot) return;
            store.ReleaseSnapshotLocked();
            if (!store.unapplied_.empty() || !store.recovered_.empty()) store.ApplySendResultsLocked();
        }
        ~Lock() RELEASE() { store_.mutex_.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CStorage& store_;
    };

    int OpenFile() REQUIRES(mutex_);
    // Runs one fixed statement without parameters through the statement
    // cache (transaction control on the hot paths).
    bool ExecuteCached(const char* sql) REQUIRES(mutex_);
    StoreState ReadStateLocked() REQUIRES(mutex_);
    void CloseLocked() REQUIRES(mutex_);
    bool CreateSchemaLocked() REQUIRES(mutex_);
    void FailSendingMessagesLocked() REQUIRES(mutex_);
    // Send results: `WriteSendResultLocked` updates the message row (with
    // `replayed`, a result read back from the log, which the database may
    // already hold: a failure changes only a row still sending, a "sent" a
    // row still sending or failed, as a late acknowledgement after the 900
    // did in the running process); the unapplied ones are
    // written inside the caller's transaction by `WriteUnappliedLocked` and
    // forgotten (the log emptied) by `UnappliedCommittedLocked` once that
    // transaction committed; `ApplySendResultsLocked` does both in a
    // transaction of its own.
    bool WriteSendResultLocked(int64_t messageId, int64_t serverTime, bool replayed = false) REQUIRES(mutex_);
    bool WriteUnappliedLocked() REQUIRES(mutex_);
    void UnappliedCommittedLocked() REQUIRES(mutex_);
    void ApplySendResultsLocked() REQUIRES(mutex_);
    // The newest result of `messageId` not yet in the database (in the log,
    // or read at the opening and not yet committed).
    bool WaitingResultLocked(int64_t messageId, int64_t* serverTime) const REQUIRES(mutex_);
    // The send status a reader is given for a stored one: a message still
    // sending in the file is sent or failed when its result waits, sending
    // while this session awaits its acknowledgement, else failed (the next
    // opening fails it); a failed one is sent when a "sent" waits (its late
    // acknowledgement). A waiting result's time replaces `sendTime`.
    int32_t ReportedStatusLocked(int64_t messageId, int32_t stored, int64_t* sendTime) const REQUIRES(mutex_) {
        if (stored != 10 && stored != 20) return stored;
        int64_t serverTime = 0;
        if (WaitingResultLocked(messageId, &serverTime)) {
            if (serverTime == 0) return 20;
            *sendTime = serverTime;
            return 30;
        }
        return stored == 10 && IsPendingLocked(messageId) ? 10 : 20;
    }
    // Opening: opens the log beside the store file, applies what it holds (a
    // process killed before its send results reached the database) and fails
    // every other message still sending.
    void RecoverSendResultsLocked() REQUIRES(mutex_);
    // A page of messages; with `objectName`, of that object name only.
    bool MessageListJson(const std::string& targetId, int32_t category, int64_t beginId, int32_t count,
                         const std::string* objectName, bool logged, CTextBuffer& out) EXCLUDES(mutex_);
    bool ConversationsJson(const std::vector<int32_t>* categories, const std::string* targetId, int32_t category,
                           CTextBuffer& out) EXCLUDES(mutex_);
    bool MarkConversationReadLocked(const std::string& targetId, int32_t category) REQUIRES(mutex_);
    bool ReadBlockPushLocked(const std::string& targetId, int32_t category, int32_t* value) REQUIRES(mutex_);
    bool GetSyncTimeLocked(int64_t* time) REQUIRES(mutex_);
    bool WriteMembersLocked(const std::string& id, int32_t category, const std::vector<std::string>& ids)
        REQUIRES(mutex_);
    bool RemoveMembersLocked(const std::string& id, int32_t category, const std::vector<std::string>& userIds)
        REQUIRES(mutex_);
    // The unlocked entries of the public operations of the same name.
    bool ExecuteForTargetLocked(const std::string& targetId, int32_t category, const std::string& sql) REQUIRES(mutex_);
    // A removal in one transaction: `keep` keeps the keys of the received
    // messages about to go (KeepRemovedKeysLocked), `remove` removes them;
    // then the kept keys are cut back to kRemovedKeysKept. False when any
    // step failed (rolled back: nothing removed).
    bool RemoveMessagesLocked(const std::function<bool()>& keep, const std::function<bool()>& remove) REQUIRES(mutex_);
    // Keeps the keys of the rows `select` gives (target, category, send
    // time, sender, direction, content), at most kRemovedKeysKept of them.
    bool KeepRemovedKeysLocked(tksdk::detail::Statement& select) REQUIRES(mutex_);
    bool ConversationExistsLocked(const std::string& targetId, int32_t category) REQUIRES(mutex_);
    bool SetConversationTitleLocked(const std::string& targetId, int32_t category,
                                    const std::optional<std::string>& title) REQUIRES(mutex_);
    bool RemoveConversationLocked(const std::string& targetId, int32_t category) REQUIRES(mutex_);
    bool UserExistsLocked(const std::string& userId) REQUIRES(mutex_);
    bool GroupExistsLocked(const std::string& groupId, int32_t category) REQUIRES(mutex_);
    bool SaveGroupNameLocked(const std::optional<std::string>& groupId, int32_t category,
                             const std::optional<std::string>& name) REQUIRES(mutex_);
    bool DeleteGroupLocked(const std::optional<std::string>& groupId, int32_t category) REQUIRES(mutex_);
    std::vector<std::string> GetAllGroupIdsLocked() REQUIRES(mutex_);
    std::vector<std::string> GetMemberIdsLocked(const std::string& groupId, int32_t category) REQUIRES(mutex_);

    // Between its own writes of messages and send results the connection
    // keeps one read snapshot open (a statement left pending), so that each
    // of those writes takes only the log's write lock instead of also
    // beginning and ending a read. A write whose snapshot another connection
    // has written past begins again from the file as it is; every 64th write
    // goes without it, so that its commit may checkpoint the log.
    // Both inline for the common case (a snapshot kept, or none to end).
    void KeepSnapshotLocked() REQUIRES(mutex_) {
        if (snapshotKept_ && ++writesOnSnapshot_ < kWritesPerSnapshot) return;
        RenewSnapshotLocked();
    }
    void ReleaseSnapshotLocked() REQUIRES(mutex_) {
        if (snapshotKept_) EndSnapshotLocked();
    }
    // The rest of KeepSnapshotLocked: ends a snapshot that served its
    // writes (that write goes without one), or takes a new one.
    void RenewSnapshotLocked() REQUIRES(mutex_);
    void EndSnapshotLocked() REQUIRES(mutex_);
    static constexpr int kWritesPerSnapshot = 64;

    // The statements of a message save, held directly (the save is the
    // store's most frequent write): prepared with the opening (or else by
    // the first save), finalised on close; `sent` on its first use.
    struct SaveStatements {
        sqlite3_stmt* begin = nullptr;
        sqlite3_stmt* commit = nullptr;
        sqlite3_stmt* exists = nullptr;
        sqlite3_stmt* newest = nullptr;  // a conversation's newest send time
        sqlite3_stmt* conversation = nullptr;
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* sync = nullptr;
        sqlite3_stmt* sent = nullptr;  // a send result marking a message sent
        // The kept keys of removed messages: a conversation's newest send
        // time among them, and one key. Without TKT_REMOVED_MESSAGE (its
        // creation failed at the opening) they stay null and the saves go
        // without them.
        sqlite3_stmt* removedNewest = nullptr;
        sqlite3_stmt* removedExists = nullptr;
    };
    bool PrepareSaveLocked() REQUIRES(mutex_);
    // Begins a save's transaction on the kept snapshot (again from the file
    // as it is when another connection wrote past it) and writes the send
    // results waiting in the log into it; false when no transaction is open.
    bool BeginSaveLocked(bool* unapplied) REQUIRES(mutex_);
    // Inside the save's transaction: the duplicate test (unless the message
    // was stamped now), the insert and the conversation rows of one message.
    // The new id, -1 for a duplicate, 0 on a failure.
    int64_t SaveRowLocked(const ReceivedRow& row, std::optional<std::string_view> pushText, int32_t sendStatus,
                          int64_t receiveTime, bool stampedNow, int64_t now) REQUIRES(mutex_);
    // A conversation's key in the saves' memory below (its category's four
    // bytes, then its target), left in savedKey_.
    struct ConversationKeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    void ConversationKeyLocked(std::string_view targetId, int32_t category) REQUIRES(mutex_);
    // The newest send time of savedKey_'s conversation as far as the saves
    // know it, looked up when unknown; null when that failed.
    int64_t* NewestSentLocked(std::string_view targetId, int32_t category) REQUIRES(mutex_);
    // Inside a save's transaction: the conversation's row (with `title`, or
    // none) exists, written unless the saves know it is there.
    bool EnsureConversationLocked(std::string_view targetId, int32_t category, const char* title, int64_t now)
        REQUIRES(mutex_);
    void ForgetSavedLocked() REQUIRES(mutex_);
    // Writes the sync time (later only) and commits; false when either
    // failed (the transaction is then rolled back).
    bool CommitSaveLocked(int64_t syncTime, bool unapplied) REQUIRES(mutex_);
    void RollbackSaveLocked() REQUIRES(mutex_);
    // Finalises the save's statements and the paging selects.
    void FinalizeSaveLocked() REQUIRES(mutex_);

    // The store mutex; everything below is read and written under it.
    platform::Mutex mutex_;
    sqlite3* db_ GUARDED_BY(mutex_) = nullptr;
    sqlite3_stmt* snapshot_ GUARDED_BY(mutex_) = nullptr;
    bool snapshotKept_ GUARDED_BY(mutex_) = false;
    int writesOnSnapshot_ GUARDED_BY(mutex_) = 0;
    SaveStatements save_ GUARDED_BY(mutex_);
    // What the saves know of the file between them, to spare lookups and
    // writes whose answer they know: each conversation's newest send time,
    // never below that of the newest message the file holds in it (a message
    // sent later cannot be a duplicate), and the conversations whose rows
    // exist. All of it is forgotten whenever the file may have changed
    // otherwise: SQLite's data version moved between a save's commit and the
    // next save's begin (another connection, or any other write of the
    // store's own), a save rolled back, the store closed; the send times
    // also when a send result moved one.
    std::unordered_map<std::string, int64_t, ConversationKeyHash, std::equal_to<>> newestSent_ GUARDED_BY(mutex_);
    std::unordered_set<std::string, ConversationKeyHash, std::equal_to<>> conversationsSaved_ GUARDED_BY(mutex_);
    std::string savedKey_ GUARDED_BY(mutex_);
    unsigned int savedVersion_ GUARDED_BY(mutex_) = 0;
    // The selects of paging (one for every page a chat shows), held as the
    // save's are: prepared on first use, finalised on close.
    sqlite3_stmt* pageSelect_ GUARDED_BY(mutex_) = nullptr;
    sqlite3_stmt* historySelect_ GUARDED_BY(mutex_) = nullptr;
    // The select of a received message's delivery (one for every message
    // of a pull), held the same way.
    sqlite3_stmt* firstSelect_ GUARDED_BY(mutex_) = nullptr;
    uint64_t messageReads_ GUARDED_BY(mutex_) = 0;
    // MessageRemovals(): moved by the connection's update hook
    // (OnRowChange), which SQLite calls inside a statement's step, so under
    // the store mutex.
    uint64_t messageRemovals_ GUARDED_BY(mutex_) = 0;
    static void OnRowChange(void* store, int operation, const char* database, const char* table,
                            sqlite3_int64 row) NO_THREAD_SAFETY_ANALYSIS;
    // The JSON text of pages and lists is written here, kept from one to the
    // next (up to 1 MiB), then copied into the caller's buffer.
    std::string json_ GUARDED_BY(mutex_);
    // Prepared statements of db_ (fixed texts only), finalised on close.
    std::unique_ptr<tksdk::detail::StatementCache> cache_ GUARDED_BY(mutex_) PT_GUARDED_BY(mutex_);
    std::string path_ GUARDED_BY(mutex_);
    std::string ownUserId_ GUARDED_BY(mutex_);
    // Messages saved as sending in this session and not yet acknowledged: a
    // stored "sending" outside this set is reported as failed. In ascending
    // order (few at a time, new ids at the end): no allocation per message.
    std::vector<int64_t> pending_ GUARDED_BY(mutex_);
    void AddPendingLocked(int64_t messageId) REQUIRES(mutex_) {
        auto at = std::lower_bound(pending_.begin(), pending_.end(), messageId);
        if (at == pending_.end() || *at != messageId) pending_.insert(at, messageId);
    }
    void ErasePendingLocked(int64_t messageId) REQUIRES(mutex_) {
        auto at = std::lower_bound(pending_.begin(), pending_.end(), messageId);
        if (at != pending_.end() && *at == messageId) pending_.erase(at);
    }
    bool IsPendingLocked(int64_t messageId) const REQUIRES(mutex_) {
        return std::binary_search(pending_.begin(), pending_.end(), messageId);
    }
    // Send results go into this log (one small write on the transport's
    // thread) and into TKT_MESSAGE with the next write of a message, or
    // before any other operation takes the mutex, whichever comes first: the
    // database pages are then written by the thread that saves the messages
    // instead of by two threads in turn. Closed for an in-memory store and
    // when another connection owns the log; send results are then written
    // at once.
    tksdk::detail::SendResultLog sendLog_ GUARDED_BY(mutex_);
    std::vector<tksdk::detail::SendResult> unapplied_ GUARDED_BY(mutex_);
    // Results read from the log at the opening whose transaction could not
    // commit: written (as replayed results) ahead of unapplied_
    // by the next write that commits, and until then kept in the log.
    std::vector<tksdk::detail::SendResult> recovered_ GUARDED_BY(mutex_);
};
