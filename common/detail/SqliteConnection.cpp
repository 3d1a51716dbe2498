/*
 * Wraps SQLite's C API for the cache client. SqliteConnection::open opens or creates the file and
 * proves it is a database (and, on request, that its pages are sound). SqliteStatement prepares
 * one statement on a connection, binds parameters, steps through rows and reads columns by name.
 * Every failing prepare, step or exec passes its result code to noteFailure, which marks the
 * connection damaged for SQLITE_CORRUPT or SQLITE_NOTADB. A statement holds a reference to its
 * connection, so the connection must outlive it.
 */
#include "common/detail/SqliteConnection.h"

namespace dbdetail {

bool isDamage(int resultCode) {
    // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB (267) masks
    // to 11, which is SQLITE_CORRUPT.
    const int primary = resultCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqliteStatement::SqliteStatement(SqliteConnection& db, std::string_view sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        db_.noteFailure(rc);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return;
    }
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        // Names are mapped once per statement; when two columns share a name, emplace keeps the
        // first index.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view need not outlive the
    // bind.
    sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
}

void SqliteStatement::bindInt64(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
}

bool SqliteStatement::step() {
    // After one failure, step keeps returning false until reset, so the failing step is not
    // repeated.
    if (!stmt_ || failed_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        failed_ = true;
        db_.noteFailure(rc);
    }
    return false;
}

bool SqliteStatement::run() {
    if (!stmt_) return false;
    // Any rows are discarded; run suits statements whose result is not read.
    while (step()) {
    }
    return !failed_;
}

void SqliteStatement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the old bindings; clearing them makes a parameter left unbound on
    // the next run NULL.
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
    // A zero-length text may come back as a null pointer; it still reads as an empty string, not
    // as absent.
    return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::int64_t SqliteStatement::int64(std::string_view column) const {
    const int i = columnIndex(column);
    return i < 0 ? 0 : sqlite3_column_int64(stmt_, i);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::string& path, std::string* error, bool* damaged,
                                                         bool check) {
    if (damaged) *damaged = false;
    sqlite3* db = nullptr;
    auto fail = [&](int rc, const std::string& why) -> std::unique_ptr<SqliteConnection> {
        if (error) *error = why;
        if (damaged) *damaged = isDamage(rc);
        sqlite3_close(db);
        return nullptr;
    };
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open can still return a handle that holds the message, and fail closes it; without
    // a handle only the generic text for the code is available.
    if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // Opening reads nothing yet; reading the schema shows whether the file
    // is a database at all.
    rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    if (check) {
        // Every page of every table and index, without the slower
        // cross-checks of integrity_check: "ok", or what is wrong.
        std::string verdict;
        rc = sqlite3_exec(
            db, "PRAGMA quick_check(1)",
            [](void* out, int count, char** values, char**) {
                if (count > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
                return 0;
            },
            &verdict, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
        if (verdict != "ok") return fail(SQLITE_CORRUPT, "quick_check: " + verdict);
    }
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(db_);
}

bool SqliteConnection::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) noteFailure(rc);
    return rc == SQLITE_OK;
}

std::string SqliteConnection::errorMessage() const {
    return sqlite3_errmsg(db_);
}

}  // namespace dbdetail
