// The messaging store against plain prepared SQLite doing the same work on
// the same schema, indexes, connection settings and file layer (statements
// prepared once, columns written straight into the JSON): saving received
// messages one by one, paging back through one conversation, and listing
// 1,000 conversations with unread counts. The save is also measured in
// plain SQLite under both journal modes (rollback journal with full sync,
// write-ahead log with normal sync). The resident size after storing and paging through 50,000 to
// 200,000 messages shows whether memory stays flat as the store grows (it
// is bounded by SQLite's page cache, 2,000 pages).
//
// Databases live in benchsupport::benchFolder() (memory-backed unless
// ZORVO_BENCH_DIR names a disk folder). Run pinned, with repetitions:
//   taskset -c 2 build/bench/bench/bench_store --benchmark_repetitions=5
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"
#include "protocol-stack/tksdk/detail/StoreVfs.h"

namespace {

constexpr int kSaved = 20000;
constexpr int kHistory = 20000;
constexpr int kConversations = 1000;

const char* const kRollbackFull = "PRAGMA journal_mode = DELETE;PRAGMA synchronous = FULL;";
const char* const kWalNormal = "PRAGMA journal_mode = WAL;PRAGMA synchronous = NORMAL;";

// A fresh store folder with the user "me" created through CStorage, so both
// sides run on the same schema and indexes.
struct Folder {
    std::string folder = benchsupport::benchFolder("store-bench");
    std::string path;
    Folder() {
        MakeDirs(folder + "/me/", 0777);
        path = folder + "/me/storage";
        CStorage store;
        store.Open(folder, "me");
    }
    ~Folder() { std::filesystem::remove_all(folder); }
};

// A plain connection with the store's own settings and file layer (and
// `journal` after them when given).
sqlite3* OpenRaw(const std::string& path, const char* journal = nullptr) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, tksdk::detail::StoreVfsName());
    sqlite3_exec(db, tksdk::detail::kConnectionSettings, nullptr, nullptr, nullptr);
    if (journal) sqlite3_exec(db, journal, nullptr, nullptr, nullptr);
    return db;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return stmt;
}

