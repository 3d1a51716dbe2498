// Damage inside an SQLite file whose header stays sound: the root page of one
// table overwritten with bytes that are no page at all. Opening the file and
// reading its schema still work; reading that table, or checking the pages,
// finds the damage. What a crash in the middle of a write or a failing disk
// leaves behind.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

// Overwrites `table`'s root page in the database at `path`; false when the
// table or the file could not be found.
inline bool damageTablePages(const std::string& path, const std::string& table) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    auto integer = [&](const std::string& sql) -> std::int64_t {
        sqlite3_stmt* st = nullptr;
        std::int64_t value = 0;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        return value;
    };
    const std::int64_t root = integer("select rootpage from sqlite_master where type = 'table' and name = ?");
    const std::int64_t pageSize = integer("pragma page_size");
    sqlite3_close(db);
    if (root < 2 || pageSize <= 0) return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) return false;
    file.seekp((root - 1) * pageSize);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\x5a');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    return static_cast<bool>(file);
}

}  // namespace testsupport
