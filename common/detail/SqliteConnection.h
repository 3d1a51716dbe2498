// A thin owner of one SQLite connection and its prepared statements, for the
// local cache client (common/ZorvoDBClient.h). Values always travel as bound
// parameters; columns of a result are read by name, so a file whose tables
// list their columns in another order reads the same. A statement that finds
// the file damaged (SQLITE_CORRUPT, SQLITE_NOTADB) marks its connection
// damaged(), so the client can set the file aside.
//
// Thread contract: a connection and its statements belong to one thread at a
// time; the caller serialises their use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dbdetail {

class SqliteConnection;

// Whether a result code says the file is damaged.
bool isDamage(int resultCode);

class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False when the text did not compile (for example a missing table).
    bool ok() const { return stmt_ != nullptr; }

    // Parameters count from 1.
    void bindText(int index, std::string_view value);
    void bindNull(int index);
    void bindInt64(int index, std::int64_t value);

    // Moves to the next row: true while there is one. A failure ends the
    // rows and leaves failed() set.
    bool step();
    // Runs the statement to its end; true when it completed without error.
    bool run();
    bool failed() const { return failed_; }
    // Ready for the next run: the result is dropped and the bindings cleared.
    void reset();

    // Columns of the current row by name: nothing for NULL or an unknown
    // column; the integer reading of the value (0 for NULL or unknown).
    std::optional<std::string> text(std::string_view column) const;
    std::int64_t int64(std::string_view column) const;

private:
    int columnIndex(std::string_view column) const;

    SqliteConnection& db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    std::unordered_map<std::string, int> columns_;
};

class SqliteConnection {
public:
    // Opens (creating when absent) the database at `path` and checks that the
    // file is one; with `check`, also that its pages are sound (PRAGMA
    // quick_check). Nothing when it cannot be used; `error` then says why
    // and `damaged` whether the file is damaged.
    static std::unique_ptr<SqliteConnection> open(const std::string& path, std::string* error, bool* damaged = nullptr,
                                                  bool check = false);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs statements that take no parameters; true on success.
    bool exec(const char* sql);
    std::string errorMessage() const;
    sqlite3* handle() const { return db_; }
    // A statement or exec found the file damaged since it was opened.
    bool damaged() const { return damaged_; }
    // Records a statement's failing result code.
    void noteFailure(int resultCode) { damaged_ = damaged_ || isDamage(resultCode); }

private:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    bool damaged_ = false;
};

}  // namespace dbdetail
