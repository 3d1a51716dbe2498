// The connection side of CStorage: opening a user's store, the schema of an
// empty store, and the small helpers every store operation shares.
#include "protocol-stack/tksdk/CStorage.h"

#include <cstring>

#include "protocol-stack/tksdk/CDatabase.h"
#include "protocol-stack/tksdk/detail/Statement.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"
#include "protocol-stack/tksdk/detail/StoreVfs.h"

using tksdk::detail::ExecuteSql;
using tksdk::detail::Statement;

CStorage& CStorage::GetInstance() {
    // Never destroyed: a thread still running while the process exits finds
    // a closed store, not freed memory.
    static CStorage* instance = new CStorage();
    return *instance;
}

void CStorage::Close() {
    Lock guard(*this);
    CloseLocked();
}

CStorage::CStorage() : cache_(std::make_unique<tksdk::detail::StatementCache>()) {}

CStorage::~CStorage() {
    Lock guard(*this, Lock::kKeepSnapshot);
    CloseLocked();
}

void CStorage::CloseLocked() {
    ReleaseSnapshotLocked();
    // Send results still waiting go into the database now; if they cannot,
    // the log keeps them for the next opening.
    ApplySendResultsLocked();
    sendLog_.Close();
    unapplied_.clear();
    recovered_.clear();
    sqlite3_finalize(snapshot_);
    snapshot_ = nullptr;
    FinalizeSaveLocked();
    cache_->Clear();
    if (db_) {
        // close_v2 releases the connection even while something still refers
        // to it; no statement outlives its operation, so this closes at once.
        int rc = sqlite3_close_v2(db_);
        if (rc != SQLITE_OK) {
            TkLog(30, "SQLITE:Can't close database: %s,error [%d] message:%s \n\n", path_.c_str(), rc,
                  sqlite3_errstr(rc));
        }
        db_ = nullptr;
    }
    ownUserId_.clear();
    pending_.clear();
    ForgetSavedLocked();
    savedVersion_ = 0;
    // A message read before is no longer known to be stored.
    ++messageRemovals_;
}

namespace {

// Versions that CDatabase brings up to date (the oldest form, tables without
// a version table, is recognised by StoreState::oldest).
bool IsOlderVersion(const std::string& version) {
    return version == "1.0100" || version == "1.0200" || version == "1.0300";
}

}  // namespace

bool CStorage::Open(const std::string& folder, const std::string& userId) {
    Lock guard(*this);
    if (db_ && userId == ownUserId_) return true;

    // Whatever happens below, the previous user's connection is gone: a
    // failed open leaves no store open rather than the wrong one.
    CloseLocked();
    path_ = folder.empty() ? std::string(":memory:") : folder + "/" + userId + "/storage";
    TkLog(31, "SQLITE:db path:%s\n\n", path_.c_str());
    if (OpenFile() != SQLITE_OK) return false;

    StoreState state = ReadStateLocked();
    if (state.unreadable) {
        // A file that is not a database (or whose first page is damaged) is
        // reported here instead of being mistaken for an empty store.
        TkLog(32, "SQLITE:Can't read database: %s,error message:%s \n\n", path_.c_str(), sqlite3_errmsg(db_));
        CloseLocked();
        return false;
    }
    if (state.oldest || IsOlderVersion(state.version)) {
        // An older store is brought up to date before it is used. A failed
        // upgrade rolls back and the open fails with the file untouched, so
        // the next opening tries the upgrade again; the current version row
        // is never written over old tables.
        FinalizeSaveLocked();
        cache_->Clear();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        bool upgraded = false;
        {
            CDatabase database;
            database.SetPath(folder, userId);
            upgraded = database.Open() == SQLITE_OK && database.UpgradeDatabase(tksdk::detail::kCurrentDatabaseVersion);
        }
        if (!upgraded) {
            TkLog(39, "SQLITE:upgrade of %s failed: store not opened\n\n", path_.c_str());
            CloseLocked();
            return false;
        }
        if (OpenFile() != SQLITE_OK) return false;
        state = ReadStateLocked();
        if (state.unreadable || state.version != tksdk::detail::kCurrentDatabaseVersion) {
            CloseLocked();
            return false;
        }
    }
    if (state.version.empty()) {
        if (!CreateSchemaLocked()) {
            CloseLocked();
            return false;
        }
        state.version = tksdk::detail::kCurrentDatabaseVersion;
    }
    if (state.version == tksdk::detail::kCurrentDatabaseVersion && !tksdk::detail::EnsureStoreShape(db_)) {
        TkLog(33, "SQLITE:store shape unchanged: %s\n\n", sqlite3_errmsg(db_));
    }
    TkLog(34, "SQLITE:latestVersion:%s\n\n", tksdk::detail::kCurrentDatabaseVersion);

    ownUserId_ = userId;
    RecoverSendResultsLocked();
    // Messages of a conversation that is gone stop counting as unread.
    ExecuteSql(db_, tksdk::detail::kUncountOrphansSql);
    // The save's statements are prepared with the opening, not by the first
    // message received (a failure here leaves them to the first save).
    PrepareSaveLocked();
    return true;
}

