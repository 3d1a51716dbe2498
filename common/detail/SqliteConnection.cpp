#include "common/detail/SqliteConnection.h"

namespace dbdetail {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return;
    }
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        if (name) columns_.emplace(name, i);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

void SqliteStatement::bindText(int index, std::string_view value) {
    if (!stmt_) return;
    // An empty view may carry a null pointer, which SQLite would take as NULL.
    const char* data = value.data() ? value.data() : "";
    sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
}

void SqliteStatement::bindInt64(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
}

bool SqliteStatement::step() {
    if (!stmt_ || failed_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) failed_ = true;
    return false;
}

bool SqliteStatement::run() {
    if (!stmt_) return false;
    while (step()) {
    }
    return !failed_;
}

void SqliteStatement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    failed_ = false;
}

int SqliteStatement::columnIndex(std::string_view column) const {
    auto it = columns_.find(std::string(column));
    return it == columns_.end() ? -1 : it->second;
}

std::optional<std::string> SqliteStatement::text(std::string_view column) const {
    const int i = columnIndex(column);
    if (i < 0 || sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    const int size = sqlite3_column_bytes(stmt_, i);
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::int64_t SqliteStatement::int64(std::string_view column) const {
    const int i = columnIndex(column);
    return i < 0 ? 0 : sqlite3_column_int64(stmt_, i);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    // Opening reads nothing yet; reading the schema shows whether the file
    // is a database at all.
    if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(db_);
}

bool SqliteConnection::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteConnection::errorMessage() const {
    return sqlite3_errmsg(db_);
}

}  // namespace dbdetail
