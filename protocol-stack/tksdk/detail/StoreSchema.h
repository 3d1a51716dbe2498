// The table texts of the messaging store, per database version, the shape
// checks that every opened store goes through (lookup indexes, the group
// table's key), and the texts of the statements that depend on those indexes. Shared by CStorage (the live store) and
// CDatabase (upgrades).
//
// Thread contract: pure data and functions; the functions that take a
// connection must be called by whoever holds that connection.
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>

namespace tksdk::detail {

extern const char* const kCurrentDatabaseVersion;  // "1.1000"
extern const char* const kCurrentSdkVersion;       // "1200"
// "DELETE FROM TKT_VERSION;INSERT INTO TKT_VERSION(...) VALUES ('1.1000','1200',...)"
extern const char* const kCurrentVersionRow;

// The settings every store connection runs with, applied by CStorage when it
// opens a store (benchmarks give their plain SQLite baseline the same).
extern const char* const kConnectionSettings;

// Creation texts of the tables a version introduced, keyed (and so ordered)
// by table name; with `current` the eight texts of the current version.
std::map<std::string, std::string> CreateStatementsFor(const std::string& version, bool current);
// Copy texts from the "_back" tables, keyed by table name; the TKT_VERSION
// entry writes the version row.
std::map<std::string, std::string> CopyStatementsFor(const std::string& version);

// True for the eight store tables and their "_back" names: the only table
// names that are ever put into SQL text (renames and drops).
bool IsStoreTableName(const std::string& name);

// Brings a store that has a version to the shape this code expects: the
// group table keyed by (group_id, category_id), the message lookup indexes,
// and TKT_REMOVED_MESSAGE (the keys of removed received messages, CStorage.h)
// with its index. Runs in one transaction; false leaves the store unchanged.
bool EnsureStoreShape(sqlite3* db);

// The conversation list's statement for `categories` bound categories
// followed by the group summary's id, the same for one conversation (target
// and category bound), and the total unread count's. They find the messages
// they read through the message indexes, never by reading every message.
std::string ConversationListSql(size_t categories);
std::string OneConversationSql();
extern const char* const kTotalUnreadSql;
// Marking a conversation read (target and category bound), in this order:
// every message still counted as unread stops counting (through
// TKI_MESSAGE_UNREAD), then every message not yet read becomes read and
// uncounted (through TKI_MESSAGE_NOT_READ, a partial index of the rows with
// read status 0). Both visit only the rows they change, however many
// messages the conversation keeps.
extern const char* const kMarkCountedReadSql;
extern const char* const kMarkNotReadReadSql;
// At the opening, each reading only the rows it changes, not every message
// of the store: every message still sending fails (through
// TKI_MESSAGE_SENDING, a partial index of the rows with send status 10), and
// the messages of a conversation that is gone stop counting as unread
// (through TKI_MESSAGE_UNREAD).
extern const char* const kFailSendingSql;
extern const char* const kUncountOrphansSql;
// The start of the select of the keys a removal keeps (a condition on the
// rows to remove follows): target, category, send time, sender, direction
// and content of the received messages among them, chat rooms' excepted.
extern const char* const kRemovedKeySelect;

}  // namespace tksdk::detail