CStorage::StoreState CStorage::ReadStateLocked() {
    StoreState state;
    int tables = 0;
    {
        Statement count(db_,
                        "SELECT count(*) FROM sqlite_master WHERE type='table' AND name LIKE 'TKT\\_%' ESCAPE '\\'");
        if (!count.Ok() || count.step() != SQLITE_ROW) {
            state.unreadable = true;
            return state;
        }
        tables = count.ColumnInt(0);
    }
    bool hasVersionTable = false;
    {
        Statement exists(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name = ?");
        exists.BindText(1, "TKT_VERSION");
        hasVersionTable = exists.Ok() && exists.step() == SQLITE_ROW;
    }
    state.oldest = tables > 0 && !hasVersionTable;
    if (hasVersionTable) {
        // The last row, as CDatabase reads it.
        Statement select(db_, "SELECT database_version FROM TKT_VERSION");
        while (select.Ok() && select.step() == SQLITE_ROW) state.version = select.ColumnText(0);
    }
    return state;
}

int CStorage::OpenFile() {
    if (db_) CloseLocked();
    // Every use of the connection (statements, their steps, bindings and
    // columns, its error text) happens under the store mutex (db_ and every
    // statement are guarded by it), so SQLite's own connection mutex would
    // only be taken a second time inside every call: the connection goes
    // without it.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             tksdk::detail::StoreVfsName());
    if (rc != SQLITE_OK) {
        TkLog(35, "SQLITE:Can't open database: %s,error message:%s \n\n", path_.c_str(),
              db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return rc;
    }
    // SQLite opens a file it may not write read-only without a word; every
    // later write would then fail. Such a store is refused here.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        TkLog(35, "SQLITE:database is read-only: %s\n\n", path_.c_str());
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return SQLITE_READONLY;
    }
    ExecuteSql(db_, tksdk::detail::kConnectionSettings);
    sqlite3_update_hook(db_, &CStorage::OnRowChange, this);
    return SQLITE_OK;
}

void CStorage::OnRowChange(void* store, int operation, const char*, const char* table, sqlite3_int64) {
    // Every statement of the store that deletes messages has a WHERE
    // clause: SQLite reports no row of a table emptied whole.
    if (operation == SQLITE_DELETE && std::strcmp(table, "TKT_MESSAGE") == 0)
        ++static_cast<CStorage*>(store)->messageRemovals_;
}

bool CStorage::CreateSchemaLocked() {
    // One transaction: the tables and the version row are written together,
    // so a store is never left with tables but no version. A store whose
    // version table lost its row keeps its tables: their creation fails and
    // is skipped, and the version row is written.
    if (!ExecuteSql(db_, "BEGIN IMMEDIATE")) return false;
    for (const auto& [table, text] : tksdk::detail::CreateStatementsFor("", true)) {
        if (!ExecuteSql(db_, text)) TkLog(36, "SQLITE:create %s failed\n", table.c_str());
    }
    if (!ExecuteSql(db_, tksdk::detail::kCurrentVersionRow) || !ExecuteSql(db_, "COMMIT")) {
        ExecuteSql(db_, "ROLLBACK");
        return false;
    }
    return true;
}

void CStorage::RenewSnapshotLocked() {
    if (snapshotKept_) {
        // The last write on this snapshot goes without it.
        EndSnapshotLocked();
        return;
    }
    if (!db_) return;
    if (!snapshot_ && sqlite3_prepare_v3(db_, "SELECT 1 FROM sqlite_master", -1, SQLITE_PREPARE_PERSISTENT, &snapshot_,
                                         nullptr) != SQLITE_OK) {
        sqlite3_finalize(snapshot_);
        snapshot_ = nullptr;
        return;
    }
    snapshotKept_ = sqlite3_step(snapshot_) == SQLITE_ROW;
    if (!snapshotKept_) sqlite3_reset(snapshot_);
    writesOnSnapshot_ = 0;
}

void CStorage::EndSnapshotLocked() {
    sqlite3_reset(snapshot_);
    snapshotKept_ = false;
}

bool CStorage::PrepareSaveLocked() {
    if (save_.sync) return true;  // the last one prepared
    if (!db_) return false;
    auto prepare = [db = db_](const char* sql, sqlite3_stmt*& stmt) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) == SQLITE_OK;
    };
    bool ok = prepare("BEGIN IMMEDIATE", save_.begin) && prepare("COMMIT", save_.commit) &&
              prepare(
                  "SELECT id FROM TKT_MESSAGE WHERE target_id = ? AND category_id = ? AND send_time = ? AND "
                  "content IS ? AND sender_id IS ? AND message_direction = ? LIMIT 1",
                  save_.exists) &&
              prepare("SELECT max(send_time) FROM TKT_MESSAGE WHERE target_id = ? AND category_id = ?", save_.newest) &&
              prepare(
                  "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,last_time) "
                  "VALUES(?,?,?,?) ON CONFLICT(target_id,category_id) DO NOTHING",
                  save_.conversation) &&
              prepare(
                  "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_direction,"
                  "read_status,send_status,receive_time,send_time,extra_column1,extra_column4) "
                  "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
                  save_.insert) &&
              prepare(
                  "INSERT INTO TKT_SYNC(user_id,sync_time) VALUES(?,?) ON CONFLICT(user_id) DO UPDATE SET "
                  "sync_time = excluded.sync_time WHERE ifnull(sync_time,0) < excluded.sync_time",
                  save_.sync);
    if (!ok) {
        TkLog(21, "prepare error:%s\n\n", sqlite3_errmsg(db_));
        FinalizeSaveLocked();
        return false;
    }
    // Every message is saved with read_status 0: bound once here, as the
    // save never clears its bindings.
    sqlite3_bind_int(save_.insert, 7, 0);
    // The kept keys of removed messages, when their table is there.
    if (!prepare("SELECT max(send_time) FROM TKT_REMOVED_MESSAGE WHERE target_id = ? AND category_id = ?",
                 save_.removedNewest) ||
        !prepare("SELECT 1 FROM TKT_REMOVED_MESSAGE WHERE target_id = ? AND category_id = ? AND send_time = ? AND "
                 "content_digest IS ? AND sender_id IS ? AND message_direction = ? LIMIT 1",
                 save_.removedExists)) {
        TkLog(21, "prepare error:%s\n\n", sqlite3_errmsg(db_));
        for (sqlite3_stmt** stmt : {&save_.removedNewest, &save_.removedExists}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
    }
    return true;
}

