// The raw SQLite helpers of the messaging store: a prepared statement, a
// cache of prepared statements per connection, one-shot execution of SQL
// texts, and placeholder lists for bound IN lists.
//
// Thread contract: a Statement lives on the stack of one store operation and
// is used by that thread only, under the store's mutex (the store takes it;
// a Statement takes no lock). A StatementCache belongs to one connection and
// is used under that connection's store mutex only.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol-stack/tksdk/CoreUtils.h"

namespace tksdk::detail {

// The prepared statements of one connection, keyed by their SQL text: each is
// prepared on first use and reset between uses, and all are finalised by
// Clear() before the connection closes. Only fixed SQL texts belong here (a
// text built from a list length would make one entry per length).
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache() { Clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    using Slot = std::pair<const std::string, sqlite3_stmt*>;
    // A prepared statement for `sql`, taken out of its slot (or prepared);
    // null with `status` set when preparing fails. `slot` is where Give puts
    // it back (slots stay where they are until Clear).
    sqlite3_stmt* Take(sqlite3* db, const std::string& sql, int& status, Slot*& slot);
    // Resets the statement, clears its bindings and keeps it for the next use.
    void Give(Slot* slot, sqlite3_stmt* stmt);
    // Finalises every statement; none may be taken out at the time.
    void Clear();

private:
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class Statement {
public:
    // Prepares `sql`. A null connection gives status SQLITE_MISUSE. Check
    // Ok() before binding or stepping.
    Statement(sqlite3* db, const std::string& sql);
    // The same, with the statement taken from (and given back to) `cache`.
    Statement(sqlite3* db, StatementCache& cache, const std::string& sql);
    // Steps `held`, a statement the caller prepared and keeps: it is reset
    // when done, not finalised. Null gives status SQLITE_MISUSE.
    Statement(sqlite3* db, sqlite3_stmt* held);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* Raw() const { return stmt_; }
    int Status() const { return status_; }

    // Runs one step; the code is kept as the status. Codes other than a row
    // or done are logged with the connection's error text.
    int step() {
        if (!stmt_) return status_;
        status_ = sqlite3_step(stmt_);
        if (status_ != SQLITE_ROW && status_ != SQLITE_DONE) LogStepError();
        return status_;
    }
    bool StepDone() { return step() == SQLITE_DONE; }

    // Parameters are 1-based. Texts are copied by SQLite.
    void BindText(int index, const std::string& text);
    void BindText(int index, const std::optional<std::string>& text);  // NULL when absent
    void BindText(int index, const char* text);                        // NULL for a null pointer
    void BindInt(int index, int32_t value);
    void BindInt64(int index, int64_t value);
    // Binds `values` to consecutive parameters from `first`; returns the
    // index after the last one.
    int BindTexts(int first, const std::vector<std::string>& values);
    int BindInts(int first, const std::vector<int32_t>& values);
    int BindInt64s(int first, const std::vector<int64_t>& values);

    // Columns are 0-based. A NULL text column reads as the empty text.
    std::string ColumnText(int index);
    // The column's text without a copy, valid until the next step. Inline,
    // as the others: pages and lists read every column of every row.
    std::string_view ColumnView(int index) {
        if (!stmt_) return {};
        const unsigned char* text = sqlite3_column_text(stmt_, index);
        if (!text) return {};
        return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, index))};
    }
    int32_t ColumnInt(int index) { return stmt_ ? sqlite3_column_int(stmt_, index) : 0; }
    int64_t ColumnInt64(int index) { return stmt_ ? sqlite3_column_int64(stmt_, index) : 0; }
    bool ColumnIsNull(int index) { return !stmt_ || sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

private:
    void LogStepError();

    sqlite3* db_;
    StatementCache* cache_ = nullptr;
    StatementCache::Slot* slot_ = nullptr;  // where a cached statement goes back
    sqlite3_stmt* stmt_ = nullptr;
    int status_ = SQLITE_OK;
    bool held_ = false;
};

// Runs one or more statements separated by ";" without a result callback.
// Logs the error text and returns false on any error.
bool ExecuteSql(sqlite3* db, const std::string& sql);

// "?,?,?" with `count` marks (count >= 1).
std::string Placeholders(size_t count);

// Lists longer than this are bound in several statements.
constexpr size_t kMaxBoundList = 500;

}  // namespace tksdk::detail
