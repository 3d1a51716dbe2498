// The store's file layer (the write-ahead log's frames of a commit written
// together) against plain SQLite connections on the same file: what a commit
// wrote is in the file when it returns, and frames held for a transaction
// that ends without committing never land over frames others committed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <thread>
#include <vector>

#include "StoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"
#include "protocol-stack/tksdk/detail/StoreVfs.h"

namespace storetest {
namespace {

// True when a row's blob holds the byte that names it (first, middle, last).
const std::string kOwnBytes =
    "(hex(substr(body, 1, 1)) = printf('%02X', n % 256) AND substr(body, -1) = substr(body, 1, 1) AND "
    "substr(body, length(body) / 2, 1) = substr(body, 1, 1))";

class StoreFileLayerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        path_ = MakeUserFolder(home_ + "/db", "me");
    }
    // A connection through the store's file layer with the store's settings.
    sqlite3* OpenLayered(const char* extra = nullptr) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  tksdk::detail::StoreVfsName()),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);  // connections opened at once wait for each other
        EXPECT_EQ(sqlite3_exec(db, tksdk::detail::kConnectionSettings, nullptr, nullptr, nullptr), SQLITE_OK);
        if (extra) {
            EXPECT_EQ(sqlite3_exec(db, extra, nullptr, nullptr, nullptr), SQLITE_OK);
        }
        return db;
    }
    static bool Exec(sqlite3* db, const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Inserts row `n`: its number and a blob of `size` bytes, each n % 256.
    static bool Insert(sqlite3* db, int n, int size) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO t(n, body) VALUES(?, ?)", -1, &stmt, nullptr) != SQLITE_OK)
            return false;
        std::string body(static_cast<std::size_t>(size), static_cast<char>(n & 255));
        sqlite3_bind_int(stmt, 1, n);
        sqlite3_bind_blob(stmt, 2, body.data(), size, SQLITE_TRANSIENT);
        int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) ADD_FAILURE() << "insert " << n << ": " << sqlite3_errmsg(db);
        return rc == SQLITE_DONE;
    }
    std::string path_;
};

TEST_F(StoreFileLayerTest, EveryCommitIsInTheFileWhenItReturns) {
    sqlite3* writer = OpenLayered();
    ASSERT_TRUE(Exec(writer, "CREATE TABLE t(n INTEGER PRIMARY KEY, body BLOB)"));
    RawDb reader(path_);
    for (int n = 1; n <= 120; ++n) {
        // One page, or several (a row spilling onto overflow pages).
        int size = n % 3 == 0 ? 9000 : 100;
        if (n % 2 == 0) {
            ASSERT_TRUE(Insert(writer, n, size));
        } else {
            ASSERT_TRUE(Exec(writer, "BEGIN IMMEDIATE"));
            ASSERT_TRUE(Insert(writer, n, size));
            ASSERT_TRUE(Exec(writer, "UPDATE t SET body = body WHERE n = 1"));
            ASSERT_TRUE(Exec(writer, "COMMIT"));
        }
        ASSERT_EQ(reader.Int("SELECT count(*) FROM t"), n);
        ASSERT_EQ(reader.Int("SELECT length(body) FROM t WHERE n = " + std::to_string(n)), size);
        ASSERT_EQ(reader.Int("SELECT " + kOwnBytes + " FROM t WHERE n = " + std::to_string(n)), 1);
    }
    EXPECT_EQ(reader.Text("PRAGMA integrity_check"), "ok");
    sqlite3_close(writer);
}

TEST_F(StoreFileLayerTest, ATransactionThatSpillsAndRollsBackLeavesOthersCommitsIntact) {
    // A tiny page cache makes the transaction write frames before its end,
    // more than the layer holds at once and a remainder it still holds when
    // the transaction rolls back.
    sqlite3* layered = OpenLayered("PRAGMA cache_size = 8;PRAGMA wal_autocheckpoint = 0");
    ASSERT_TRUE(Exec(layered, "CREATE TABLE t(n INTEGER PRIMARY KEY, body BLOB)"));
    ASSERT_TRUE(Insert(layered, 1, 100));
    RawDb other(path_);
    ASSERT_TRUE(Exec(other.db(), "PRAGMA wal_autocheckpoint = 0"));
    for (int round = 0; round < 3; ++round) {
        // From an empty log, so that rolling back reloads pages from the
        // database file and reads nothing from the log.
        ASSERT_TRUE(Exec(layered, "PRAGMA wal_checkpoint(TRUNCATE)"));
        ASSERT_TRUE(Exec(layered, "BEGIN IMMEDIATE"));
        for (int n = 1000; n < 1000 + 300 + round * 37; ++n) ASSERT_TRUE(Insert(layered, n, 5000));
        ASSERT_TRUE(Exec(layered, "ROLLBACK"));
        // Another connection commits over the log where the rolled-back
        // frames were, then the layered one writes again.
        ASSERT_TRUE(Exec(other.db(), "BEGIN IMMEDIATE"));
        for (int n = 0; n < 400; ++n) ASSERT_TRUE(Insert(other.db(), 10000 + round * 1000 + n, 5000));
        ASSERT_TRUE(Exec(other.db(), "COMMIT"));
        ASSERT_TRUE(Insert(layered, 100 + round, 3000));
    }
    ASSERT_TRUE(Exec(layered, "BEGIN IMMEDIATE"));
    for (int n = 2000; n < 2400; ++n) ASSERT_TRUE(Insert(layered, n, 5000));
    ASSERT_TRUE(Exec(layered, "COMMIT"));

    RawDb check(path_);
    EXPECT_EQ(check.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(check.Int("SELECT count(*) FROM t WHERE n < 1000"), 1 + 3);
    EXPECT_EQ(check.Int("SELECT count(*) FROM t WHERE n BETWEEN 2000 AND 2999"), 400);
    EXPECT_EQ(check.Int("SELECT count(*) FROM t WHERE n >= 10000"), 1200);
    EXPECT_EQ(check.Int("SELECT count(*) FROM t WHERE n BETWEEN 1000 AND 1999"), 0);
    // Each row still holds its own bytes.
    EXPECT_EQ(check.Int("SELECT count(*) FROM t WHERE NOT " + kOwnBytes), 0);
    sqlite3_close(layered);
}

TEST_F(StoreFileLayerTest, TwoLayeredConnectionsOnTwoThreadsCommitEverything) {
    sqlite3* setup = OpenLayered();
    ASSERT_TRUE(Exec(setup, "CREATE TABLE t(n INTEGER PRIMARY KEY, body BLOB)"));
    sqlite3_close(setup);
    auto writer = [&](int first) {
        sqlite3* db = OpenLayered();
        for (int n = first; n < first + 150; ++n) EXPECT_TRUE(Insert(db, n, n % 4 == 0 ? 6000 : 200));
        sqlite3_close(db);
    };
    std::thread a(writer, 0), b(writer, 1000);
    a.join();
    b.join();
    RawDb check(path_);
    EXPECT_EQ(check.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(check.Int("SELECT count(*) FROM t"), 300);
}

}  // namespace
}  // namespace storetest