bool Run(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

std::string Target(int i) {
    return "user" + std::to_string(i);
}
std::string Body(int i) {
    return "{\"content\":\"message number " + std::to_string(i) + "\"}";
}

void Fill(CStorage& store, int messages, int conversations, int first = 0) {
    for (int i = first; i < first + messages; ++i) {
        std::string target = Target(i % conversations);
        store.SaveMessage(target, 1, std::string("TK:TxtMsg"), target, Body(i), std::nullopt, 1, 0, 30, 0,
                          1700000000000 + i);
    }
}

// ---- Saving received messages ------------------------------------------------

void BM_SaveReceived_Store(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder f;
        CStorage store;
        store.Open(f.folder, "me");
        state.ResumeTiming();
        for (int i = 0; i < kSaved; ++i) {
            std::string target = Target(i % 100);
            benchmark::DoNotOptimize(store.SaveMessage(target, 1, std::string("TK:TxtMsg"), target, Body(i),
                                                       std::nullopt, 1, 0, 30, 0, 1700000000000 + i));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSaved);
}

// The store's save in plain SQLite: one transaction with the duplicate check,
// the insert and the conversation upsert. `journal` null keeps the store's
// own settings.
void SavePlain(benchmark::State& state, const char* journal) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder f;
        sqlite3* db = OpenRaw(f.path, journal);
        sqlite3_stmt* begin = Prepare(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* commit = Prepare(db, "COMMIT");
        sqlite3_stmt* exists = Prepare(db,
                                       "SELECT id FROM TKT_MESSAGE WHERE target_id = ? AND category_id = ? AND "
                                       "send_time = ? AND content IS ? AND sender_id IS ? AND message_direction = ? "
                                       "LIMIT 1");
        sqlite3_stmt* insert = Prepare(db,
                                       "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,"
                                       "message_direction,read_status,send_status,receive_time,send_time,extra_"
                                       "column1,extra_column4) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
        sqlite3_stmt* conversation = Prepare(db,
                                             "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,"
                                             "last_time) VALUES(?,?,?,?) ON CONFLICT(target_id,category_id) DO "
                                             "NOTHING");
        state.ResumeTiming();
        for (int i = 0; i < kSaved; ++i) {
            std::string target = Target(i % 100);
            std::string body = Body(i);
            int64_t time = 1700000000000 + i;
            Run(begin);
            sqlite3_bind_text(exists, 1, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(exists, 2, 1);
            sqlite3_bind_int64(exists, 3, time);
            sqlite3_bind_text(exists, 4, body.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(exists, 5, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(exists, 6, 1);
            bool duplicate = sqlite3_step(exists) == SQLITE_ROW;
            sqlite3_reset(exists);
            if (!duplicate) {
                sqlite3_bind_text(insert, 1, target.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(insert, 2, 1);
                sqlite3_bind_text(insert, 3, "TK:TxtMsg", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, target.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, body.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(insert, 6, 1);
                sqlite3_bind_int(insert, 7, 0);
                sqlite3_bind_int(insert, 8, 30);
                sqlite3_bind_int64(insert, 9, time);
                sqlite3_bind_int64(insert, 10, time);
                sqlite3_bind_int(insert, 11, 0);
                sqlite3_bind_null(insert, 12);
                Run(insert);
                benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
                sqlite3_bind_text(conversation, 1, target.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(conversation, 2, 1);
                sqlite3_bind_int64(conversation, 4, time);
                Run(conversation);
            }
            Run(commit);
        }
        state.PauseTiming();
        for (sqlite3_stmt* s : {begin, commit, exists, insert, conversation}) sqlite3_finalize(s);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSaved);
}

void BM_SaveReceived_PlainSqlite(benchmark::State& state) {
    SavePlain(state, nullptr);
}
void BM_SaveReceived_PlainSqlite_RollbackFullSync(benchmark::State& state) {
    SavePlain(state, kRollbackFull);
}
void BM_SaveReceived_PlainSqlite_WalNormalSync(benchmark::State& state) {
    SavePlain(state, kWalNormal);
}

// ---- Paging back through one conversation ---------------------------------

void BM_PageHistory_Store(benchmark::State& state) {
    Folder f;
    {
        CStorage filler;
        filler.Open(f.folder, "me");
        Fill(filler, kHistory, 2);
    }
    CStorage store;
    store.Open(f.folder, "me");
    int pages = 0;
    for (auto _ : state) {
        int64_t begin = -1;
        CTextBuffer out;
        while (true) {
            store.GetPagedMessage("user0", 1, begin, 20, out);
            ++pages;
            std::string_view text(out.Data(), static_cast<size_t>(out.Length()));
            size_t last = text.rfind("{\"id\":");
            if (last == std::string_view::npos) break;
            begin = std::strtoll(out.Data() + last + 6, nullptr, 10);
        }
    }
    state.counters["pages"] = pages;
}

void BM_PageHistory_PlainSqlite(benchmark::State& state) {
    Folder f;
    {
        CStorage filler;
        filler.Open(f.folder, "me");
        Fill(filler, kHistory, 2);
    }
    sqlite3* db = OpenRaw(f.path);
    sqlite3_stmt* page =
        Prepare(db,
                "SELECT id,content,target_id,message_direction,read_status,receive_time,send_time,clazz_name,"
                "send_status,sender_id,category_id,ifnull(extra_content,''),ifnull(extra_column4,'') FROM "
                "TKT_MESSAGE WHERE target_id=? AND category_id=? AND id < ? ORDER BY id DESC  Limit ?;");
    sqlite3_stmt* markRead = Prepare(
        db,
        "UPDATE TKT_MESSAGE SET extra_column1 = CASE WHEN extra_column1 < 1 THEN 1 ELSE extra_column1 END, "
        "read_status = CASE WHEN read_status < 1 THEN 1 ELSE read_status END WHERE target_id = ? AND category_id = ? "
        "AND (extra_column1 < 1 OR read_status < 1)");
    auto text = [&](rapidjson::Writer<rapidjson::StringBuffer>& w, int col) {
        const unsigned char* t = sqlite3_column_text(page, col);
        w.String(t ? reinterpret_cast<const char*>(t) : "",
                 static_cast<rapidjson::SizeType>(sqlite3_column_bytes(page, col)));
    };
    int pages = 0;
    for (auto _ : state) {
        int64_t begin = INT64_MAX;
        bool first = true;
        while (true) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartObject();
            w.Key("result");
            w.StartArray();
            sqlite3_bind_text(page, 1, "user0", -1, SQLITE_STATIC);
            sqlite3_bind_int(page, 2, 1);
            sqlite3_bind_int64(page, 3, begin);
            sqlite3_bind_int(page, 4, 20);
            int rows = 0;
            while (sqlite3_step(page) == SQLITE_ROW) {
                ++rows;
                w.StartObject();
                w.Key("id"), w.Int64(sqlite3_column_int64(page, 0));
                w.Key("content"), text(w, 1);
                w.Key("push"), text(w, 12);
                w.Key("target_id"), w.String("user0");
                w.Key("message_direction"), w.Bool(sqlite3_column_int(page, 3) != 0);
                w.Key("read_status"), w.Int(sqlite3_column_int(page, 4));
                w.Key("receive_time"), w.Int64(sqlite3_column_int64(page, 5));
                w.Key("send_time"), w.Int64(sqlite3_column_int64(page, 6));
                w.Key("object_name"), text(w, 7);
                w.Key("send_status"), w.Int(sqlite3_column_int(page, 8));
                w.Key("sender_user_id"), text(w, 9);
                w.Key("conversation_category"), w.Int(sqlite3_column_int(page, 10));
                w.Key("extra"), text(w, 11);
                w.EndObject();
            }
            sqlite3_reset(page);
            w.EndArray();
            w.EndObject();
            // The store hands its text over in a buffer of its own, and the
            // caller finds the next page's start in it, as with the store.
            CTextBuffer out;
            out.Set(buffer.GetString(), static_cast<int32_t>(buffer.GetSize()));
            std::string_view written(out.Data(), static_cast<size_t>(out.Length()));
            size_t last = written.rfind("{\"id\":");
            if (last != std::string_view::npos) begin = std::strtoll(out.Data() + last + 6, nullptr, 10);
            ++pages;
            if (first) {
                sqlite3_bind_text(markRead, 1, "user0", -1, SQLITE_STATIC);
                sqlite3_bind_int(markRead, 2, 1);
                Run(markRead);
                first = false;
            }
            if (rows == 0) break;
        }
    }
    state.counters["pages"] = pages;
    sqlite3_finalize(page);
    sqlite3_finalize(markRead);
    sqlite3_close(db);
}

// ---- Listing 1,000 conversations with unread counts -------------------------

void MakeConversations(const std::string& folder) {
    CStorage store;
    store.Open(folder, "me");
    for (int i = 0; i < kConversations; ++i) {
        store.SaveUserInfo(Target(i), {Target(i), "Name " + std::to_string(i), "http://p/" + std::to_string(i), 0});
    }
    Fill(store, kConversations * 10, kConversations);
}

void BM_ListConversations_Store(benchmark::State& state) {
    Folder f;
    MakeConversations(f.folder);
    CStorage store;
    store.Open(f.folder, "me");
    CTextBuffer out;
    for (auto _ : state) benchmark::DoNotOptimize(store.GetConversationList({1, 2, 3}, out));
}

void BM_ListConversations_PlainSqlite(benchmark::State& state) {
    Folder f;
    MakeConversations(f.folder);
    sqlite3* db = OpenRaw(f.path);
    // One statement with the last message, the unread count, the sender and
    // the block-push setting, in display order.
    sqlite3_stmt* list = Prepare(
        db,
        "SELECT c.target_id,c.category_id,IFNULL(c.conversation_title,''),IFNULL(c.draft_message,''),IFNULL(c.is_"
        "top,0),IFNULL(c.last_time,0),IFNULL(c.extra_column1,0),IFNULL(m.id,-1),IFNULL(m.content,''),IFNULL(m.extra_"
        "column4,''),IFNULL(m.read_status,0),IFNULL(m.receive_time,0),IFNULL(m.send_time,0),IFNULL(m.clazz_name,''),"
        "IFNULL(m.send_status,0),IFNULL(m.sender_id,''),IFNULL(u.user_name,''),IFNULL(u.portrait_url,''),"
        "CASE WHEN c.category_id=1 THEN (SELECT b.block_push FROM TKT_USER b WHERE b.user_id=c.target_id) "
        "WHEN c.category_id IN (2,3) THEN (SELECT g.block_push FROM TKT_GROUP g WHERE g.group_id=c.target_id AND "
        "g.category_id=c.category_id) END,"
        "(SELECT COUNT(*) FROM TKT_MESSAGE x WHERE x.target_id=c.target_id AND x.category_id=c.category_id AND "
        "x.extra_column1=0) "
        "FROM TKT_CONVERSATION c "
        "LEFT JOIN TKT_MESSAGE m ON m.id=(SELECT MAX(id) FROM TKT_MESSAGE y WHERE y.target_id=c.target_id AND "
        "y.category_id=c.category_id) "
        "LEFT JOIN TKT_USER u ON u.user_id=m.sender_id "
        "WHERE c.category_id IN (?,?,?) AND NOT (c.target_id=? AND c.category_id=3) ORDER BY IFNULL(c.is_top,0) "
        "DESC,CASE WHEN m.id IS NULL THEN IFNULL(c.last_time,0) ELSE IFNULL(m.send_time,0) END DESC,c.target_id,"
        "c.category_id");
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(list, col);
            w.String(t ? reinterpret_cast<const char*>(t) : "",
                     static_cast<rapidjson::SizeType>(sqlite3_column_bytes(list, col)));
        };
        for (int i = 1; i <= 3; ++i) sqlite3_bind_int(list, i, i);
        sqlite3_bind_text(list, 4, CStorage::kGroupSummaryTarget, -1, SQLITE_STATIC);
        w.StartObject();
        w.Key("result");
        w.StartArray();
        while (sqlite3_step(list) == SQLITE_ROW) {
            int64_t id = sqlite3_column_int64(list, 7);
            int block = sqlite3_column_int(list, 18);
            w.StartObject();
            w.Key("target_id"), text(0);
            w.Key("last_message_id"), w.Int64(id);
            w.Key("conversation_title"), text(2);
            w.Key("unread_count"), w.Int(sqlite3_column_int(list, 19));
            w.Key("conversation_category"), w.Int(sqlite3_column_int(list, 1));
            w.Key("is_top"), w.Int(sqlite3_column_int(list, 4));
            w.Key("content"), text(8);
            w.Key("push"), text(9);
            w.Key("read_status"), w.Int(sqlite3_column_int(list, 10));
            w.Key("receive_time"), w.Int64(sqlite3_column_int64(list, 11));
            w.Key("send_time"), w.Int64(id != -1 ? sqlite3_column_int64(list, 12) : sqlite3_column_int64(list, 5));
            w.Key("object_name"), text(13);
            w.Key("send_status"), w.Int(sqlite3_column_int(list, 14));
            w.Key("sender_user_id"), text(15);
            w.Key("sender_user_name"), text(16);
            w.Key("draft_message"), text(3);
            w.Key("sender_user_portrait"), text(17);
            w.Key("block_push"), w.Int(block == 1 ? 0 : block);
            w.Key("group_status"), w.Int(sqlite3_column_int(list, 6));
            w.EndObject();
        }
        sqlite3_reset(list);
        w.EndArray();
        w.EndObject();
        CTextBuffer out;
        out.Set(buffer.GetString(), static_cast<int32_t>(buffer.GetSize()));
        benchmark::DoNotOptimize(out.Data());
    }
    sqlite3_finalize(list);
    sqlite3_close(db);
}

// ---- Resident size after storing and paging -------------------------------

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// In a child process (a fresh heap): stores N messages in 100 conversations,
// pages through every conversation, and reports the resident size.
void BM_StoreResidentMemory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            long figures[3] = {StatusKb("VmRSS:"), 0, 0};
            {
                Folder f;
                CStorage store;
                store.Open(f.folder, "me");
                Fill(store, count, 100);
                CTextBuffer out;
                for (int c = 0; c < 100; ++c) {
                    int64_t begin = -1;
                    for (;;) {
                        store.GetPagedMessage(Target(c), 1, begin, 20, out);
                        std::string_view text(out.Data(), static_cast<size_t>(out.Length()));
                        size_t last = text.rfind("{\"id\":");
                        if (last == std::string_view::npos) break;
                        begin = std::strtoll(out.Data() + last + 6, nullptr, 10);
                    }
                }
                figures[1] = StatusKb("VmRSS:");
                figures[2] = StatusKb("VmHWM:");
            }
            ssize_t written = write(fds[1], figures, sizeof figures);
            _exit(written == sizeof figures ? 0 : 1);
        }
        close(fds[1]);
        long figures[3] = {0, 0, 0};
        ssize_t got = read(fds[0], figures, sizeof figures);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != sizeof figures) {
            state.SkipWithError("child failed");
            return;
        }
        state.counters["rss_kb"] = static_cast<double>(figures[1]);
        state.counters["rss_growth_kb"] = static_cast<double>(figures[1] - figures[0]);
        state.counters["peak_kb"] = static_cast<double>(figures[2]);
    }
}

}  // namespace

BENCHMARK(BM_SaveReceived_Store)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReceived_PlainSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReceived_PlainSqlite_RollbackFullSync)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReceived_PlainSqlite_WalNormalSync)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageHistory_Store)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageHistory_PlainSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListConversations_Store)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListConversations_PlainSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreResidentMemory)->Arg(50000)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return benchsupport::runBenchmarks(
        argc, argv,
        {{"store save / plain SQLite, same settings", "BM_SaveReceived_Store", "BM_SaveReceived_PlainSqlite", "<= 1.1"},
         {"store paging / plain SQLite", "BM_PageHistory_Store", "BM_PageHistory_PlainSqlite", "<= 1.2"},
         {"store listing / plain SQLite", "BM_ListConversations_Store", "BM_ListConversations_PlainSqlite", "<= 1.2"},
         {"save, WAL + normal sync / rollback journal + full sync", "BM_SaveReceived_PlainSqlite_WalNormalSync",
          "BM_SaveReceived_PlainSqlite_RollbackFullSync", "measured"},
         {"resident size, 200,000 / 100,000 messages", "BM_StoreResidentMemory/200000", "BM_StoreResidentMemory/100000",
          "flat", "rss_kb"}});
}
