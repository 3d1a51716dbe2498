// The connection side of CStorage: opening a user's store, the schema of an
// empty store, and the small helpers every store operation shares.
#include "protocol-stack/tksdk/CStorage.h"

#include <mutex>

#include "protocol-stack/tksdk/detail/Statement.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"

using tksdk::detail::ExecuteSql;
using tksdk::detail::Statement;

CStorage& CStorage::GetInstance() {
    static CStorage instance;
    return instance;
}

CStorage::~CStorage() {
    CloseLocked();
}

void CStorage::CloseLocked() {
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
}

bool CStorage::Open(const std::string& folder, const std::string& userId) {
    std::lock_guard<TkMutex> guard(mutex_);
    if (db_ && userId == ownUserId_) return true;

    // Whatever happens below, the previous user's connection is gone: a
    // failed open leaves no store open rather than the wrong one.
    CloseLocked();
    path_ = folder.empty() ? std::string(":memory:") : folder + "/" + userId + "/storage";
    TkLog(31, "SQLITE:db path:%s\n\n", path_.c_str());
    if (OpenFile() != SQLITE_OK) return false;

    // A file that is not a database (or whose first page is damaged) is
    // reported here instead of being mistaken for an empty store.
    if (!ExecuteSql(db_, "SELECT count(*) FROM sqlite_master")) {
        TkLog(32, "SQLITE:Can't read database: %s,error message:%s \n\n", path_.c_str(), sqlite3_errmsg(db_));
        CloseLocked();
        return false;
    }

    bool hasVersionTable = false;
    std::string version;
    {
        Statement exists(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name = ?", mutex_, false);
        exists.BindText(1, "TKT_VERSION");
        hasVersionTable = exists.Ok() && exists.step() == SQLITE_ROW;
    }
    if (hasVersionTable) {
        Statement select(db_, "SELECT database_version FROM TKT_VERSION", mutex_, false);
        if (select.Ok() && select.step() == SQLITE_ROW) version = select.ColumnText(0);
    }
    if (version.empty()) {
        if (!CreateSchemaLocked()) {
            CloseLocked();
            return false;
        }
        version = tksdk::detail::kCurrentDatabaseVersion;
    }
    if (version == tksdk::detail::kCurrentDatabaseVersion && !tksdk::detail::EnsureStoreShape(db_)) {
        TkLog(33, "SQLITE:store shape unchanged: %s\n\n", sqlite3_errmsg(db_));
    }
    TkLog(34, "SQLITE:latestVersion:%s\n\n", tksdk::detail::kCurrentDatabaseVersion);

    ownUserId_ = userId;
    FailSendingMessagesLocked();
    ExecuteSql(db_,
               "UPDATE TKT_MESSAGE SET extra_column1 = 1 WHERE NOT EXISTS (SELECT * FROM TKT_CONVERSATION WHERE "
               "TKT_CONVERSATION.target_id = TKT_MESSAGE.target_id AND TKT_CONVERSATION.category_id = "
               "TKT_MESSAGE.category_id)");
    return true;
}

int CStorage::OpenFile() {
    if (db_) CloseLocked();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        TkLog(35, "SQLITE:Can't open database: %s,error message:%s \n\n", path_.c_str(),
              db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return rc;
    }
    ExecuteSql(db_, "PRAGMA temp_store = MEMORY;PRAGMA cache_size = 2000;");
    return SQLITE_OK;
}

bool CStorage::CreateSchemaLocked() {
    // A store that has tables but no version row keeps its tables: their
    // creation fails and is skipped, and the version row is written.
    for (const auto& [table, text] : tksdk::detail::CreateStatementsFor("", true)) {
        if (!ExecuteSql(db_, text)) TkLog(36, "SQLITE:create %s failed\n", table.c_str());
    }
    // Without a version row the store cannot be used: the next opening would
    // try to create it again.
    return ExecuteSql(db_, tksdk::detail::kCurrentVersionRow);
}

bool CStorage::IsOpen() {
    std::lock_guard<TkMutex> guard(mutex_);
    return db_ != nullptr;
}

std::string CStorage::OwnUserId() {
    std::lock_guard<TkMutex> guard(mutex_);
    return ownUserId_;
}

bool CStorage::Execute(const std::string& sql, bool lock) {
    std::unique_lock<TkMutex> guard(mutex_, std::defer_lock);
    if (lock) guard.lock();
    return ExecuteSql(db_, sql);
}

bool CStorage::TableExists(const std::string& name) {
    Statement s(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name = ?", mutex_, true);
    if (!s.Ok()) return false;
    s.BindText(1, name);
    if (s.step() == SQLITE_ROW) return true;
    TkLog(37, "%s\n", db_ ? sqlite3_errmsg(db_) : "no store is open");
    return false;
}

std::string CStorage::GetDatabaseVersion() {
    if (!TableExists("TKT_VERSION")) return {};
    Statement s(db_, "SELECT database_version FROM TKT_VERSION", mutex_, true);
    if (!s.Ok()) return {};
    if (s.step() == SQLITE_ROW) return s.ColumnText(0);
    TkLog(38, "%s\n", sqlite3_errmsg(db_));
    return {};
}
