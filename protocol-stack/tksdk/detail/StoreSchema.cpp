/*
 * Holds the SQL texts that define the messaging store: table creation texts for each schema
 * version, copy texts that refill recreated tables from their "_back" tables, the shape check run
 * on an opened store, and the statement texts that depend on the indexes that check creates.
 * CreateStatementsFor and CopyStatementsFor answer per version with std::map values, so iterating
 * either yields tables in name order; each copy text reads a "_back" table, which must exist when
 * it runs. EnsureStoreShape can run at every opening, because each index and table it adds uses IF
 * NOT EXISTS. The partial-index conditions it creates (extra_column1=0, read_status=0,
 * send_status=10) appear again in the statement texts further down, which is what lets SQLite use
 * those indexes.
 */
#include "protocol-stack/tksdk/detail/StoreSchema.h"

#include <array>

#include "protocol-stack/tksdk/detail/Statement.h"

namespace tksdk::detail {

const char* const kCurrentDatabaseVersion = "1.1000";
const char* const kCurrentSdkVersion = "1200";
// The literal repeats both constants above and must be edited together with them. Its DELETE first
// keeps TKT_VERSION at exactly one row. The create time is whole seconds times 1000, so its last
// three digits are always zero.
const char* const kCurrentVersionRow =
    "DELETE FROM TKT_VERSION;INSERT INTO TKT_VERSION(database_version,sdk_version,create_time) VALUES "
    "('1.1000','1200',cast(strftime('%s','now') as INTEGER)*1000)";

// Write-ahead log with normal sync: a commit is safe from the application's
// crash or kill once it returns; a power loss may take back the newest
// commits, always as a whole and in order (so a sync time written after its
// messages never outlives them). Readers on other connections do not block
// the writer. The log mode is kept in the file; SQLite 3.7 and later open it.
const char* const kConnectionSettings =
    "PRAGMA temp_store = MEMORY;PRAGMA cache_size = 2000;PRAGMA journal_mode = WAL;PRAGMA synchronous = NORMAL;";

namespace {

// The 1.0100 shape, which has no last_time or top_time; 1.0200 adds those two, and the current
// text adds six extra columns after them.
const char* const kConversation1_0100 =
    "CREATE TABLE TKT_CONVERSATION(target_id VARCHAR (64) NOT NULL,category_id SMALLINT NOT NULL,conversation_title "
    "VARCHAR (64),draft_message TEXT,is_top BOOLEAN DEFAULT 0,PRIMARY KEY (target_id, category_id));";
const char* const kConversation1_0200 =
    "CREATE TABLE TKT_CONVERSATION(target_id VARCHAR (64) NOT NULL,category_id SMALLINT NOT NULL,conversation_title "
    "VARCHAR (64),draft_message TEXT,is_top BOOLEAN DEFAULT 0,last_time INTEGER,top_time INTEGER,PRIMARY KEY "
    "(target_id, category_id));";
const char* const kConversationCurrent =
    "CREATE TABLE TKT_CONVERSATION(target_id VARCHAR (64) NOT NULL,category_id SMALLINT NOT NULL,conversation_title "
    "VARCHAR (64),draft_message TEXT,is_top BOOLEAN DEFAULT 0,last_time INTEGER,top_time INTEGER,extra_column1 "
    "INTEGER DEFAULT 0,extra_column2 INTEGER DEFAULT 0,extra_column3 INTEGER DEFAULT 0,extra_column4 TEXT,"
    "extra_column5 TEXT,extra_column6 TEXT,PRIMARY KEY (target_id, category_id));";

// Keyed by group_id alone: this is the one-column key that EnsureStoreShape detects and rebuilds.
const char* const kGroup1_0100 =
    "CREATE TABLE TKT_GROUP(group_id VARCHAR (64) PRIMARY KEY NOT NULL,category_id SMALLINT DEFAULT 2,group_name "
    "VARCHAR (64),member_count INTEGER DEFAULT 1,admin_id VARCHAR (64),member_ids TEXT,create_time INTEGER);";
// Groups and discussions are addressed by (id, category): a group and a
// discussion may share an id, so both columns form the key.
const char* const kGroupCurrent =
    "CREATE TABLE TKT_GROUP(group_id VARCHAR (64) NOT NULL,category_id SMALLINT DEFAULT 2,group_name VARCHAR "
    "(64),member_count INTEGER DEFAULT 1,admin_id VARCHAR (64),member_ids TEXT,member_names TEXT,portrait_urls "
    "TEXT,remark_names TEXT,invite_status INTEGER DEFAULT 1,block_push INTEGER DEFAULT 0,group_settings "
    "TEXT,create_time INTEGER,extra_column1 INTEGER DEFAULT 0,extra_column2 INTEGER DEFAULT 0,extra_column3 "
    "INTEGER DEFAULT 0,extra_column4 TEXT,extra_column5 TEXT,extra_column6 TEXT,PRIMARY KEY (group_id, "
    "category_id));";

const char* const kMember =
    "CREATE TABLE TKT_MEMBER(user_id VARCHAR (64) NOT NULL,group_id VARCHAR (64) NOT NULL,PRIMARY KEY (user_id, "
    "group_id));";

const char* const kMessage1_0100 =
    "CREATE TABLE TKT_MESSAGE(id INTEGER PRIMARY KEY AUTOINCREMENT,target_id VARCHAR (64) NOT NULL,category_id "
    "SMALLINT,message_direction BOOLEAN,read_status SMALLINT DEFAULT 0,receive_time INTEGER,send_time "
    "INTEGER,clazz_name VARCHAR (64),content TEXT,send_status SMALLINT DEFAULT 0,sender_id VARCHAR "
    "(64),extra_content VARCHAR(1024));";
const char* const kMessageCurrent =
    "CREATE TABLE TKT_MESSAGE(id INTEGER PRIMARY KEY AUTOINCREMENT,target_id VARCHAR (64) NOT NULL,category_id "
    "SMALLINT,message_direction BOOLEAN,read_status SMALLINT DEFAULT 0,receive_time INTEGER,send_time "
    "INTEGER,clazz_name VARCHAR (64),content TEXT,send_status SMALLINT DEFAULT 0,sender_id VARCHAR "
    "(64),extra_content VARCHAR(1024),extra_column1 INTEGER DEFAULT 0,extra_column2 INTEGER DEFAULT "
    "0,extra_column3 INTEGER DEFAULT 0,extra_column4 TEXT,extra_column5 TEXT,extra_column6 TEXT);";

const char* const kSession =
    "CREATE TABLE TKT_SESSION(target_id VARCHAR (64) NOT NULL,category_id SMALLINT NOT NULL,session_id VARCHAR "
    "(255),session_time TIMESTAMP,PRIMARY KEY (target_id,category_id));";
const char* const kSync =
    "CREATE TABLE TKT_SYNC(user_id VARCHAR(64) NOT NULL,sync_time INTEGER, PRIMARY KEY (user_id));";

const char* const kUser1_0100 =
    "CREATE TABLE TKT_USER (user_id VARCHAR (64) PRIMARY KEY NOT NULL,user_name VARCHAR (64),category_id "
    "SMALLINT,portrait_url VARCHAR (1024),remark_name VARCHAR (64),update_time INTEGER);";
const char* const kUserCurrent =
    "CREATE TABLE TKT_USER (user_id VARCHAR (64) PRIMARY KEY NOT NULL,user_name VARCHAR (64),category_id "
    "SMALLINT,portrait_url VARCHAR (1024),remark_name VARCHAR (64),update_time INTEGER,block_push INTEGER DEFAULT "
    "0,user_settings TEXT,extra_column1 INTEGER DEFAULT 0,extra_column2 INTEGER DEFAULT 0,extra_column3 INTEGER "
    "DEFAULT 0,extra_column4 TEXT,extra_column5 TEXT,extra_column6 TEXT);";

const char* const kVersion =
    "CREATE TABLE TKT_VERSION (database_version VARCHAR (64) PRIMARY KEY NOT NULL,sdk_version VARCHAR(32) NOT "
    "NULL,create_time INTEGER)";

// Fills last_time with the copy's own time in milliseconds, since the source table may lack that
// column; any other new column takes its default.
const char* const kConversationCopyWithTime =
    "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,draft_message,is_top,last_time) SELECT "
    "target_id,category_id,conversation_title,draft_message,is_top,cast(strftime('%s','now') as INTEGER)*1000 FROM "
    "TKT_CONVERSATION_back ";
const char* const kGroupCopy =
    "INSERT INTO TKT_GROUP(group_id,category_id,group_name,member_count,admin_id,member_ids,create_time) SELECT "
    "group_id,category_id,group_name,member_count,admin_id,member_ids,create_time FROM TKT_GROUP_back";

// The arguments go into the SQL text as they are. Every call in this file passes a fixed literal,
// so no quoting is needed.
std::string VersionRow(const char* version, const char* sdk) {
    return std::string(
               "DELETE FROM TKT_VERSION;INSERT INTO TKT_VERSION(database_version,sdk_version,create_time) "
               "VALUES ('") +
           version + "','" + sdk + "',cast(strftime('%s','now') as INTEGER)*1000)";
}

// The eight table names that IsStoreTableName accepts, each alone or with "_back" appended.
const std::array<const char*, 8> kTables = {"TKT_CONVERSATION", "TKT_GROUP", "TKT_MEMBER", "TKT_MESSAGE",
                                            "TKT_SESSION",      "TKT_SYNC",  "TKT_USER",   "TKT_VERSION"};

}  // namespace

std::map<std::string, std::string> CreateStatementsFor(const std::string& version, bool current) {
    // With `current`, `version` is ignored and all eight current texts come back, for a store
    // created fresh.
    if (current) {
        return {{"TKT_CONVERSATION", kConversationCurrent},
                {"TKT_GROUP", kGroupCurrent},
                {"TKT_MEMBER", kMember},
                {"TKT_MESSAGE", kMessageCurrent},
                {"TKT_SESSION", kSession},
                {"TKT_SYNC", kSync},
                {"TKT_USER", kUserCurrent},
                {"TKT_VERSION", kVersion}};
    }
    // The first listed version creates all eight tables. Each later version lists only the tables
    // whose shape it changes.
    if (version == "1.0100") {
        return {{"TKT_CONVERSATION", kConversation1_0100},
                {"TKT_GROUP", kGroup1_0100},
                {"TKT_MEMBER", kMember},
                {"TKT_MESSAGE", kMessage1_0100},
                {"TKT_SESSION", kSession},
                {"TKT_SYNC", kSync},
                {"TKT_USER", kUser1_0100},
                {"TKT_VERSION", kVersion}};
    }
    // Only the conversation table changes here (it gains last_time and top_time).
    if (version == "1.0200") return {{"TKT_CONVERSATION", kConversation1_0200}};
    if (version == "1.0300") {
        return {{"TKT_CONVERSATION", kConversationCurrent},
                {"TKT_GROUP", kGroupCurrent},
                {"TKT_MESSAGE", kMessageCurrent},
                {"TKT_USER", kUserCurrent}};
    }
    // "1.1000" and any unknown version create nothing; for "1.1000" only CopyStatementsFor has
    // work.
    return {};
}

std::map<std::string, std::string> CopyStatementsFor(const std::string& version) {
    // The sources have an older column layout, so some columns are renamed on the way: object_name
    // to clazz_name, sender_user_id to sender_id, buddy_category to category_id, last_sync_time to
    // sync_time. Each session row is given category 1.
    if (version == "1.0100") {
        return {
            {"TKT_CONVERSATION",
             "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,draft_message,is_top) SELECT "
             "target_id,category_id,conversation_title,draft_message,is_top FROM TKT_CONVERSATION_back"},
            {"TKT_GROUP", kGroupCopy},
            {"TKT_MEMBER", "INSERT INTO TKT_MEMBER(user_id,group_id) SELECT user_id,group_id FROM TKT_MEMBER_back"},
            {"TKT_MESSAGE",
             "INSERT INTO "
             "TKT_MESSAGE(id,target_id,category_id,message_direction,read_status,receive_time,send_time,clazz_name,"
             "content,send_status,sender_id,extra_content) SELECT "
             "id,target_id,category_id,message_direction,read_status,receive_time,send_time,object_name,content,send_"
             "status,sender_user_id,extra_content FROM TKT_MESSAGE_back"},
            {"TKT_SESSION",
             "INSERT INTO TKT_SESSION(target_id,category_id,session_id,session_time) SELECT target_id,1 AS "
             "category_id,session_id,session_time FROM TKT_SESSION_back"},
            {"TKT_SYNC", "INSERT INTO TKT_SYNC(user_id,sync_time) SELECT user_id,last_sync_time FROM TKT_SYNC_back"},
            {"TKT_USER",
             "INSERT INTO TKT_USER(user_id,user_name,category_id,portrait_url,remark_name,update_time) SELECT "
             "user_id,user_name,buddy_category,portrait_url,remark_name,update_time FROM TKT_USER_back"},
            {"TKT_VERSION", VersionRow("1.0100", "0900")}};
    }
    // Conversations are copied with the copy time as last_time; the version row is written too.
    if (version == "1.0200") {
        return {{"TKT_CONVERSATION", kConversationCopyWithTime}, {"TKT_VERSION", VersionRow("1.0200", "0900")}};
    }
    if (version == "1.0300") {
        return {{"TKT_CONVERSATION", kConversationCopyWithTime},
                {"TKT_GROUP", kGroupCopy},
                {"TKT_MESSAGE",
                 "INSERT INTO "
                 "TKT_MESSAGE(id,target_id,category_id,message_direction,read_status,receive_time,send_time,clazz_"
                 "name,content,send_status,sender_id,extra_content) SELECT "
                 "id,target_id,category_id,message_direction,read_status,receive_time,send_time,clazz_name,content,"
                 "send_status,sender_id,extra_content FROM TKT_MESSAGE_back"},
                {"TKT_USER",
                 "INSERT INTO TKT_USER(user_id,user_name,category_id,portrait_url,remark_name,update_time) SELECT "
                 "user_id,user_name,category_id,portrait_url,remark_name,update_time FROM TKT_USER_back"},
                {"TKT_VERSION", VersionRow("1.0300", "0900")}};
    }
    // No table is recreated. The step empties TKT_SESSION and writes the current version row, so
    // the map holds SQL that is not a copy.
    if (version == "1.1000") {
        return {{"TKT_SESSION", "DELETE FROM TKT_SESSION"}, {"TKT_VERSION", kCurrentVersionRow}};
    }
    return {};
}

bool IsStoreTableName(const std::string& name) {
    for (const char* table : kTables) {
        // Exact comparison only: "TKT_GROUP_rekey" and "TKT_REMOVED_MESSAGE" both give false,
        // "TKT_USER_back" gives true.
        if (name == table || name == std::string(table) + "_back") return true;
    }
    return false;
}

namespace {

// Number of primary-key columns of TKT_GROUP, -1 when it cannot be read.
int GroupKeyColumns(sqlite3* db) {
    Statement s(db, "SELECT COUNT(*) FROM pragma_table_info('TKT_GROUP') WHERE pk > 0");
    // A missing table still yields one row with count 0, so -1 appears only when preparing or
    // stepping fails.
    if (!s.Ok() || s.step() != SQLITE_ROW) return -1;
    return s.ColumnInt(0);
}

}  // namespace

bool EnsureStoreShape(sqlite3* db) {
    if (!db) return false;
    // Read before the savepoint opens. Only a count of exactly 1 triggers the rebuild; 0 (no
    // table), 2 (already rebuilt) and -1 (unreadable) leave the table alone.
    int keyColumns = GroupKeyColumns(db);
    bool rekey = keyColumns == 1;
    // Outside any transaction, a savepoint starts one, and its RELEASE commits. Every step below
    // therefore lands together or not at all.
    if (!ExecuteSql(db, "SAVEPOINT store_shape")) return false;
    bool ok = true;
    // SELECT * depends on the old table having the current column list in the same order. If the
    // counts differ, the INSERT fails and everything rolls back. group_id was unique under the old
    // key, so no row can collide under (group_id, category_id).
    if (rekey) {
        // Same columns, new key: rows move over unchanged.
        ok = ExecuteSql(db, "ALTER TABLE TKT_GROUP RENAME TO TKT_GROUP_rekey") && ExecuteSql(db, kGroupCurrent) &&
             ExecuteSql(db, "INSERT INTO TKT_GROUP SELECT * FROM TKT_GROUP_rekey") &&
             ExecuteSql(db, "DROP TABLE TKT_GROUP_rekey");
    }
    if (ok) {
        // Runs on every call. IF NOT EXISTS turns the work into lookups once the indexes and table
        // exist.
        ok = ExecuteSql(db,
                        "CREATE INDEX IF NOT EXISTS TKI_MESSAGE_CONVERSATION ON TKT_MESSAGE(target_id,category_id);"
                        "CREATE INDEX IF NOT EXISTS TKI_MESSAGE_DUPLICATE ON "
                        "TKT_MESSAGE(target_id,category_id,send_time);"
                        "CREATE INDEX IF NOT EXISTS TKI_MESSAGE_UNREAD ON TKT_MESSAGE(target_id,category_id) WHERE "
                        "extra_column1=0;"
                        "CREATE INDEX IF NOT EXISTS TKI_MESSAGE_NOT_READ ON TKT_MESSAGE(target_id,category_id) WHERE "
                        "read_status=0;"
                        "CREATE INDEX IF NOT EXISTS TKI_MESSAGE_SENDING ON TKT_MESSAGE(send_status) WHERE "
                        "send_status=10;"
                        // Added after "1.1000" without a version step: a
                        // store from before gains it at its next opening,
                        // and older library versions leave it alone.
                        "CREATE TABLE IF NOT EXISTS TKT_REMOVED_MESSAGE(target_id VARCHAR (64) NOT NULL,category_id "
                        "SMALLINT NOT NULL,send_time INTEGER NOT NULL,sender_id VARCHAR (64),message_direction "
                        "BOOLEAN,content_digest VARCHAR (32));"
                        "CREATE INDEX IF NOT EXISTS TKI_REMOVED_MESSAGE ON "
                        "TKT_REMOVED_MESSAGE(target_id,category_id,send_time)");
    }
    if (!ok) {
        // ROLLBACK TO undoes the work but leaves the transaction open. The RELEASE that follows
        // ends it, so the connection does not stay inside a transaction.
        ExecuteSql(db, "ROLLBACK TO store_shape");
        ExecuteSql(db, "RELEASE store_shape");
        return false;
    }
    // The result of the commit decides the return value.
    return ExecuteSql(db, "RELEASE store_shape");
}

namespace {

// Every conversation with its last message, unread count, the last sender's
// name and portrait, and its block-push setting, in the order shown: pinned
// first, then the most recent (the last message's send time, or the
// conversation's own time when it has no message), ties by target and
// category. The last message is found through the conversation index of
// TKT_MESSAGE, the unread count through TKI_MESSAGE_UNREAD (unread rows
// only), so a listing reads no read message.
const char* const kConversationSelect =
    "SELECT c.target_id,IFNULL(c.conversation_title,''),IFNULL(c.draft_message,''),c.category_id,IFNULL(c.is_top,0),"
    "IFNULL(c.last_time,cast(strftime('%s','now') as INTEGER)*1000),c.extra_column1,"
    "m.id,IFNULL(m.content,''),IFNULL(m.clazz_name,''),IFNULL(m.sender_id,''),IFNULL(m.message_direction,0),"
    "IFNULL(m.read_status,1),IFNULL(m.send_status,30),IFNULL(m.receive_time,0),IFNULL(m.send_time,0),"
    "IFNULL(m.extra_column4,''),"
    "(SELECT COUNT(*) FROM TKT_MESSAGE x WHERE x.target_id=c.target_id AND x.category_id=c.category_id AND "
    "x.extra_column1=0),"
    "IFNULL(u.user_name,''),IFNULL(u.portrait_url,''),"
    "CASE WHEN c.category_id=1 THEN (SELECT b.block_push FROM TKT_USER b WHERE b.user_id=c.target_id) "
    "WHEN c.category_id IN (2,3) THEN (SELECT g.block_push FROM TKT_GROUP g WHERE g.group_id=c.target_id AND "
    "g.category_id=c.category_id) END "
    "FROM TKT_CONVERSATION c "
    "LEFT JOIN TKT_MESSAGE m ON m.id=(SELECT MAX(y.id) FROM TKT_MESSAGE y WHERE y.target_id=c.target_id AND "
    "y.category_id=c.category_id) "
    "LEFT JOIN TKT_USER u ON u.user_id=m.sender_id ";
// The leading space separates this from the WHERE text before it. Pinned conversations come first.
// Among the rest, one with no message sorts by last_time, or by the current time when that is
// NULL, so it lands ahead of any message sent earlier. For example, an unpinned conversation whose
// last message has send_time 900 sorts before one whose last message has 100.
const char* const kConversationOrder =
    " ORDER BY IFNULL(c.is_top,0) DESC,CASE WHEN m.id IS NULL THEN IFNULL(c.last_time,cast(strftime('%s','now') as "
    "INTEGER)*1000) ELSE IFNULL(m.send_time,0) END DESC,c.target_id,c.category_id";

}  // namespace

// For categories = 2 the text reads "IN(?,?) AND NOT (c.target_id=? ...)": parameters 1 and 2 are
// the categories and parameter 3 is the group summary's id. Placeholders needs at least one
// category.
std::string ConversationListSql(size_t categories) {
    // The group summary is not listed.
    return std::string(kConversationSelect) + "WHERE c.category_id IN(" + Placeholders(categories) +
           ") AND NOT (c.target_id=? AND c.category_id=3)" + kConversationOrder;
}

// Parameter 1 is the target and parameter 2 the category. The conversation's primary key allows at
// most one row.
std::string OneConversationSql() {
    return std::string(kConversationSelect) + "WHERE c.target_id=? AND c.category_id=?" + kConversationOrder;
}

// Counts across every conversation. Messages of a conversation that has been removed drop out of
// this count once kUncountOrphansSql has cleared their flag.
const char* const kTotalUnreadSql =
    "SELECT COUNT(*) FROM TKT_MESSAGE WHERE extra_column1 = 0 AND category_id NOT IN (4,5) ";

const char* const kMarkCountedReadSql =
    "UPDATE TKT_MESSAGE SET extra_column1 = 1 WHERE target_id = ? AND category_id = ? AND extra_column1 = 0";
// Example: a message with extra_column1 0 and read_status 0 has its flag cleared by the first
// statement and its read status set by this one. A message with read_status 1 but still counted is
// changed only by the first.
const char* const kMarkNotReadReadSql =
    "UPDATE TKT_MESSAGE SET extra_column1 = 1, read_status = 1 WHERE target_id = ? AND category_id = ? AND "
    "read_status = 0";

// The WHERE clause matches TKI_MESSAGE_SENDING's condition, so only rows with status 10 are
// visited; each of them ends at 20.
const char* const kFailSendingSql = "UPDATE TKT_MESSAGE SET send_status=20 WHERE send_status=10";

// The text ends in "AND " so that a condition can follow. Columns read 0 target, 1 category, 2
// send time, 3 sender (empty when NULL), 4 direction, 5 content.
const char* const kRemovedKeySelect =
    "SELECT target_id,category_id,send_time,ifnull(sender_id,''),message_direction,content FROM TKT_MESSAGE WHERE "
    "message_direction = 1 AND category_id <> 4 AND ";

// The outer condition matches TKI_MESSAGE_UNREAD. For each such row, the NOT EXISTS subquery is a
// lookup on the conversation table's (target_id, category_id) primary key.
const char* const kUncountOrphansSql =
    "UPDATE TKT_MESSAGE SET extra_column1 = 1 WHERE extra_column1 = 0 AND NOT EXISTS (SELECT * FROM TKT_CONVERSATION "
    "WHERE TKT_CONVERSATION.target_id = TKT_MESSAGE.target_id AND TKT_CONVERSATION.category_id = "
    "TKT_MESSAGE.category_id)";

}  // namespace tksdk::detail
