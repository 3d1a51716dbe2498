/*
 * Prepares SQLite statements, either owned outright or borrowed from a cache keyed by SQL text. A
 * cached statement is taken out of its slot while in use, and it is handed back through that slot
 * when its Statement is destroyed. The Bind and Column calls do nothing when preparation failed,
 * so callers can check status once.
 */
#include "protocol-stack/tksdk/detail/Statement.h"

namespace tksdk::detail {

sqlite3_stmt* StatementCache::Take(sqlite3* db, const std::string& sql, int& status, Slot*& slot) {
    // A new text gets an empty slot. The slot points at the map entry, so Give can return the
    // statement there later.
    auto [found, added] = statements_.try_emplace(sql, nullptr);
    slot = &*found;
    if (found->second) {
        sqlite3_stmt* stmt = found->second;
        // Emptying the slot here is what lets a nested use of the same SQL text see no cached
        // statement and prepare its own.
        found->second = nullptr;  // in use; a nested use of the same text prepares another
        status = SQLITE_OK;
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    // The persistent flag tells SQLite this statement will be kept and reused. A text that fails
    // to prepare leaves its slot empty.
    status =
        sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (status != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void StatementCache::Give(Slot* slot, sqlite3_stmt* stmt) {
    // The statement is reset and its bindings cleared, so the next Take gets it with no leftover
    // values.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A nested use already returned its own statement to this slot. Only one statement is kept per
    // text, so this one is finalized.
    if (slot->second) {
        sqlite3_finalize(stmt);
    } else {
        slot->second = stmt;
    }
}

void StatementCache::Clear() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);  // null for a failed text
    statements_.clear();
}

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (!db_) {
        status_ = SQLITE_MISUSE;
        TkLog(20, "prepare error:%s\n\n", "no store is open");
        return;
    }
    status_ = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (status_ != SQLITE_OK) {
        TkLog(21, "prepare error:%s\n\n", sqlite3_errmsg(db_));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::Statement(sqlite3* db, StatementCache& cache, const std::string& sql) : db_(db) {
    if (!db_) {
        status_ = SQLITE_MISUSE;
        TkLog(20, "prepare error:%s\n\n", "no store is open");
        return;
    }
    stmt_ = cache.Take(db_, sql, status_, slot_);
    // cache_ stays null on failure, and stmt_ is null too, so the destructor does nothing.
    if (!stmt_) {
        TkLog(21, "prepare error:%s\n\n", sqlite3_errmsg(db_));
        return;
    }
    cache_ = &cache;
}

// The held statement belongs to its owner, so the destructor only resets it and never finalizes
// it.
Statement::Statement(sqlite3* db, sqlite3_stmt* held) : db_(db), stmt_(held), held_(true) {
    if (!stmt_) status_ = SQLITE_MISUSE;
}

Statement::~Statement() {
    if (stmt_ && held_) {
        sqlite3_reset(stmt_);
    } else if (stmt_ && cache_) {
        cache_->Give(slot_, stmt_);
    } else if (stmt_) {
        sqlite3_finalize(stmt_);
    }
}

void Statement::LogStepError() {
    TkLog(22, "Statement::step():%s\n", sqlite3_errmsg(db_));
}

void Statement::BindText(int index, const std::string& text) {
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindText(int index, const std::optional<std::string>& text) {
    if (!stmt_) return;
    if (text) {
        BindText(index, *text);
    } else {
        sqlite3_bind_null(stmt_, index);
    }
}

void Statement::BindText(int index, const char* text) {
    if (!stmt_) return;
    if (text) {
        // A length of -1 reads up to the terminating NUL. SQLITE_TRANSIENT makes SQLite copy the
        // text before the call returns.
        sqlite3_bind_text(stmt_, index, text, -1, SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(stmt_, index);
    }
}

void Statement::BindInt(int index, int32_t value) {
    if (stmt_) sqlite3_bind_int(stmt_, index, value);
}

void Statement::BindInt64(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
}

// Returns the next free index, so calls chain: BindTexts(1, {"a","b"}) binds 1 and 2 and returns
// 3.
int Statement::BindTexts(int first, const std::vector<std::string>& values) {
    for (const auto& value : values) BindText(first++, value);
    return first;
}

int Statement::BindInts(int first, const std::vector<int32_t>& values) {
    for (int32_t value : values) BindInt(first++, value);
    return first;
}

int Statement::BindInt64s(int first, const std::vector<int64_t>& values) {
    for (int64_t value : values) BindInt64(first++, value);
    return first;
}

std::string Statement::ColumnText(int index) {
    if (!stmt_) return {};
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    if (!text) return {};
    // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so embedded
    // NUL bytes are kept.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
}

bool ExecuteSql(sqlite3* db, const std::string& sql) {
    if (!db) return false;
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite allocates the error text, which is freed after logging. When none was given, the
        // connection's last message is used instead.
        TkLog(23, "%s\n", error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Placeholders(3) gives "?,?,?", and Placeholders(0) gives an empty string.
std::string Placeholders(size_t count) {
    std::string marks;
    marks.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        if (i) marks += ',';
        marks += '?';
    }
    return marks;
}

}  // namespace tksdk::detail
