// The messaging store against plain prepared SQLite statements on the same
// schema and settings: saving received messages one by one, paging back
// through one conversation, and listing 1,000 conversations with unread
// counts. The store files live in a RAM-backed folder where there is one, so
// the figures show the store's own cost rather than the disk's flush time.
#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/CoreUtils.h"

namespace {

constexpr int kSaved = 100000;
constexpr int kHistory = 20000;
constexpr int kConversations = 1000;

std::string TempFolder() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/store-bench-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : base;
}

// A fresh store folder with the user "me" created through CStorage, so both
// sides run on the same schema, indexes and pragmas.
struct Folder {
    std::string folder = TempFolder();
    std::string path;
    Folder() {
        MakeDirs(folder + "/me/", 0777);
        path = folder + "/me/storage";
        CStorage store;
        store.Open(folder, "me");
    }
    ~Folder() { std::filesystem::remove_all(folder); }
};

sqlite3* OpenRaw(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY;PRAGMA cache_size = 2000;", nullptr, nullptr, nullptr);
    return db;
}

std::string Target(int i) {
    return "user" + std::to_string(i);
}
std::string Body(int i) {
    return "{\"content\":\"message number " + std::to_string(i) + "\"}";
}

void Fill(CStorage& store, int messages, int conversations) {
    for (int i = 0; i < messages; ++i) {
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

void BM_SaveReceived_PlainSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder f;
        sqlite3* db = OpenRaw(f.path);
        sqlite3_stmt *exists, *insert, *convExists, *convInsert;
        sqlite3_prepare_v2(db,
                           "SELECT id FROM TKT_MESSAGE WHERE target_id = ? AND category_id = ? AND send_time = ? AND "
                           "content IS ? AND sender_id IS ? AND message_direction = ? LIMIT 1",
                           -1, &exists, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_"
                           "direction,read_status,send_status,receive_time,send_time,extra_column1,extra_column4) "
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "SELECT 1 FROM TKT_CONVERSATION WHERE target_id = ? AND category_id = ?", -1,
                           &convExists, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO TKT_CONVERSATION(target_id,category_id,last_time) VALUES(?,?,?)", -1,
                           &convInsert, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < kSaved; ++i) {
            std::string target = Target(i % 100);
            std::string body = Body(i);
            int64_t time = 1700000000000 + i;
            sqlite3_bind_text(exists, 1, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(exists, 2, 1);
            sqlite3_bind_int64(exists, 3, time);
            sqlite3_bind_text(exists, 4, body.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(exists, 5, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(exists, 6, 1);
            bool duplicate = sqlite3_step(exists) == SQLITE_ROW;
            sqlite3_reset(exists);
            if (duplicate) continue;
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
            sqlite3_step(insert);
            sqlite3_reset(insert);
            benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
            sqlite3_bind_text(convExists, 1, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(convExists, 2, 1);
            bool exists = sqlite3_step(convExists) == SQLITE_ROW;
            sqlite3_reset(convExists);
            if (!exists) {
                sqlite3_bind_text(convInsert, 1, target.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(convInsert, 2, 1);
                sqlite3_bind_int64(convInsert, 3, time);
                sqlite3_step(convInsert);
                sqlite3_reset(convInsert);
            }
        }
        state.PauseTiming();
        for (sqlite3_stmt* s : {exists, insert, convExists, convInsert}) sqlite3_finalize(s);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSaved);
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
            std::string text = out.Text();
            size_t last = text.rfind("{\"id\":");
            if (last == std::string::npos) break;
            begin = std::stoll(text.substr(last + 6));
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
    sqlite3_stmt* page;
    sqlite3_prepare_v2(db,
                       "SELECT id,content,target_id,message_direction,read_status,receive_time,send_time,clazz_name,"
                       "send_status,sender_id,category_id,ifnull(extra_content,''),ifnull(extra_column4,'') FROM "
                       "TKT_MESSAGE WHERE target_id=? AND category_id=? AND id < ? ORDER BY id DESC  Limit ?;",
                       -1, &page, nullptr);
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(page, col);
        return t ? reinterpret_cast<const char*>(t) : "";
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
                begin = sqlite3_column_int64(page, 0);
                w.StartObject();
                w.Key("id"), w.Int64(begin);
                w.Key("content"), w.String(text(1));
                w.Key("push"), w.String(text(12));
                w.Key("target_id"), w.String("user0");
                w.Key("message_direction"), w.Bool(sqlite3_column_int(page, 3) != 0);
                w.Key("read_status"), w.Int(sqlite3_column_int(page, 4));
                w.Key("receive_time"), w.Int64(sqlite3_column_int64(page, 5));
                w.Key("send_time"), w.Int64(sqlite3_column_int64(page, 6));
                w.Key("object_name"), w.String(text(7));
                w.Key("send_status"), w.Int(sqlite3_column_int(page, 8));
                w.Key("sender_user_id"), w.String(text(9));
                w.Key("conversation_category"), w.Int(sqlite3_column_int(page, 10));
                w.Key("extra"), w.String(text(11));
                w.EndObject();
            }
            sqlite3_reset(page);
            w.EndArray();
            w.EndObject();
            benchmark::DoNotOptimize(buffer.GetString());
            ++pages;
            if (first) {
                sqlite3_exec(db,
                             "UPDATE TKT_MESSAGE SET extra_column1 = 1 WHERE target_id='user0' AND category_id=1 AND "
                             "extra_column1 < 1;UPDATE TKT_MESSAGE SET read_status = 1 WHERE target_id='user0' AND "
                             "category_id=1 AND read_status < 1",
                             nullptr, nullptr, nullptr);
                first = false;
            }
            if (rows == 0) break;
        }
    }
    state.counters["pages"] = pages;
    sqlite3_finalize(page);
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
    sqlite3_stmt* list;
    sqlite3_prepare_v2(
        db,
        "SELECT c.target_id,c.category_id,IFNULL(c.conversation_title,''),IFNULL(c.draft_message,''),IFNULL(c.is_"
        "top,0),IFNULL(c.last_time,0),IFNULL(c.extra_column1,0),IFNULL(m.id,-1),IFNULL(m.content,''),IFNULL(m.extra_"
        "column4,''),IFNULL(m.read_status,0),IFNULL(m.receive_time,0),IFNULL(m.send_time,0),IFNULL(m.clazz_name,''),"
        "IFNULL(m.send_status,0),IFNULL(m.sender_id,''),IFNULL(u.user_name,''),IFNULL(u.portrait_url,''),"
        "IFNULL(b.block_push,IFNULL(g.block_push,0)),"
        "(SELECT COUNT(*) FROM TKT_MESSAGE x WHERE x.target_id=c.target_id AND x.category_id=c.category_id AND "
        "x.extra_column1=0) "
        "FROM TKT_CONVERSATION c "
        "LEFT JOIN TKT_MESSAGE m ON m.id=(SELECT MAX(id) FROM TKT_MESSAGE y WHERE y.target_id=c.target_id AND "
        "y.category_id=c.category_id) "
        "LEFT JOIN TKT_USER u ON u.user_id=m.sender_id "
        "LEFT JOIN TKT_USER b ON c.category_id=1 AND b.user_id=c.target_id "
        "LEFT JOIN TKT_GROUP g ON c.category_id IN (2,3) AND g.group_id=c.target_id AND g.category_id=c.category_id "
        "WHERE c.category_id IN (1,2,3) AND NOT (c.target_id='2764D3FE-5E9F-43D1-A81E-8751EF3F352C' AND "
        "c.category_id=3)",
        -1, &list, nullptr);
    struct Row {
        std::string target, title, draft, content, push, object, sender, name, portrait;
        int category, top, group, read, status, block, unread;
        int64_t last, id, receive, send;
    };
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(list, col);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    for (auto _ : state) {
        std::vector<Row> rows;
        while (sqlite3_step(list) == SQLITE_ROW) {
            rows.push_back({text(0),
                            text(2),
                            text(3),
                            text(8),
                            text(9),
                            text(13),
                            text(15),
                            text(16),
                            text(17),
                            sqlite3_column_int(list, 1),
                            sqlite3_column_int(list, 4),
                            sqlite3_column_int(list, 6),
                            sqlite3_column_int(list, 10),
                            sqlite3_column_int(list, 14),
                            sqlite3_column_int(list, 18),
                            sqlite3_column_int(list, 19),
                            sqlite3_column_int64(list, 5),
                            sqlite3_column_int64(list, 7),
                            sqlite3_column_int64(list, 11),
                            sqlite3_column_int64(list, 12)});
        }
        sqlite3_reset(list);
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (a.top != b.top) return a.top > b.top;
            return (a.id != -1 ? a.send : a.last) > (b.id != -1 ? b.send : b.last);
        });
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        w.StartObject();
        w.Key("result");
        w.StartArray();
        for (const Row& r : rows) {
            w.StartObject();
            w.Key("target_id"), w.String(r.target.c_str());
            w.Key("last_message_id"), w.Int64(r.id);
            w.Key("conversation_title"), w.String(r.title.c_str());
            w.Key("unread_count"), w.Int(r.unread);
            w.Key("conversation_category"), w.Int(r.category);
            w.Key("is_top"), w.Int(r.top);
            w.Key("content"), w.String(r.content.c_str());
            w.Key("push"), w.String(r.push.c_str());
            w.Key("read_status"), w.Int(r.read);
            w.Key("receive_time"), w.Int64(r.receive);
            w.Key("send_time"), w.Int64(r.id != -1 ? r.send : r.last);
            w.Key("object_name"), w.String(r.object.c_str());
            w.Key("send_status"), w.Int(r.status);
            w.Key("sender_user_id"), w.String(r.sender.c_str());
            w.Key("sender_user_name"), w.String(r.name.c_str());
            w.Key("draft_message"), w.String(r.draft.c_str());
            w.Key("sender_user_portrait"), w.String(r.portrait.c_str());
            w.Key("block_push"), w.Int(r.block == 1 ? 0 : r.block);
            w.Key("group_status"), w.Int(r.group);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    sqlite3_finalize(list);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_SaveReceived_Store)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReceived_PlainSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageHistory_Store)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageHistory_PlainSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListConversations_Store)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListConversations_PlainSqlite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
