// CDatabase: brings the messaging stores written by earlier library versions
// up to database version "1.1000", and finds the user whose store holds a
// given login digest.
//
// Versions: no version row (oldest form) -> "1.0100" -> "1.0200" -> "1.0300"
// -> "1.1000". Each step renames the tables it changes to "<table>_back",
// creates them anew, copies the rows over and drops the back tables, all in
// one transaction: a step keeps every row or changes nothing. A store at a
// version newer than "1.1000" is left alone.
//
// Thread contract: a CDatabase handles one store file at a time with its own
// connection and no lock; it lives on the stack of one call, on the thread
// that starts the core, before CStorage opens the user's store.
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>

class CDatabase {
public:
    CDatabase() = default;
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // The path becomes "<folder>/<userDir>/storage", or ":memory:" for an
    // empty folder.
    void SetPath(const std::string& folder, const std::string& userDir);
    const std::string& Path() const { return path_; }
    int Open();   // SQLite result code
    int Close();  // SQLite result code
    bool Execute(const std::string& sql);
    bool TableExists(const std::string& name);
    // database_version of the last TKT_VERSION row; empty when there is none.
    std::string GetVersion();
    // Only the store's own table names (and their "_back" names) are renamed.
    bool RenameTable(const std::string& from, const std::string& to);
    // Maps each table name to its "_back" table; true when one was found.
    bool ListBackTables(std::map<std::string, std::string>& out);
    bool DropBackTables();
    // Rebuilds the tables that `version` changed; true when it committed.
    bool UpgradeStep(const std::string& version);
    // True when the store ends at `target`.
    bool UpgradeDatabase(const std::string& target);
    // Upgrades the store of every user folder under `folder`.
    void UpgradeAll(const std::string& folder, const std::string& version, const std::string& sdkVersion);
    bool HasSession(const std::string& digest);
    // The user folder name whose store holds `digest`; empty when none does.
    std::string FindUserBySession(const std::string& folder, const std::string& digest);

    // Creation texts of the tables `version` introduced (with `current`, the
    // eight texts of "1.1000"), keyed and ordered by table name.
    static std::map<std::string, std::string> TableCreateStatements(const std::string& version, bool current = false);
    // Copy texts from the back tables, keyed by table name; the TKT_VERSION
    // entry writes the version row of `version`.
    static std::map<std::string, std::string> TableCopyStatements(const std::string& version);

private:
    sqlite3* db_ = nullptr;
    std::string path_;
    std::string userDir_;
    bool open_ = false;
};
