/*
 * Keeps a user's SQLite store: opens it at folder/userDir/storage or in memory, closes it with
 * retries and reads its version from TKT_VERSION. UpgradeDatabase walks a fixed version chain.
 * Each UpgradeStep, in one transaction, renames tables to _back copies, creates the new ones,
 * copies the rows and drops the backs. UpgradeAll and FindUserBySession repeat SetPath, Open and
 * Close for each user directory, leaving the object at the last one.
 */
#include "protocol-stack/tksdk/CDatabase.h"

#include <set>
#include <vector>

#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/detail/Statement.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"

using tksdk::detail::Statement;

CDatabase::~CDatabase() {
    if (open_ || db_) Close();
}

std::map<std::string, std::string> CDatabase::TableCreateStatements(const std::string& version, bool current) {
    return tksdk::detail::CreateStatementsFor(version, current);
}

std::map<std::string, std::string> CDatabase::TableCopyStatements(const std::string& version) {
    return tksdk::detail::CopyStatementsFor(version);
}

void CDatabase::SetPath(const std::string& folder, const std::string& userDir) {
    userDir_ = userDir;
    // An empty folder gives an in-memory store; folder "/data" with user "u1" gives
    // "/data/u1/storage".
    path_ = folder.empty() ? std::string(":memory:") : folder + "/" + userDir + "/storage";
}

int CDatabase::Open() {
    if (db_) Close();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        TkLog(60, "SQLITE:Can't open database: %s,error message:%s \n\n", path_.c_str(),
              db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        // A failed open may still leave a handle: it is released and nulled.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        open_ = false;
        return rc;
    }
    open_ = true;
    return SQLITE_OK;
}

int CDatabase::Close() {
    int rc = SQLITE_OK;
    if (db_) {
        rc = sqlite3_close(db_);
        // A busy close is tried four more times one second apart, so Close can block about four
        // seconds.
        for (int retry = 0; rc != SQLITE_OK && retry < 4; ++retry) {
            TkLog(61, "sqlite3_close():%d,count=%d\n\n", rc, retry);
            SleepMs(1000);
            rc = sqlite3_close(db_);
        }
        if (rc != SQLITE_OK) {
            TkLog(62, "SQLITE:Can't close database: %s,error message:[%d]:%s \n\n", path_.c_str(), rc,
                  sqlite3_errmsg(db_));
            // Released as soon as whatever holds it lets go.
            sqlite3_close_v2(db_);
        }
        // The handle is forgotten even after a failed close; the failing code is still returned.
        db_ = nullptr;
    }
    open_ = false;
    return rc;
}

bool CDatabase::Execute(const std::string& sql) {
    return tksdk::detail::ExecuteSql(db_, sql);
}

bool CDatabase::TableExists(const std::string& name) {
    Statement s(db_, "SELECT name FROM sqlite_master WHERE type='table' AND name = ?");
    if (!s.Ok()) return false;
    s.BindText(1, name);
    return s.step() == SQLITE_ROW;
}

std::string CDatabase::GetVersion() {
    if (!TableExists("TKT_VERSION")) return {};
    Statement s(db_, "SELECT database_version FROM TKT_VERSION");
    std::string version;
    if (!s.Ok()) return version;
    while (s.step() == SQLITE_ROW) version = s.ColumnText(0);
    return version;
}

bool CDatabase::RenameTable(const std::string& from, const std::string& to) {
    // Table names cannot be bound, so only the store's own names reach the SQL text.
    if (!tksdk::detail::IsStoreTableName(from) || !tksdk::detail::IsStoreTableName(to)) return false;
    return Execute("ALTER TABLE " + from + " RENAME TO " + to);
}

bool CDatabase::ListBackTables(std::map<std::string, std::string>& out) {
    Statement s(db_, "SELECT name FROM sqlite_master where type='table' AND name like 'TKT_%_back'");
    if (!s.Ok()) return false;
    bool found = false;
    while (s.step() == SQLITE_ROW) {
        std::string name = s.ColumnText(0);
        // Strips the five-character "_back" suffix to key by the live table: "TKT_SESSION_back"
        // maps to "TKT_SESSION".
        if (name.size() <= 5) continue;
        out[name.substr(0, name.size() - 5)] = name;
        found = true;
    }
    return found;
}

