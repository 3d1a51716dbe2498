/*
 * Checks how the store's connection treats its file: the schema an in-memory store gets, reopening
 * the same user, failed and damaged opens, a read-only file, a missing version row, orphan
 * messages, threads and other SQLite connections working at once, the write-ahead log's growth,
 * and a writer killed mid-stream. Most tests make a user folder with MakeUserFolder, open a
 * CStorage on it, and then inspect the file through RawDb or a plain sqlite3 handle. Two disabled
 * tests run only as child processes that PeerProcess starts with the store folder in an
 * environment variable. The parent checks their exit code, or the ids they report one line at a
 * time.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "StoreFixture.h"
#include "protocol-stack/tksdk/CDatabase.h"
#include "support/PeerProcess.h"

namespace storetest {
namespace {

class StoreConnectionTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Each test's users get their folders under home_/db/key.
        folder_ = home_ + "/db/key";
    }
    std::string folder_;
};

TEST_F(StoreConnectionTest, InMemoryStoreHasTheCurrentSchema) {
    CStorage store;
    // No user folder is made: this store lives in memory.
    ASSERT_TRUE(store.Open("", "me"));
    for (const char* table : {"TKT_CONVERSATION", "TKT_GROUP", "TKT_MEMBER", "TKT_MESSAGE", "TKT_SESSION", "TKT_SYNC",
                              "TKT_USER", "TKT_VERSION"}) {
        EXPECT_TRUE(store.TableExists(table)) << table;
    }
    // A name carrying a quote and an OR clause must not count as an existing table, which holds
    // only if the name is not spliced into the SQL text.
    EXPECT_FALSE(store.TableExists("TKT_VERSION' OR '1'='1"));
    EXPECT_EQ(store.GetDatabaseVersion(), "1.1000");
}

TEST_F(StoreConnectionTest, OpeningTheSameUserAgainChangesNothing) {
    std::string path = MakeUserFolder(folder_, "me");
    CStorage store;
    ASSERT_TRUE(store.Open(folder_, "me"));
    // An own message (direction 0) with send status 10. It is read back below to show that a
    // second Open of the same user leaves the row as it was.
    int64_t id = store.SaveMessage("u", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("a"), std::nullopt, 0, 1,
                                   10, 0, 0);
    ASSERT_TRUE(store.Open(folder_, "me"));
    RawDb raw(path);
    EXPECT_EQ(raw.Int("SELECT send_status FROM TKT_MESSAGE WHERE id=" + std::to_string(id)), 10);
    // Marking it sent turns its status to 30, and the Open after that still shows 30.
    ASSERT_TRUE(store.SetSendResult(id, 1));
    ASSERT_TRUE(store.Open(folder_, "me"));
    EXPECT_EQ(raw.Int("SELECT send_status FROM TKT_MESSAGE WHERE id=" + std::to_string(id)), 30);
}

TEST_F(StoreConnectionTest, AFailedOpenNeverLeavesTheNextUserInThePreviousUsersFile) {
    std::string alicePath = MakeUserFolder(folder_, "alice");
    CStorage store;
    ASSERT_TRUE(store.Open(folder_, "alice"));
    // bob's folder does not exist: his store cannot be opened.
    EXPECT_FALSE(store.Open(folder_, "bob"));
    // The failed Open also closes alice's store, so nothing after it can land in her file.
    EXPECT_FALSE(store.IsOpen());
    // Writes made while closed report failure: -1 for a save and false for the sync time.
    EXPECT_EQ(store.SaveMessage("u", 1, std::string("TK:TxtMsg"), std::string("u"), std::string("for bob"),
                                std::nullopt, 1, 0, 30, 0, 1),
              -1);
    EXPECT_FALSE(store.SetSyncTime(10));
    RawDb raw(alicePath);
    // Alice's file got neither row.
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 0);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_SYNC"), 0);
    // alice comes back.
    EXPECT_TRUE(store.Open(folder_, "alice"));
}

TEST_F(StoreConnectionTest, DamagedFilesAreReportedNotUsed) {
    // Each case damages the file in its own way and says whether Open should still succeed on it.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        bool opens;
    } cases[] = {
        {"not a database", [](const std::string& p) { std::ofstream(p) << std::string(8192, 'z'); }, false},
        {"header only",
         [](const std::string& p) {
             // The 16-byte SQLite magic string followed by 84 bytes of 0xff fills a 100-byte
             // header with no valid fields behind it.
             std::ofstream(p, std::ios::binary) << std::string("SQLite format 3\0", 16) << std::string(84, '\xff');
         },
         false},
        {"empty file is an empty store", [](const std::string& p) { std::ofstream(p) << ""; }, true},
    };
    for (const auto& c : cases) {
        // The same folder serves every case, and the file is unlinked at the end of each pass, so
        // every case starts from its own damage.
        std::string path = MakeUserFolder(folder_, "u");
        c.damage(path);
        // Reads the whole file as bytes, to compare it before and after a failed Open.
        auto contents = [&] {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        std::string before = contents();
        CStorage store;
        EXPECT_EQ(store.Open(folder_, "u"), c.opens) << c.name;
        EXPECT_EQ(store.IsOpen(), c.opens) << c.name;
        // A damaged file is left as it was, not recreated.
        if (!c.opens) {
            EXPECT_EQ(contents(), before) << c.name;
        }
        unlink(path.c_str());
    }
}

TEST_F(StoreConnectionTest, ATruncatedStoreGivesFailuresNotCrashes) {
    std::string path = MakeUserFolder(folder_, "u");
    {
        CStorage store;
        ASSERT_TRUE(store.Open(folder_, "u"));
        // 2000 received messages of about 200 bytes each, spread over 50 peers, make a file far
        // larger than the 40960 bytes kept below.
        for (int i = 0; i < 2000; ++i) {
            store.SaveMessage("peer" + std::to_string(i % 50), 1, std::string("TK:TxtMsg"), std::string("p"),
                              std::string(200, 'x') + std::to_string(i), std::nullopt, 1, 0, 30, 0, i + 1);
        }
    }
    // Cutting the file to 40960 bytes drops most of its pages.
    ASSERT_EQ(truncate(path.c_str(), 40960), 0);
    CStorage store;
    bool opened = store.Open(folder_, "u");
    CTextBuffer out;
    // Each read runs only when the open succeeded.
    bool listed = opened && store.GetConversationList({1}, out);
    bool paged = opened && store.GetPagedMessage("peer49", 1, 100000, 20, out);
    int32_t total = opened ? store.GetTotalUnreadCount() : 0;
    // Something along the way must report the damage.
    EXPECT_FALSE(opened && listed && paged && total == 2000);
}

// The children below are the store in a process of its own, started
// afresh: a forked copy of this program could find a lock another of its
// threads held at the fork (the allocator's) held for ever. Each finds the
// store's folder in the environment.
const char* kStoreFolderVar = "ZORVO_CHILD_STORE_FOLDER";

// Opens the store as a user who may not write files it does not own (root
// drops to "nobody", since root may write any file) and exits with 0 when
// the store is not open, 1 when it opened, 2 when the failed opening left
// it open, 100 when it could not drop to "nobody". (It exits at once: the
// leak check at a normal exit cannot inspect a process that changed its
// user.)
TEST(StoreConnectionChild, DISABLED_OpensUnprivileged) {
    ASSERT_TRUE(testsupport::PeerLink::fromEnvironment()) << "runs only as a child of StoreConnectionTest";
    const std::string folder = testsupport::PeerLink::env(kStoreFolderVar);
    // Only root drops its ids. The group is set before the user, because once setuid has run, a
    // non-root process can no longer change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    CStorage store;
    if (store.Open(folder, "me")) _exit(1);
    _exit(store.IsOpen() ? 2 : 0);
}

TEST_F(StoreConnectionTest, AStoreThatCannotBeWrittenIsNotOpened) {
    std::string path = MakeUserFolder(folder_, "me");
    {
        CStorage store;
        ASSERT_TRUE(store.Open(folder_, "me"));
        // The saved message makes sure the file and its schema exist before the mode changes.
        ASSERT_GT(store.SaveMessage("u", 1, std::string("TK:TxtMsg"), std::string("u"), std::string("a"), std::nullopt,
                                    1, 0, 30, 0, 1),
                  0);
    }
    // The folders may be entered by anyone; the file is read-only.
    for (std::string dir = folder_ + "/me"; dir.size() >= home_.size(); dir = dir.substr(0, dir.rfind('/'))) {
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0) << dir;
    }
    // The file becomes read-only for everyone, so the unprivileged child can read it but not write
    // it.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    testsupport::PeerProcess child;
    ASSERT_TRUE(child.start("StoreConnectionChild.DISABLED_OpensUnprivileged", {{kStoreFolderVar, folder_}}));
    // Exit code 0 means the child found the store not open.
    EXPECT_EQ(child.wait(60), std::optional<int>(0)) << "1: opened a store whose writes would all be dropped";
    // Gives the owner write permission back once the child is done.
    chmod(path.c_str(), 0644);
}

TEST_F(StoreConnectionTest, TablesWithoutVersionRowGetTheRowAndKeepTheirRows) {
    std::string path = MakeUserFolder(folder_, "me");
    {
        CStorage store;
        ASSERT_TRUE(store.Open(folder_, "me"));
        store.SaveMessage("u", 1, std::string("TK:TxtMsg"), std::string("u"), std::string("a"), std::nullopt, 1, 0, 30,
                          0, 1);
    }
    {
        RawDb raw(path);
        // Empties the version table behind the store's back and keeps the saved message.
        ASSERT_TRUE(raw.Exec("DELETE FROM TKT_VERSION"));
    }
    CStorage store;
    // Reopening must put the version row back and leave the message in place.
    ASSERT_TRUE(store.Open(folder_, "me"));
    EXPECT_EQ(store.GetDatabaseVersion(), "1.1000");
    RawDb raw(path);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 1);
    EXPECT_EQ(raw.Text("SELECT sdk_version FROM TKT_VERSION"), "1200");
}

TEST_F(StoreConnectionTest, OpeningMarksOrphanMessagesRead) {
    std::string path = MakeUserFolder(folder_, "me");
    {
        CStorage store;
        ASSERT_TRUE(store.Open(folder_, "me"));
        store.SaveMessage("u", 1, std::string("TK:TxtMsg"), std::string("u"), std::string("a"), std::nullopt, 1, 0, 30,
                          0, 1);
        RawDb raw(path);
        // With every conversation row deleted, the unread message belongs to no conversation.
        ASSERT_TRUE(raw.Exec("DELETE FROM TKT_CONVERSATION"));
    }
    CStorage store;
    ASSERT_TRUE(store.Open(folder_, "me"));
    // Opening must mark such messages read, so the total unread count is 0.
    EXPECT_EQ(store.GetTotalUnreadCount(), 0);
}

TEST_F(StoreConnectionTest, TwoThreadsSavingAndReadingAtOnce) {
    MakeUserFolder(folder_, "me");
    CStorage store;
    ASSERT_TRUE(store.Open(folder_, "me"));
    std::atomic<int> stored{0};
    // For each i, every saver saves a message that both threads try, then one of its own, then
    // sets the sync time to i + 1.
    auto saver = [&](int thread) {
        for (int i = 0; i < 200; ++i) {
            // Both threads also try the same message: only one copy may land.
            if (store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"),
                                  std::string("shared") + std::to_string(i), std::nullopt, 1, 0, 30, 0, i + 1) > 0) {
                // A duplicate save returns 0 or less, so each shared message is counted once.
                stored++;
            }
            store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"),
                              "own" + std::to_string(thread) + "-" + std::to_string(i), std::nullopt, 1, 0, 30, 0,
                              i + 1);
            store.SetSyncTime(i + 1);
        }
    };
    std::thread transport(saver, 1);
    std::thread caller(saver, 2);
    // Lists and pages alongside the writes, only so that reads run against them; the results are
    // not checked.
    std::thread reader([&] {
        CTextBuffer out;
        for (int i = 0; i < 100; ++i) {
            store.GetConversationList({1}, out);
            store.GetPagedMessage("peer", 1, 100000, 20, out);
        }
    });
    transport.join();
    caller.join();
    reader.join();
    EXPECT_EQ(stored.load(), 200);
    // 200 shared messages plus 200 own messages from each of the two threads make 600, all saved
    // with read status 0.
    EXPECT_EQ(store.GetUnreadCount("peer", 1), 600);
    int64_t time = 0;
    EXPECT_TRUE(store.GetSyncTime(&time));
    // Both threads end with SetSyncTime(200), so the value is 200 whichever thread finished last.
    EXPECT_EQ(time, 200);
}

TEST_F(StoreConnectionTest, AnotherConnectionReadsTheStoreWhileItIsOpenAndAfter) {
    std::string path = MakeUserFolder(folder_, "me");
    auto store = std::make_unique<CStorage>();
    ASSERT_TRUE(store->Open(folder_, "me"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(store->SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), "m" + std::to_string(i),
                                     std::nullopt, 1, 0, 30, 0, i + 1),
                  0);
    }
    // Opens a fresh read-only plain SQLite connection on each call and returns every message's
    // content in id order. The list is empty when the open or the prepare fails.
    auto read = [&] {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT content FROM TKT_MESSAGE ORDER BY id", -1, &s, nullptr) == SQLITE_OK) {
                while (sqlite3_step(s) == SQLITE_ROW)
                    rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return rows;
    };
    const std::vector<std::string> all{"m0", "m1", "m2"};
    EXPECT_EQ(read(), all);
    // A reader holding its snapshot does not stop the writer.
    RawDb reader(path);
    // The transaction's first read below fixes a snapshot of three rows.
    ASSERT_TRUE(reader.Exec("BEGIN"));
    EXPECT_EQ(reader.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 3);
    // The store's save must commit while that snapshot is still held.
    EXPECT_GT(store->SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string("m3"),
                                 std::nullopt, 1, 0, 30, 0, 4),
              0);
    ASSERT_TRUE(reader.Exec("COMMIT"));
    // Closing the store must leave m3 in the file for a new connection to read.
    store.reset();
    EXPECT_EQ(read(), (std::vector<std::string>{"m0", "m1", "m2", "m3"}));
    EXPECT_EQ(reader.Text("PRAGMA integrity_check"), "ok");
}

TEST_F(StoreConnectionTest, SendsAndMarksGoOnWhileAnotherConnectionWritesBetweenThem) {
    std::string path = MakeUserFolder(folder_, "me");
    CStorage store;
    ASSERT_TRUE(store.Open(folder_, "me"));
    RawDb other(path);
    // An own message saved by the store: direction 0, read status 1, send status 10, send time 0.
    auto send = [&](const std::string& text) {
        return store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::nullopt, text, std::nullopt, 0, 1, 10, 0, 0);
    };
    // A received, unread row that the second connection inserts straight into the table.
    auto otherWrites = [&](const std::string& text) {
        return other.Exec(
            "INSERT INTO TKT_MESSAGE(target_id,category_id,content,message_direction,read_status,"
            "send_status,receive_time,send_time,extra_column1) VALUES('peer',1,'" +
            text + "',1,0,30,1,1,0)");
    };
    int64_t first = send("own 1");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(otherWrites("theirs 1"));
    // The store's next write and its reads see the other connection's row.
    ASSERT_TRUE(store.SetSendResult(first, 5000));
    int64_t second = send("own 2");
    ASSERT_GT(second, 0);
    ASSERT_TRUE(otherWrites("theirs 2"));
    ASSERT_TRUE(store.SetSendResult(second, 6000));
    ASSERT_GT(send("own 3"), 0);
    ASSERT_TRUE(otherWrites("theirs 3"));
    // Only the other connection's three rows are unread, because the store's own sends carry read
    // status 1.
    EXPECT_EQ(store.GetUnreadCount("peer", 1), 3);
    CTextBuffer page;
    ASSERT_TRUE(store.GetPagedMessage("peer", 1, -1, 10, page));
    for (const char* text : {"own 1", "own 2", "own 3", "theirs 1", "theirs 2", "theirs 3"})
        EXPECT_NE(page.Text().find(text), std::string::npos) << text;
    // Both marks took effect: status 30, with the send times passed to SetSendResult.
    EXPECT_EQ(other.Int("SELECT count(*) FROM TKT_MESSAGE WHERE send_status = 30 AND send_time IN (5000, 6000)"), 2);
    EXPECT_EQ(other.Text("PRAGMA integrity_check"), "ok");
}

TEST_F(StoreConnectionTest, TheLogStaysBoundedOverManySendsAndMarks) {
    std::string path = MakeUserFolder(folder_, "me");
    CStorage store;
    ASSERT_TRUE(store.Open(folder_, "me"));
    // 1500 saves, each followed by a mark, make 3000 commits across five peers.
    for (int i = 0; i < 1500; ++i) {
        int64_t id = store.SaveMessage("peer" + std::to_string(i % 5), 1, std::string("TK:TxtMsg"), std::nullopt,
                                       "m" + std::to_string(i), std::nullopt, 0, 1, 10, 0, 0);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(store.SetSendResult(id, 1000 + i));
    }
    // Checkpoints keep the write-ahead log near its automatic limit (1,000
    // pages) instead of growing with every commit (some 9,000 pages here).
    std::error_code error;
    // The log is the file next to the store's file, named with the suffix "-wal"; it must exist.
    auto size = std::filesystem::file_size(path + "-wal", error);
    ASSERT_FALSE(error);
    EXPECT_LT(size, 8u * 1024 * 1024);
}

// Saves received messages, and own messages as sending and then marked
// sent, until killed: each id goes to the test as a line once its write
// returned (a mark as the negative id).
TEST(StoreConnectionChild, DISABLED_WritesUntilKilled) {
    auto& test = testsupport::PeerLink::fromEnvironment();
    ASSERT_TRUE(test) << "runs only as the killed process of StoreConnectionTest";
    CStorage store;
    ASSERT_TRUE(store.Open(testsupport::PeerLink::env(kStoreFolderVar), "me"));
    for (int i = 0;; ++i) {
        // Odd i are own messages (direction 0, send status 10); even i are received ones
        // (direction 1, status 30).
        bool own = i % 2 == 1;
        int64_t id = store.SaveMessage("peer" + std::to_string(i % 7), 1, std::string("TK:TxtMsg"), std::string("p"),
                                       "m" + std::to_string(i), std::nullopt, own ? 0 : 1, 0, own ? 10 : 30, 0, i + 1);
        ASSERT_GE(id, 0);
        // An id goes out only after its save returned, so every id the test receives had been
        // written by then.
        ASSERT_TRUE(test->send(std::to_string(id)));
        if (!own) continue;
        // Send times from 1000000 up let the test's query pick out the marked rows.
        ASSERT_TRUE(store.SetSendResult(id, 1000000 + i));
        ASSERT_TRUE(test->send(std::to_string(-id)));
    }
}

TEST_F(StoreConnectionTest, AKilledWriterLosesNoAcknowledgedMessage) {
    std::string path = MakeUserFolder(folder_, "me");
    {
        CStorage first;
        ASSERT_TRUE(first.Open(folder_, "me"));  // schema in place before the child starts
    }
    testsupport::PeerProcess writer;
    ASSERT_TRUE(writer.start("StoreConnectionChild.DISABLED_WritesUntilKilled", {{kStoreFolderVar, folder_}}));
    std::set<int64_t> acknowledged, marked;
    auto take = [&](const std::string& line) {
        // A positive line is a saved id; a negative line is the mark of that id.
        int64_t v = std::stoll(line);
        v > 0 ? acknowledged.insert(v) : marked.insert(-v);
    };
    std::optional<std::string> line;
    while (acknowledged.size() < 300 && (line = writer.receive(60))) take(*line);
    // Kills the writer mid-stream, with no chance to close the store.
    writer.signal(SIGKILL);
    while ((line = writer.receive(30))) take(*line);
    // Any result but -1 means the writer ended on its own.
    ASSERT_EQ(writer.wait(30), std::optional<int>(-1)) << "the writer ended before its kill";
    ASSERT_GE(acknowledged.size(), 300u);
    ASSERT_GE(marked.size(), 100u);

    CStorage store;
    // Reopening must succeed on the file the killed writer left behind.
    ASSERT_TRUE(store.Open(folder_, "me"));
    RawDb raw(path);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
    std::set<int64_t> present, sent;
    for (const auto& text : raw.Column("SELECT id FROM TKT_MESSAGE")) present.insert(std::stoll(text));
    for (const auto& text : raw.Column("SELECT id FROM TKT_MESSAGE WHERE send_status = 30 AND send_time >= 1000000"))
        sent.insert(std::stoll(text));
    // Every acknowledged id must be in the table, and every marked id must show status 30 with a
    // send time from its mark.
    for (int64_t ack : acknowledged) EXPECT_TRUE(present.count(ack)) << "lost message " << ack;
    for (int64_t ack : marked) EXPECT_TRUE(sent.count(ack)) << "lost mark of " << ack;
}

}  // namespace
}  // namespace storetest