void CStorage::FinalizeSaveLocked() {
    for (sqlite3_stmt** stmt :
         {&save_.begin, &save_.commit, &save_.exists, &save_.newest, &save_.conversation, &save_.insert, &save_.sync,
          &save_.sent, &save_.removedNewest, &save_.removedExists, &pageSelect_, &historySelect_, &firstSelect_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

bool CStorage::ExecuteCached(const char* sql) {
    Statement s(db_, *cache_, sql);
    return s.Ok() && s.StepDone();
}

bool CStorage::IsOpen() {
    // Reads no file: the snapshot stays.
    Lock guard(*this, Lock::kKeepSnapshot);
    return db_ != nullptr;
}

std::string CStorage::OwnUserId() {
    // Reads no file: the snapshot stays.
    Lock guard(*this, Lock::kKeepSnapshot);
    return ownUserId_;
}

bool CStorage::Execute(const std::string& sql) {
    Lock guard(*this);
    return ExecuteSql(db_, sql);
}

bool CStorage::TableExists(const std::string& name) {
    Lock guard(*this);
    Statement s(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name = ?");
    if (!s.Ok()) return false;
    s.BindText(1, name);
    if (s.step() == SQLITE_ROW) return true;
    TkLog(37, "%s\n", db_ ? sqlite3_errmsg(db_) : "no store is open");
    return false;
}

std::string CStorage::GetDatabaseVersion() {
    if (!TableExists("TKT_VERSION")) return {};
    Lock guard(*this);
    Statement s(db_, "SELECT database_version FROM TKT_VERSION");
    if (!s.Ok()) return {};
    if (s.step() == SQLITE_ROW) return s.ColumnText(0);
    TkLog(38, "%s\n", sqlite3_errmsg(db_));
    return {};
}