bool CDatabase::DropBackTables() {
    std::map<std::string, std::string> backs;
    ListBackTables(backs);
    bool ok = true;
    for (const auto& [table, back] : backs) {
        // Only names of the store's own tables go into the text.
        if (!tksdk::detail::IsStoreTableName(back)) continue;
        // Execute runs first, so every back table is tried even after one fails.
        ok = Execute("DROP TABLE " + back) && ok;
    }
    return ok;
}

bool CDatabase::UpgradeStep(const std::string& version) {
    // One transaction: a failure anywhere rolls every rename, creation and
    // copy back, so the store keeps its rows at its old version.
    if (!Execute("BEGIN IMMEDIATE")) return false;
    auto fail = [this] {
        Execute("ROLLBACK");
        return false;
    };
    std::set<std::string> resumed;
    for (const auto& [table, text] : TableCreateStatements(version)) {
        const std::string back = table + "_back";
        const bool backExists = TableExists(back);
        // A table whose back copy exists comes from an interrupted step and is not renamed again.
        if (!backExists && !(version == "1.0100" && table == "TKT_VERSION")) {
            if (!RenameTable(table, back)) return fail();
        }
        // Creation may fail for a resumed table, which already exists, or for TKT_VERSION without
        // failing the step.
        if (!Execute(text) && !backExists && table != "TKT_VERSION") return fail();
        if (backExists) resumed.insert(table);
    }
    for (const auto& [table, text] : TableCopyStatements(version)) {
        if (text.empty()) continue;
        std::string sql = text;
        // A step cut short by an older library left its back table and maybe
        // some copied rows: rows already there are kept, the rest copied.
        if (resumed.count(table) && sql.rfind("INSERT INTO ", 0) == 0) {
            sql.replace(0, 12, "INSERT OR IGNORE INTO ");
        }
        if (!Execute(sql)) {
            TkLog(63, "upgrade %s: copy of %s failed\n", version.c_str(), table.c_str());
            return fail();
        }
    }
    if (!DropBackTables()) return fail();
    if (!Execute("COMMIT")) return fail();
    return true;
}

bool CDatabase::UpgradeDatabase(const std::string& target) {
    std::string version = GetVersion();
    // Each step lifts one version to the next; an empty version means no TKT_VERSION table. A
    // store at "1.0200" with target "1.1000" runs the last two steps in order.
    const char* const steps[][2] = {{"", "1.0100"}, {"1.0100", "1.0200"}, {"1.0200", "1.0300"}, {"1.0300", "1.1000"}};
    for (const auto& step : steps) {
        if (version == target) break;
        if (version != step[0]) continue;
        if (!UpgradeStep(step[1])) return false;
        version = GetVersion();
        // A step that leaves no readable version stops the walk as a failure.
        if (version.empty()) return false;
    }
    // A store already past the target, or a target outside the chain, ends here as false.
    if (version != target) return false;
    // At the current version the shape is also checked; a failure there is only logged.
    if (version == tksdk::detail::kCurrentDatabaseVersion && !tksdk::detail::EnsureStoreShape(db_)) {
        TkLog(64, "store shape unchanged: %s\n", path_.c_str());
    }
    return true;
}

void CDatabase::UpgradeAll(const std::string& folder, const std::string& version, const std::string& sdkVersion) {
    std::vector<std::string> users;
    ListUserDirs(folder, users);
    for (const std::string& user : users) {
        SetPath(folder, user);
        // A store that will not open is skipped; an upgrade's failure is not reported.
        if (Open() != SQLITE_OK) continue;
        UpgradeDatabase(version);
        Close();
    }
}

bool CDatabase::HasSession(const std::string& digest) {
    Statement s(db_, "SELECT * FROM TKT_SESSION WHERE session_id = ?");
    if (!s.Ok()) return false;
    s.BindText(1, digest);
    return s.step() == SQLITE_ROW;
}

std::string CDatabase::FindUserBySession(const std::string& folder, const std::string& digest) {
    std::vector<std::string> users;
    ListUserDirs(folder, users);
    // Returns the first user directory whose store holds the digest.
    for (const std::string& user : users) {
        SetPath(folder, user);
        if (Open() != SQLITE_OK) continue;
        bool found = HasSession(digest);
        Close();
        if (found) return user;
    }
    return {};
}
