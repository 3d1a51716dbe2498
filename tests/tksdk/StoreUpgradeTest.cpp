/*
 * Builds SQLite stores in each historical schema the library has written, runs the upgrade over
 * them, and checks the result against version "1.1000". HistoricalStore assembles one SQL script
 * per version by layering table texts from CDatabase::TableCreateStatements and then inserting the
 * same rows. Make writes a script into a user folder under folder_, and Snapshot reduces a store
 * to its schema text, target ids and row counts. That lets a refused or failed upgrade be shown to
 * have changed nothing. Each test makes a store, drives UpgradeAll, UpgradeDatabase or
 * CStorage::Open, and reads the file back through RawDb.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "protocol-stack/tksdk/CDatabase.h"

namespace storetest {
namespace {

// Table texts of the stores that earlier library versions wrote.
const char* const kOldestTables =
    "CREATE TABLE TKT_CONVERSATION(target_id VARCHAR (64) NOT NULL,category_id SMALLINT NOT NULL,conversation_title "
    "VARCHAR (64),draft_message TEXT,is_top BOOLEAN DEFAULT 0,PRIMARY KEY (target_id, category_id));"
    "CREATE TABLE TKT_GROUP(group_id VARCHAR (64) PRIMARY KEY NOT NULL,category_id SMALLINT DEFAULT 2,group_name "
    "VARCHAR (64),member_count INTEGER DEFAULT 1,admin_id VARCHAR (64),member_ids TEXT,create_time INTEGER);"
    "CREATE TABLE TKT_MEMBER(user_id VARCHAR (64) NOT NULL,group_id VARCHAR (64) NOT NULL,PRIMARY KEY (user_id, "
    "group_id));"
    "CREATE TABLE TKT_MESSAGE(id INTEGER PRIMARY KEY AUTOINCREMENT,target_id VARCHAR (64) NOT NULL,category_id "
    "SMALLINT,message_direction BOOLEAN,read_status SMALLINT DEFAULT 0,receive_time INTEGER,send_time "
    "INTEGER,object_name VARCHAR (64),content TEXT,send_status SMALLINT DEFAULT 0,sender_user_id VARCHAR "
    "(64),extra_content VARCHAR(1024));"
    "CREATE TABLE TKT_SESSION(target_id VARCHAR (64) NOT NULL,session_id VARCHAR (255),session_time TIMESTAMP,"
    "PRIMARY KEY (target_id));"
    "CREATE TABLE TKT_SYNC(user_id VARCHAR(64) NOT NULL,last_sync_time INTEGER, PRIMARY KEY (user_id));"
    "CREATE TABLE TKT_USER (user_id VARCHAR (64) PRIMARY KEY NOT NULL,user_name VARCHAR (64),buddy_category "
    "SMALLINT,portrait_url VARCHAR (1024),remark_name VARCHAR (64),update_time INTEGER);";

const char* const kOldestRows =
    "INSERT INTO TKT_CONVERSATION VALUES('alice',1,'Alice','draft',1);"
    "INSERT INTO TKT_CONVERSATION VALUES('g1',3,'Class',NULL,0);"
    "INSERT INTO TKT_GROUP VALUES('g1',3,'Class',2,'t1','t1\nme',5);"
    "INSERT INTO TKT_MEMBER VALUES('me','g1');"
    "INSERT INTO TKT_MESSAGE VALUES(7,'alice',1,1,0,100,90,'TK:TxtMsg','hi',30,'alice','e');"
    "INSERT INTO TKT_MESSAGE VALUES(8,'alice',1,0,1,110,95,'TK:TxtMsg','yo',20,'me',NULL);"
    "INSERT INTO TKT_MESSAGE VALUES(9,'g1',3,1,0,120,99,'TK:ImgMsg',NULL,30,'t1',NULL);"
    "INSERT INTO TKT_SESSION VALUES('me','abcdef',1);"
    "INSERT INTO TKT_SYNC VALUES('me',12345);"
    "INSERT INTO TKT_USER VALUES('alice','Alice',1,'a.png','Al',77);";

// The same rows in the column names of "1.0100" and later.
const char* const kNewerMessageRows =
    "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,draft_message,is_top) VALUES"
    "('alice',1,'Alice','draft',1),('g1',3,'Class',NULL,0);"
    "INSERT INTO TKT_GROUP(group_id,category_id,group_name,member_count,admin_id,member_ids,create_time) "
    "VALUES('g1',3,'Class',2,'t1','t1\nme',5);"
    "INSERT INTO TKT_MEMBER VALUES('me','g1');"
    "INSERT INTO TKT_MESSAGE(id,target_id,category_id,message_direction,read_status,receive_time,send_time,clazz_"
    "name,content,send_status,sender_id,extra_content) VALUES(7,'alice',1,1,0,100,90,'TK:TxtMsg','hi',30,'alice',"
    "'e'),(8,'alice',1,0,1,110,95,'TK:TxtMsg','yo',20,'me',NULL),(9,'g1',3,1,0,120,99,'TK:ImgMsg',NULL,30,'t1',"
    "NULL);"
    "INSERT INTO TKT_SESSION VALUES('me',1,'abcdef',1);"
    "INSERT INTO TKT_SYNC VALUES('me',12345);"
    "INSERT INTO TKT_USER(user_id,user_name,category_id,portrait_url,remark_name,update_time) "
    "VALUES('alice','Alice',1,'a.png','Al',77);";

// The group table as "1.0300" and "1.1000" stores were written: keyed by id.
const char* const kOldCurrentGroup =
    "CREATE TABLE TKT_GROUP(group_id VARCHAR (64) PRIMARY KEY NOT NULL,category_id SMALLINT DEFAULT 2,group_name "
    "VARCHAR (64),member_count INTEGER DEFAULT 1,admin_id VARCHAR (64),member_ids TEXT,member_names TEXT,"
    "portrait_urls TEXT,remark_names TEXT,invite_status INTEGER DEFAULT 1,block_push INTEGER DEFAULT 0,"
    "group_settings TEXT,create_time INTEGER,extra_column1 INTEGER DEFAULT 0,extra_column2 INTEGER DEFAULT 0,"
    "extra_column3 INTEGER DEFAULT 0,extra_column4 TEXT,extra_column5 TEXT,extra_column6 TEXT);";

std::string TablesOf(const std::string& version) {
    std::string sql;
    for (const auto& [table, text] : CDatabase::TableCreateStatements(version)) {
        if (table == "TKT_GROUP" && version == "1.0300") {
            sql += kOldCurrentGroup;
        } else {
            sql += text;
            sql += ";";
        }
    }
    return sql;
}

// The row holds the store's schema version, the sdk version and a third value of 1, in
// TKT_VERSION's column order.
std::string VersionRow(const std::string& version, const std::string& sdk) {
    return "INSERT INTO TKT_VERSION VALUES('" + version + "','" + sdk + "',1);";
}

// Every historical schema the library has written, with the same rows.
std::string HistoricalStore(const std::string& version) {
    // An empty version stands for the oldest form. It has no TKT_VERSION table and no version row,
    // so the upgrade cannot read a version from it.
    if (version.empty()) return std::string(kOldestTables) + kOldestRows;
    // Versions compare as strings, which works for these fixed-width texts. For example, "1.1000"
    // >= "1.0300" holds because '1' > '0' at the third character, so a "1.1000" store gets all
    // three layers.
    std::string sql = TablesOf("1.0100");
    if (version >= "1.0200") sql += "DROP TABLE TKT_CONVERSATION;" + TablesOf("1.0200");
    if (version >= "1.0300") {
        for (const char* table : {"TKT_CONVERSATION", "TKT_GROUP", "TKT_MESSAGE", "TKT_USER"}) {
            sql += std::string("DROP TABLE ") + table + ";";
        }
        sql += TablesOf("1.0300");
    }
    // Explicit column lists let the same rows fit every later schema; columns left out take their
    // defaults.
    sql += kNewerMessageRows;
    if (version >= "1.0200") sql += "UPDATE TKT_CONVERSATION SET last_time=1;";
    // Only a "1.1000" store gets sdk "1200", making it a store that is already at the target of
    // UpgradeAll.
    sql += VersionRow(version, version == "1.1000" ? "1200" : "0900");
    return sql;
}

class StoreUpgradeTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // UpgradeAll, FindUserBySession and CStorage::Open are all pointed at this folder.
        folder_ = home_ + "/db/key";
    }
    // The whole script runs in a single sqlite3_exec, which stops at the first failing statement.
    // The error text is printed with the failed expectation, and freeing a null error is harmless.
    std::string Make(const std::string& user, const std::string& sql) {
        std::string path = MakeUserFolder(folder_, user);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        return path;
    }
    // The schema and every row, to tell whether anything changed.
    static std::string Snapshot(const std::string& path) {
        RawDb raw(path);
        std::string all;
        // Schema text is ordered by name so two snapshots of an unchanged store compare equal.
        // Leftover "_back" tables or altered columns then show up as a difference.
        for (const auto& sql : raw.Column("SELECT sql FROM sqlite_master WHERE sql NOT NULL ORDER BY name")) {
            all += sql + "\n";
        }
        for (const auto& name : raw.Column("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'TKT%' "
                                           "ORDER BY name")) {
            // The quoted ids and the count per table catch a lost, added or rewritten row.
            for (const auto& row : raw.Column("SELECT quote(target_id) FROM " + name)) all += row;
            all += name + ":" + std::to_string(raw.Int("SELECT COUNT(*) FROM " + name)) + "\n";
        }
        return all;
    }
    std::string folder_;
};

TEST_F(StoreUpgradeTest, EveryHistoricalSchemaReachesTheCurrentVersionWithEveryRow) {
    // Each version is upgraded from scratch in the same path, since the file is unlinked at the
    // end of the loop.
    for (std::string version : {"", "1.0100", "1.0200", "1.0300", "1.1000"}) {
        SCOPED_TRACE("from version '" + version + "'");
        std::string path = Make("u", HistoricalStore(version));
        // The target is "1.1000" with sdk "1200", the same pair the version row is checked for
        // below.
        CDatabase().UpgradeAll(folder_, "1.1000", "1200");
        RawDb raw(path);
        EXPECT_EQ(raw.Text("SELECT database_version||'/'||sdk_version FROM TKT_VERSION"), "1.1000/1200");
        // The oldest names object_name and sender_user_id must arrive as clazz_name and sender_id,
        // with every value including send_time kept.
        EXPECT_EQ(raw.Column("SELECT id||'/'||target_id||'/'||clazz_name||'/'||IFNULL(content,'-')||'/'||sender_id||"
                             "'/'||send_time||'/'||IFNULL(extra_content,'-') FROM TKT_MESSAGE ORDER BY id"),
                  (std::vector<std::string>{"7/alice/TK:TxtMsg/hi/alice/90/e", "8/alice/TK:TxtMsg/yo/me/95/-",
                                            "9/g1/TK:ImgMsg/-/t1/99/-"}));
        EXPECT_EQ(raw.Column("SELECT target_id||'/'||conversation_title||'/'||is_top||'/'||(last_time>0) FROM "
                             "TKT_CONVERSATION ORDER BY target_id"),
                  (std::vector<std::string>{"alice/Alice/1/1", "g1/Class/0/1"}));
        EXPECT_EQ(raw.Text("SELECT group_id||'/'||category_id||'/'||group_name||'/'||member_ids FROM TKT_GROUP"),
                  "g1/3/Class/t1\nme");
        // In the oldest form this column is buddy_category, so its value 1 has to be carried into
        // category_id.
        EXPECT_EQ(raw.Text("SELECT user_name||'/'||category_id||'/'||remark_name||'/'||update_time FROM TKT_USER"),
                  "Alice/1/Al/77");
        // The oldest column last_sync_time has to land in sync_time.
        EXPECT_EQ(raw.Int("SELECT sync_time FROM TKT_SYNC WHERE user_id='me'"), 12345);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MEMBER"), 1);
        // Login digests are dropped on the way to "1.1000".
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_SESSION"), version == "1.1000" ? 1 : 0);
        // No table moved aside during the upgrade may be left behind.
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%_back'"), 0);
        // The group table is keyed by id and category.
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM pragma_table_info('TKT_GROUP') WHERE pk > 0"), 2);

        // The upgraded store works: a discussion may share the group's id.
        CStorage store;
        ASSERT_TRUE(store.Open(folder_, "u"));
        EXPECT_TRUE(store.SaveGroupInfo("g1", 2, {"g1", "Disc", "me", "me", 2, 1, 0}));
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_GROUP"), 2);
        CTextBuffer out;
        // The page must contain message 8, so the copied rows can be read through the store, not
        // only through raw SQL.
        EXPECT_TRUE(store.GetPagedMessage("alice", 1, -1, 20, out));
        EXPECT_NE(out.Text().find(R"("id":8,)"), std::string::npos);
        // A received message deleted stays deleted when the server sends it
        // again: the store keeps its key from this opening on.
        ASSERT_TRUE(store.DeleteMessage({7}));
        // Same target, sender, content and send time 90 as the deleted message 7. The store must
        // refuse it with -1 and write no new row above id 9.
        EXPECT_EQ(store.SaveMessage("alice", 1, std::string("TK:TxtMsg"), std::string("alice"), std::string("hi"),
                                    std::nullopt, 1, 0, 30, 0, 90),
                  -1);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE WHERE id > 9"), 0);
        // Removing the file lets the next version's Make start from an empty database.
        unlink(path.c_str());
    }
}

TEST_F(StoreUpgradeTest, AFailedStepLeavesTheStoreAsItWas) {
    struct Case {
        const char* name;
        std::string sql;
    } cases[] = {
        // The message copy cannot find the old column names.
        {"copy fails",
         [] {
             std::string sql = kOldestTables;
             // Only TKT_MESSAGE has object_name. The unlisted inserts still fit by position, but
             // the upgrade's copy cannot find the column.
             ReplaceAll(sql, "object_name", "kind");
             std::string rows = kOldestRows;
             return sql + rows;
         }()},
        // A table is missing, so it cannot be moved aside.
        {"table missing",
         [] {
             std::string sql = std::string(kOldestTables) + kOldestRows;
             // The table goes after its rows are in, so the store is otherwise complete when the
             // upgrade tries to move it aside.
             return sql + "DROP TABLE TKT_MEMBER;";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Make("u", c.sql);
        // The snapshot is taken before the upgrade so the comparison covers schema, rows and any
        // leftover backup tables.
        std::string before = Snapshot(path);
        CDatabase database;
        database.SetPath(folder_, "u");
        ASSERT_EQ(database.Open(), SQLITE_OK);
        EXPECT_FALSE(database.UpgradeDatabase("1.1000"));
        database.Close();
        // An equal snapshot means the failed step rolled back entirely, and no partial move or
        // copy stays in the file.
        EXPECT_EQ(Snapshot(path), before);
        unlink(path.c_str());
    }
}

TEST_F(StoreUpgradeTest, NewerAndCurrentStoresAreLeftAlone) {
    // A version above the target must be refused without rewriting anything, which the snapshot
    // comparison checks.
    std::string path = Make("u", HistoricalStore("1.0300") + "UPDATE TKT_VERSION SET database_version='2.0000';");
    std::string before = Snapshot(path);
    CDatabase database;
    database.SetPath(folder_, "u");
    ASSERT_EQ(database.Open(), SQLITE_OK);
    EXPECT_FALSE(database.UpgradeDatabase("1.1000"));
    database.Close();
    EXPECT_EQ(Snapshot(path), before);

    // A newer store opens as it is.
    CStorage store;
    // Refusing the upgrade does not stop a newer store from opening at its own version.
    ASSERT_TRUE(store.Open(folder_, "u"));
    EXPECT_EQ(store.GetDatabaseVersion(), "2.0000");
}

TEST_F(StoreUpgradeTest, OpeningAnOlderStoreUpgradesItFirst) {
    Make("old", HistoricalStore("1.0300"));
    CStorage store;
    ASSERT_TRUE(store.Open(folder_, "old"));
    EXPECT_EQ(store.GetDatabaseVersion(), "1.1000");
    // New ids continue after the highest copied id, 9, so a returned id above 9 shows the upgraded
    // message table accepts inserts.
    EXPECT_GT(store.SaveMessage("alice", 1, std::string("TK:TxtMsg"), std::string("alice"), std::string("new"),
                                std::nullopt, 1, 0, 30, 0, 500),
              9);
}

TEST_F(StoreUpgradeTest, AFailedUpgradeFailsTheOpenWritesNothingAndIsTriedAgain) {
    struct Case {
        const char* name;
        std::string sql;
        // SQL that removes the cause of the failure, run between the two start-ups.
        std::string repair;
    } cases[] = {
        // The oldest form: the message copy cannot find the old column names.
        {"oldest form",
         [] {
             std::string sql = kOldestTables;
             ReplaceAll(sql, "object_name", "kind");
             return sql + kOldestRows;
         }(),
         "ALTER TABLE TKT_MESSAGE RENAME COLUMN kind TO object_name"},
        // "1.0200": a table the next step moves aside is missing.
        {"1.0200",
         [] {
             std::string sql = HistoricalStore("1.0200");
             return sql + "DROP TABLE TKT_USER;";
         }(),
         "CREATE TABLE TKT_USER (user_id VARCHAR (64) PRIMARY KEY NOT NULL,user_name VARCHAR (64),category_id "
         "SMALLINT,portrait_url VARCHAR (1024),remark_name VARCHAR (64),update_time INTEGER)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Make("u", c.sql);
        std::string before = Snapshot(path);
        // The start-up upgrade fails, then the store is opened.
        CDatabase().UpgradeAll(folder_, "1.1000", "1200");
        CStorage store;
        EXPECT_FALSE(store.Open(folder_, "u"));
        EXPECT_FALSE(store.IsOpen());
        // With the open refused, a save must return -1 instead of writing into the un-upgraded
        // file.
        EXPECT_EQ(store.SaveMessage("alice", 1, std::string("TK:TxtMsg"), std::string("alice"), std::string("x"),
                                    std::nullopt, 1, 0, 30, 0, 1),
                  -1);
        EXPECT_EQ(Snapshot(path), before);
        // Once the cause is gone, the next start upgrades and opens it.
        {
            // The connection lives in its own block so it is closed before the next upgrade opens
            // the file.
            RawDb raw(path);
            ASSERT_TRUE(raw.Exec(c.repair));
        }
        CDatabase().UpgradeAll(folder_, "1.1000", "1200");
        ASSERT_TRUE(store.Open(folder_, "u"));
        EXPECT_EQ(store.GetDatabaseVersion(), "1.1000");
        RawDb raw(path);
        // All three messages survive the failed attempt and the later successful one.
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 3);
        store.Open("", "other");
        unlink(path.c_str());
    }
}

TEST_F(StoreUpgradeTest, FindUserBySessionComparesTheDigestAsAValue) {
    // Each user's store saves its own digest, so the lookup must search across user folders.
    for (const char* user : {"alice", "bob"}) {
        MakeUserFolder(folder_, user);
        CStorage store;
        ASSERT_TRUE(store.Open(folder_, user));
        ASSERT_TRUE(store.SaveSession(std::string("digest-of-") + user));
    }
    CDatabase database;
    EXPECT_EQ(database.FindUserBySession(folder_, "digest-of-bob"), "bob");
    EXPECT_EQ(database.FindUserBySession(folder_, "nobody"), "");
    // A text shaped like SQL must match no row, which shows the digest is bound as a value.
    EXPECT_EQ(database.FindUserBySession(folder_, "x' OR '1'='1"), "");
    // A folder that does not exist yields an empty name.
    EXPECT_EQ(database.FindUserBySession(home_ + "/missing", "digest-of-bob"), "");
}

TEST_F(StoreUpgradeTest, OnlyTheStoresOwnTablesAreRenamed) {
    Make("u", HistoricalStore("1.1000"));
    CDatabase database;
    database.SetPath(folder_, "u");
    ASSERT_EQ(database.Open(), SQLITE_OK);
    // Only tables of the store may be renamed, and a new name holding SQL text is refused.
    EXPECT_FALSE(database.RenameTable("sqlite_sequence", "TKT_USER_back"));
    EXPECT_FALSE(database.RenameTable("TKT_USER", "x; DROP TABLE TKT_MESSAGE"));
    EXPECT_TRUE(database.RenameTable("TKT_USER", "TKT_USER_back"));
    std::map<std::string, std::string> backs;
    // ListBackTables maps each original table name to its backup name.
    EXPECT_TRUE(database.ListBackTables(backs));
    EXPECT_EQ(backs["TKT_USER"], "TKT_USER_back");
    // Dropping the backups must leave no "_back" table, which TableExists confirms.
    EXPECT_TRUE(database.DropBackTables());
    EXPECT_FALSE(database.TableExists("TKT_USER_back"));
}

}  // namespace
}  // namespace storetest
