// The messaging store against the fastest plain code doing the same work:
// plain prepared SQLite on the same schema, indexes and connection settings,
// on SQLite's default file layer (statements prepared once, columns written
// into the JSON by a hand-written writer, and for saving the read snapshot
// the store keeps between its writes): saving received messages one by one,
// paging back through one conversation, and listing 1,000 conversations
// with unread counts. The plain pages and list must be the store's byte for
// byte (checked once per run; a difference fails the benchmark). The save
// is also measured in plain SQLite under both journal modes (rollback
// journal with full sync, write-ahead log with normal sync).
//
// Every benchmark that writes a file runs twice, with the databases in
// memory (memory/, /dev/shm) and on disk (disk/, $ZORVO_BENCH_DIR or the
// current folder), in the same run. A parent's store grows for years: the
// same save, page, list and opening run on stores of 100,000 and 1,000,000
// messages (…AtSize/N, filled once per run in one plain transaction), and
// the resident size is measured after working on each (in a child process).
// An open chat in a conversation of 1,000, 10,000 and 100,000 messages:
// receiving into it (the save and both read marks) and opening it (the
// newest page and the read marks) cost the same at every size.
//
// Run with repetitions interleaved, from a folder on the disk:
//   build/bench/bench/bench_store --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"

namespace {

constexpr int kSaved = 20000;
constexpr int kSavedJournalsOnDisk = 500;
constexpr int kHistory = 20000;
constexpr int kConversations = 1000;

const char* const kRollbackFull = "PRAGMA journal_mode = DELETE;PRAGMA synchronous = FULL;";
const char* const kWalNormal = "PRAGMA journal_mode = WAL;PRAGMA synchronous = NORMAL;";

enum class Where { Memory, Disk };

std::string BaseOf(Where where) {
    return where == Where::Memory ? benchsupport::memoryBase() : benchsupport::diskBase();
}

// A fresh store folder with the user "me" created through CStorage, so both
// sides run on the same schema and indexes.
struct Folder {
    std::string folder;
    std::string path;
    explicit Folder(Where where) : folder(benchsupport::benchFolderIn(BaseOf(where), "store-bench")) {
        MakeDirs(folder + "/me/", 0777);
        path = folder + "/me/storage";
        CStorage store;
        store.Open(folder, "me");
    }
    ~Folder() { std::filesystem::remove_all(folder); }
};

// A plain connection with the store's own settings (and `journal` after
// them when given) on SQLite's default file layer, as a plain program would
// open it: the store's own layer (detail/StoreVfs) is the store's to earn.
// Like the store's, it goes without SQLite's connection mutex: one thread
// uses it, as a plain single-threaded program would open it (the store
// serialises its connection under its own mutex, which it pays for on every
// operation).
sqlite3* OpenRaw(const std::string& path, const char* journal = nullptr) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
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

// Bodies never saved before in this run (a repetition saves new messages).
int NextBody() {
    static int next = 10000000;
    return next++;
}

// ---- The plain side's JSON --------------------------------------------------

// The escape of each byte in a JSON text: 0 for none, 'u' for \u00XX, else
// the letter after the backslash.
struct PlainEscapes {
    char of[256] = {};
    constexpr PlainEscapes() {
        for (int c = 0; c < 0x20; ++c) of[c] = 'u';
        of[int{'\b'}] = 'b', of[int{'\f'}] = 'f', of[int{'\n'}] = 'n', of[int{'\r'}] = 'r', of[int{'\t'}] = 't';
        of[int{'"'}] = '"', of[int{'\\'}] = '\\';
    }
};
constexpr PlainEscapes kPlainEscape{};

// A hand-written JSON writer, as a plain program writing the store's pages
// would have it (no JSON library): one buffer kept from page to page and
// grown, before each object, to the most that object can take (its keys and
// numbers, and its texts escaped at worst six bytes a byte), so that the
// object is then written without a check: each key with the comma before it,
// its quotes and its colon as one literal, numbers by std::to_chars, texts
// copied in runs between the bytes to escape ('"', '\\' and control
// characters, with the same escapes as the store's).
class PlainJson {
public:
    PlainJson() : buffer_(1 << 16) {}

    void Start() {
        at_ = buffer_.data();
        Lit("{\"result\":[");
    }
    // Room for `fixed` bytes of keys, punctuation and numbers and for texts
    // of `texts` bytes.
    void Room(size_t fixed, size_t texts) {
        size_t used = static_cast<size_t>(at_ - buffer_.data()), need = used + fixed + 6 * texts + 2;
        if (need > buffer_.size()) {
            buffer_.resize(std::max(need, 2 * buffer_.size()));
            at_ = buffer_.data() + used;
        }
    }
    template <size_t N>
    void Lit(const char (&text)[N]) {
        std::memcpy(at_, text, N - 1);
        at_ += N - 1;
    }
    void Int(int64_t value) { at_ = std::to_chars(at_, at_ + 20, value).ptr; }
    void Bool(bool value) {
        if (value) {
            Lit("true");
        } else {
            Lit("false");
        }
    }
    // A text between quotes.
    void Text(const char* text, size_t bytes) { Text(reinterpret_cast<const unsigned char*>(text), bytes); }
    void Text(const unsigned char* text, size_t bytes) {
        *at_++ = '"';
        const unsigned char* run = text;
        const unsigned char* end = text + bytes;
        for (const unsigned char* p = text; p != end; ++p) {
            char escape = kPlainEscape.of[*p];
            if (escape == 0) continue;
            at_ = std::copy(run, p, at_);
            *at_++ = '\\';
            *at_++ = escape;
            if (escape == 'u') {
                Lit("00");
                *at_++ = "0123456789ABCDEF"[*p >> 4];
                *at_++ = "0123456789ABCDEF"[*p & 0xF];
            }
            run = p + 1;
        }
        at_ = std::copy(run, end, at_);
        *at_++ = '"';
    }
    std::string_view Finish() {
        Lit("]}");
        return {buffer_.data(), static_cast<size_t>(at_ - buffer_.data())};
    }

private:
    std::vector<char> buffer_;
    char* at_ = nullptr;
};

// A text column: its bytes (null for NULL) and their number.
struct Column {
    const unsigned char* text;
    size_t bytes;
};
Column TextColumn(sqlite3_stmt* stmt, int col) {
    const unsigned char* text = sqlite3_column_text(stmt, col);
    return {text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))};
}

// ---- The plain SQLite side ---------------------------------------------------

// The store's save in plain SQLite: one transaction with the duplicate check,
// the insert and the conversation upsert, the time of arrival read from the
// system clock (the store stamps a received message's arrival and its
// conversation's time when it saves). With `snapshot`, a read snapshot is
// kept between saves as the store keeps it (a statement left pending; every
// 64th save goes without it, so that its commit may checkpoint the log).
class PlainSaver {
public:
    PlainSaver(const std::string& path, const char* journal, bool snapshot)
        : db_(OpenRaw(path, journal)), keepSnapshot_(snapshot) {
        begin_ = Prepare(db_, "BEGIN IMMEDIATE");
        commit_ = Prepare(db_, "COMMIT");
        exists_ = Prepare(db_,
                          "SELECT id FROM TKT_MESSAGE WHERE target_id = ? AND category_id = ? AND send_time = ? AND "
                          "content IS ? AND sender_id IS ? AND message_direction = ? LIMIT 1");
        insert_ = Prepare(db_,
                          "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_"
                          "direction,read_status,send_status,receive_time,send_time,extra_column1,extra_column4) "
                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
        conversation_ = Prepare(db_,
                                "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,last_time) "
                                "VALUES(?,?,?,?) ON CONFLICT(target_id,category_id) DO NOTHING");
        snapshot_ = Prepare(db_, "SELECT 1 FROM sqlite_master");
    }
    ~PlainSaver() {
        for (sqlite3_stmt* s : {begin_, commit_, exists_, insert_, conversation_, snapshot_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    PlainSaver(const PlainSaver&) = delete;
    PlainSaver& operator=(const PlainSaver&) = delete;

    [[gnu::noinline]] void Save(const std::string& target, const std::string& body, int64_t time) {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        if (keepSnapshot_) KeepSnapshot();
        Run(begin_);
        sqlite3_bind_text(exists_, 1, target.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(exists_, 2, 1);
        sqlite3_bind_int64(exists_, 3, time);
        sqlite3_bind_text(exists_, 4, body.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(exists_, 5, target.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(exists_, 6, 1);
        bool duplicate = sqlite3_step(exists_) == SQLITE_ROW;
        sqlite3_reset(exists_);
        if (!duplicate) {
            sqlite3_bind_text(insert_, 1, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert_, 2, 1);
            sqlite3_bind_text(insert_, 3, "TK:TxtMsg", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert_, 4, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert_, 5, body.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert_, 6, 1);
            sqlite3_bind_int(insert_, 7, 0);
            sqlite3_bind_int(insert_, 8, 30);
            sqlite3_bind_int64(insert_, 9, now);
            sqlite3_bind_int64(insert_, 10, time);
            sqlite3_bind_int(insert_, 11, 0);
            sqlite3_bind_null(insert_, 12);
            Run(insert_);
            benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db_));
            sqlite3_bind_text(conversation_, 1, target.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(conversation_, 2, 1);
            sqlite3_bind_int64(conversation_, 4, now);
            Run(conversation_);
        }
        Run(commit_);
    }

private:
    void KeepSnapshot() {
        if (kept_) {
            if (++writes_ >= 64) {
                sqlite3_reset(snapshot_);
                kept_ = false;
            }
            return;
        }
        kept_ = sqlite3_step(snapshot_) == SQLITE_ROW;
        if (!kept_) sqlite3_reset(snapshot_);
        writes_ = 0;
    }

    sqlite3* db_;
    bool keepSnapshot_;
    sqlite3_stmt *begin_, *commit_, *exists_, *insert_, *conversation_, *snapshot_;
    bool kept_ = false;
    int writes_ = 0;
};

// One page of a conversation as the store writes it (the newest page also
// marks the conversation read); false when the page is empty.
class PlainPager {
public:
    explicit PlainPager(sqlite3* db) {
        page = Prepare(db,
                       "SELECT id,content,target_id,message_direction,read_status,receive_time,send_time,clazz_name,"
                       "send_status,sender_id,category_id,ifnull(extra_content,''),ifnull(extra_column4,'') FROM "
                       "TKT_MESSAGE WHERE target_id=? AND category_id=? AND id < ? ORDER BY id DESC  Limit ?;");
        // The same read marks as the store's (both through partial indexes).
        markCounted = Prepare(db, tksdk::detail::kMarkCountedReadSql);
        markRead = Prepare(db, tksdk::detail::kMarkNotReadReadSql);
    }
    ~PlainPager() {
        sqlite3_finalize(page);
        sqlite3_finalize(markCounted);
        sqlite3_finalize(markRead);
    }
    PlainPager(const PlainPager&) = delete;
    PlainPager& operator=(const PlainPager&) = delete;

    // Every page of `target`, newest first; the number of pages read. With
    // `texts`, each page's text is kept there too.
    [[gnu::noinline]] int PageThrough(const char* target, std::vector<std::string>* texts = nullptr) {
        const size_t targetBytes = std::strlen(target);
        int pages = 0;
        int64_t begin = INT64_MAX;
        bool first = true;
        while (true) {
            json.Start();
            sqlite3_bind_text(page, 1, target, static_cast<int>(targetBytes), SQLITE_STATIC);
            sqlite3_bind_int(page, 2, 1);
            sqlite3_bind_int64(page, 3, begin);
            sqlite3_bind_int(page, 4, 20);
            int rows = 0;
            while (sqlite3_step(page) == SQLITE_ROW) {
                Column content = TextColumn(page, 1), push = TextColumn(page, 12), objectName = TextColumn(page, 7),
                       sender = TextColumn(page, 9), extra = TextColumn(page, 11);
                json.Room(512,
                          content.bytes + push.bytes + targetBytes + objectName.bytes + sender.bytes + extra.bytes);
                if (rows++ != 0) json.Lit(",");
                json.Lit("{\"id\":"), json.Int(sqlite3_column_int64(page, 0));
                json.Lit(",\"content\":"), json.Text(content.text, content.bytes);
                json.Lit(",\"push\":"), json.Text(push.text, push.bytes);
                json.Lit(",\"target_id\":"), json.Text(target, targetBytes);
                json.Lit(",\"message_direction\":"), json.Bool(sqlite3_column_int(page, 3) != 0);
                json.Lit(",\"read_status\":"), json.Int(sqlite3_column_int(page, 4));
                json.Lit(",\"receive_time\":"), json.Int(sqlite3_column_int64(page, 5));
                json.Lit(",\"send_time\":"), json.Int(sqlite3_column_int64(page, 6));
                json.Lit(",\"object_name\":"), json.Text(objectName.text, objectName.bytes);
                json.Lit(",\"send_status\":"), json.Int(sqlite3_column_int(page, 8));
                json.Lit(",\"sender_user_id\":"), json.Text(sender.text, sender.bytes);
                json.Lit(",\"conversation_category\":"), json.Int(sqlite3_column_int(page, 10));
                json.Lit(",\"extra\":"), json.Text(extra.text, extra.bytes);
                json.Lit("}");
            }
            sqlite3_reset(page);
            std::string_view text = json.Finish();
            // The store hands its text over in a buffer of its own, and the
            // caller finds the next page's start in it, as with the store.
            CTextBuffer out;
            out.Set(text.data(), static_cast<int32_t>(text.size()));
            std::string_view written(out.Data(), static_cast<size_t>(out.Length()));
            if (texts) texts->emplace_back(written);
            size_t last = written.rfind("{\"id\":");
            if (last != std::string_view::npos) begin = std::strtoll(out.Data() + last + 6, nullptr, 10);
            ++pages;
            if (first) {
                for (sqlite3_stmt* mark : {markCounted, markRead}) {
                    sqlite3_bind_text(mark, 1, target, -1, SQLITE_STATIC);
                    sqlite3_bind_int(mark, 2, 1);
                    Run(mark);
                }
                first = false;
            }
            if (rows == 0) break;
        }
        return pages;
    }

private:
    sqlite3_stmt* page;
    sqlite3_stmt* markCounted;
    sqlite3_stmt* markRead;
    PlainJson json;
};

// Every page of `target` through the store; the number of pages read. With
// `texts`, each page's text is kept there too.
[[gnu::noinline]] int PageThroughStore(CStorage& store, const std::string& target,
                                       std::vector<std::string>* texts = nullptr) {
    int pages = 0;
    int64_t begin = -1;
    CTextBuffer out;
    while (true) {
        store.GetPagedMessage(target, 1, begin, 20, out);
        ++pages;
        std::string_view text(out.Data(), static_cast<size_t>(out.Length()));
        if (texts) texts->emplace_back(text);
        size_t last = text.rfind("{\"id\":");
        if (last == std::string_view::npos) break;
        begin = std::strtoll(out.Data() + last + 6, nullptr, 10);
    }
    return pages;
}

// The conversation list as the store writes it: one statement with the last
// message, the unread count, the sender and the block-push setting, in
// display order.
class PlainLister {
public:
    // The store's own listing statement, for categories 1, 2 and 3.
    explicit PlainLister(sqlite3* db) : list(Prepare(db, tksdk::detail::ConversationListSql(3).c_str())) {}
    ~PlainLister() { sqlite3_finalize(list); }
    PlainLister(const PlainLister&) = delete;
    PlainLister& operator=(const PlainLister&) = delete;

    // The list; with `text`, its text is kept there too.
    [[gnu::noinline]] void List(std::string* text = nullptr) {
        for (int i = 1; i <= 3; ++i) sqlite3_bind_int(list, i, i);
        sqlite3_bind_text(list, 4, CStorage::kGroupSummaryTarget, -1, SQLITE_STATIC);
        json.Start();
        int rows = 0;
        while (sqlite3_step(list) == SQLITE_ROW) {
            bool message = sqlite3_column_type(list, 7) != SQLITE_NULL;
            int64_t id = message ? sqlite3_column_int64(list, 7) : -1;
            int block = sqlite3_column_int(list, 20);
            Column target = TextColumn(list, 0), title = TextColumn(list, 1), content = TextColumn(list, 8),
                   push = TextColumn(list, 16), objectName = TextColumn(list, 9), sender = TextColumn(list, 10),
                   senderName = TextColumn(list, 18), draft = TextColumn(list, 2), portrait = TextColumn(list, 19);
            json.Room(1024, target.bytes + title.bytes + content.bytes + push.bytes + objectName.bytes + sender.bytes +
                                senderName.bytes + draft.bytes + portrait.bytes);
            if (rows++ != 0) json.Lit(",");
            json.Lit("{\"target_id\":"), json.Text(target.text, target.bytes);
            json.Lit(",\"last_message_id\":"), json.Int(id);
            json.Lit(",\"conversation_title\":"), json.Text(title.text, title.bytes);
            json.Lit(",\"unread_count\":"), json.Int(sqlite3_column_int(list, 17));
            json.Lit(",\"conversation_category\":"), json.Int(sqlite3_column_int(list, 3));
            json.Lit(",\"is_top\":"), json.Int(sqlite3_column_int(list, 4));
            json.Lit(",\"content\":"), json.Text(content.text, content.bytes);
            json.Lit(",\"push\":"), json.Text(push.text, push.bytes);
            json.Lit(",\"read_status\":"), json.Int(sqlite3_column_int(list, 12));
            json.Lit(",\"receive_time\":"), json.Int(sqlite3_column_int64(list, 14));
            json.Lit(",\"send_time\":"), json.Int(sqlite3_column_int64(list, message ? 15 : 5));
            json.Lit(",\"object_name\":"), json.Text(objectName.text, objectName.bytes);
            json.Lit(",\"send_status\":"), json.Int(sqlite3_column_int(list, 13));
            json.Lit(",\"sender_user_id\":"), json.Text(sender.text, sender.bytes);
            json.Lit(",\"sender_user_name\":"), json.Text(senderName.text, senderName.bytes);
            json.Lit(",\"draft_message\":"), json.Text(draft.text, draft.bytes);
            json.Lit(",\"sender_user_portrait\":"), json.Text(portrait.text, portrait.bytes);
            json.Lit(",\"block_push\":"), json.Int(block == 1 ? 0 : block);
            json.Lit(",\"group_status\":"), json.Int(sqlite3_column_int(list, 6));
            json.Lit("}");
        }
        sqlite3_reset(list);
        std::string_view written = json.Finish();
        CTextBuffer out;
        out.Set(written.data(), static_cast<int32_t>(written.size()));
        if (text) text->assign(out.Data(), static_cast<size_t>(out.Length()));
        benchmark::DoNotOptimize(out.Data());
    }

private:
    sqlite3_stmt* list;
    PlainJson json;
};

// ---- The plain sides write the store's text -----------------------------------

// Once per run, after a plain side was timed (its first page marked the
// conversation read, as the store's does): its pages (or its list) read from
// the same file must be the store's, byte for byte; a difference fails the
// benchmark.
void PagesAsStore(benchmark::State& state, const std::string& folder, PlainPager& pager, const char* target) {
    CStorage store;
    store.Open(folder, "me");
    std::vector<std::string> ours, plain;
    PageThroughStore(store, target, &ours);
    pager.PageThrough(target, &plain);
    if (ours.size() < 2 || ours != plain) state.SkipWithError("the plain pages differ from the store's");
}

void ListAsStore(benchmark::State& state, const std::string& folder, PlainLister& lister) {
    CStorage store;
    store.Open(folder, "me");
    CTextBuffer ours;
    std::string plain;
    bool listed = store.GetConversationList({1, 2, 3}, ours);
    lister.List(&plain);
    if (!listed || plain != std::string_view(ours.Data(), static_cast<size_t>(ours.Length()))) {
        state.SkipWithError("the plain list differs from the store's");
    }
}

// ---- Saving received messages ------------------------------------------------

void SaveReceivedStore(benchmark::State& state, Where where) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder f(where);
        auto store = std::make_unique<CStorage>();
        store->Open(f.folder, "me");
        state.ResumeTiming();
        for (int i = 0; i < kSaved; ++i) {
            std::string target = Target(i % 100);
            benchmark::DoNotOptimize(store->SaveMessage(target, 1, "TK:TxtMsg", target, Body(i), std::nullopt, 1, 0, 30,
                                                        0, 1700000000000 + i));
        }
        // Closed outside the time, as the plain connection is.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSaved);
}

// `journal` null keeps the store's own settings (and its kept snapshot).
void SaveReceivedPlain(benchmark::State& state, Where where, const char* journal, int count = kSaved) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder f(where);
        auto saver = std::make_unique<PlainSaver>(f.path, journal, journal == nullptr);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) saver->Save(Target(i % 100), Body(i), 1700000000000 + i);
        state.PauseTiming();
        saver.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- Paging back through one conversation ---------------------------------

void PageHistoryStore(benchmark::State& state, Where where) {
    Folder f(where);
    {
        CStorage filler;
        filler.Open(f.folder, "me");
        Fill(filler, kHistory, 2);
    }
    CStorage store;
    store.Open(f.folder, "me");
    int pages = 0;
    for (auto _ : state) pages += PageThroughStore(store, "user0");
    state.counters["pages"] = pages;
}

void PageHistoryPlain(benchmark::State& state, Where where) {
    Folder f(where);
    {
        CStorage filler;
        filler.Open(f.folder, "me");
        Fill(filler, kHistory, 2);
    }
    sqlite3* db = OpenRaw(f.path);
    int pages = 0;
    {
        PlainPager pager(db);
        for (auto _ : state) pages += pager.PageThrough("user0");
        PagesAsStore(state, f.folder, pager, "user0");
    }
    state.counters["pages"] = pages;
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

void ListConversationsStore(benchmark::State& state, Where where) {
    Folder f(where);
    MakeConversations(f.folder);
    CStorage store;
    store.Open(f.folder, "me");
    CTextBuffer out;
    for (auto _ : state) benchmark::DoNotOptimize(store.GetConversationList({1, 2, 3}, out));
}

void ListConversationsPlain(benchmark::State& state, Where where) {
    Folder f(where);
    MakeConversations(f.folder);
    sqlite3* db = OpenRaw(f.path);
    {
        PlainLister lister(db);
        for (auto _ : state) lister.List();
        ListAsStore(state, f.folder, lister);
    }
    sqlite3_close(db);
}

// ---- A store of 100,000 or 1,000,000 messages --------------------------------

constexpr int kSavedAtSize = 2000;
constexpr int kHistoryAtSize = 2000;  // messages of the conversation "history"

// A store of `count` received messages in 1,000 conversations with named
// senders (all but the newest 10,000 read), and the conversation "history"
// whose 2,000 messages are spread over the whole store. Filled once per run
// and place, in one plain transaction; removed at exit.
const Folder& Prefilled(Where where, int count) {
    static std::map<std::pair<Where, int>, std::unique_ptr<Folder>> made;
    auto& slot = made[{where, count}];
    if (slot) return *slot;
    slot = std::make_unique<Folder>(where);
    {
        CStorage store;
        store.Open(slot->folder, "me");
        for (int i = 0; i < kConversations; ++i) {
            store.SaveUserInfo(Target(i), {Target(i), "Name " + std::to_string(i), "http://p/" + std::to_string(i), 0});
        }
    }
    sqlite3* db = OpenRaw(slot->path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = Prepare(db,
                                   "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,"
                                   "message_direction,read_status,send_status,receive_time,send_time,extra_column1) "
                                   "VALUES(?,1,'TK:TxtMsg',?,?,1,?,30,?,?,?)");
    sqlite3_stmt* conversation = Prepare(db,
                                         "INSERT INTO TKT_CONVERSATION(target_id,category_id,last_time) VALUES(?,1,?) "
                                         "ON CONFLICT(target_id,category_id) DO NOTHING");
    const int historyEvery = count / kHistoryAtSize;
    for (int i = 0; i < count; ++i) {
        std::string target = i % historyEvery == 0 ? std::string("history") : Target(i % kConversations);
        std::string body = Body(i);
        int read = i < count - 10000 ? 1 : 0;
        sqlite3_bind_text(insert, 1, target.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, target.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, body.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, read);
        sqlite3_bind_int64(insert, 5, 1700000000000 + i);
        sqlite3_bind_int64(insert, 6, 1700000000000 + i);
        sqlite3_bind_int(insert, 7, read);
        Run(insert);
        sqlite3_bind_text(conversation, 1, target.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(conversation, 2, 1700000000000 + i);
        Run(conversation);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(conversation);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return *slot;
}

void SaveAtSizeStore(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
    CStorage store;
    store.Open(f.folder, "me");
    for (auto _ : state) {
        for (int i = 0; i < kSavedAtSize; ++i) {
            int n = NextBody();
            std::string target = Target(n % kConversations);
            benchmark::DoNotOptimize(store.SaveMessage(target, 1, "TK:TxtMsg", target, Body(n), std::nullopt, 1, 0, 30,
                                                       0, 1700000000000 + n));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSavedAtSize);
}

void SaveAtSizePlain(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
    PlainSaver saver(f.path, nullptr, true);
    for (auto _ : state) {
        for (int i = 0; i < kSavedAtSize; ++i) {
            int n = NextBody();
            saver.Save(Target(n % kConversations), Body(n), 1700000000000 + n);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSavedAtSize);
}

void PageAtSizeStore(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
    CStorage store;
    store.Open(f.folder, "me");
    int pages = 0;
    for (auto _ : state) pages += PageThroughStore(store, "history");
    state.counters["pages"] = pages;
}

void PageAtSizePlain(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
    sqlite3* db = OpenRaw(f.path);
    int pages = 0;
    {
        PlainPager pager(db);
        for (auto _ : state) pages += pager.PageThrough("history");
        PagesAsStore(state, f.folder, pager, "history");
    }
    state.counters["pages"] = pages;
    sqlite3_close(db);
}

// Opening (and closing) the store of N messages: what the opening reads
// (failing the messages still sending, uncounting the messages of removed
// conversations) goes through partial indexes of the rows it changes.
void OpenAtSizeStore(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CStorage store;
        benchmark::DoNotOptimize(store.Open(f.folder, "me"));
    }
}

void ListAtSizeStore(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
    CStorage store;
    store.Open(f.folder, "me");
    CTextBuffer out;
    for (auto _ : state) benchmark::DoNotOptimize(store.GetConversationList({1, 2, 3}, out));
}

void ListAtSizePlain(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
    sqlite3* db = OpenRaw(f.path);
    {
        PlainLister lister(db);
        for (auto _ : state) lister.List();
        ListAsStore(state, f.folder, lister);
    }
    sqlite3_close(db);
}

// ---- An open chat in a conversation of 1,000 to 100,000 messages ------------

// A store whose conversation "class" holds `count` read messages (a class
// group after years), filled once per run and place in one plain
// transaction; removed at exit.
const Folder& PrefilledChat(Where where, int count) {
    static std::map<std::pair<Where, int>, std::unique_ptr<Folder>> made;
    auto& slot = made[{where, count}];
    if (slot) return *slot;
    slot = std::make_unique<Folder>(where);
    sqlite3* db = OpenRaw(slot->path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = Prepare(db,
                                   "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,"
                                   "message_direction,read_status,send_status,receive_time,send_time,extra_column1) "
                                   "VALUES('class',1,'TK:TxtMsg','teacher',?,1,1,30,?,?,1)");
    for (int i = 0; i < count; ++i) {
        std::string body = Body(i);
        sqlite3_bind_text(insert, 1, body.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, 1700000000000 + i);
        sqlite3_bind_int64(insert, 3, 1700000000000 + i);
        Run(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "INSERT INTO TKT_CONVERSATION(target_id,category_id,last_time) VALUES('class',1,0)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return *slot;
}

// A message received into the open chat: stored, then the conversation
// marked read (both read marks), as an open chat shows it.
void OpenChatReceiveStore(benchmark::State& state, Where where) {
    const Folder& f = PrefilledChat(where, static_cast<int>(state.range(0)));
    CStorage store;
    store.Open(f.folder, "me");
    const std::string target = "class";
    const std::optional<std::string> objectName = std::string("TK:TxtMsg"), sender = std::string("teacher");
    for (auto _ : state) {
        int n = NextBody();
        benchmark::DoNotOptimize(
            store.SaveMessage(target, 1, objectName, sender, Body(n), std::nullopt, 1, 0, 30, 0, 1700000000000 + n));
        benchmark::DoNotOptimize(store.ClearUnread(target, 1));
    }
}

// Opening the chat: its newest page, which marks the conversation read.
void OpenChatStore(benchmark::State& state, Where where) {
    const Folder& f = PrefilledChat(where, static_cast<int>(state.range(0)));
    CStorage store;
    store.Open(f.folder, "me");
    CTextBuffer out;
    for (auto _ : state) benchmark::DoNotOptimize(store.GetPagedMessage("class", 1, -1, 20, out));
}

// ---- Resident size ----------------------------------------------------------

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// In a child process (a fresh heap): opens the store of N messages, saves
// 2,000 more, pages through the conversation "history" and 100 others,
// lists the conversations, and reports the resident size (bounded by
// SQLite's page cache, 2,000 pages, whatever the store's size).
void StoreResidentMemory(benchmark::State& state, Where where) {
    const Folder& f = Prefilled(where, static_cast<int>(state.range(0)));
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
                CStorage store;
                store.Open(f.folder, "me");
                for (int i = 0; i < kSavedAtSize; ++i) {
                    int n = NextBody() + 1000000 * (1 + i % 7);
                    std::string target = Target(n % kConversations);
                    store.SaveMessage(target, 1, std::string("TK:TxtMsg"), target, Body(n), std::nullopt, 1, 0, 30, 0,
                                      1700000000000 + n);
                }
                PageThroughStore(store, "history");
                for (int c = 0; c < 100; ++c) PageThroughStore(store, Target(c));
                CTextBuffer out;
                store.GetConversationList({1, 2, 3}, out);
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

const char* PlaceName(Where where) {
    return where == Where::Memory ? "memory/" : "disk/";
}

void Register() {
    for (Where where : {Where::Memory, Where::Disk}) {
        std::string at = PlaceName(where);
        // On disk the time waited for the file counts: real time there.
        auto timed = [where](benchmark::internal::Benchmark* b) {
            benchsupport::fixedIterations(b)->Unit(benchmark::kMillisecond);
            if (where == Where::Disk) b->UseRealTime();
            return b;
        };
        auto add = [&](const char* name, void (*fn)(benchmark::State&, Where)) {
            return timed(
                benchmark::RegisterBenchmark((at + name).c_str(), [fn, where](benchmark::State& s) { fn(s, where); }));
        };
        // The journal modes compared on disk save fewer messages: a rollback
        // journal with full sync waits for the disk several times a commit.
        auto addPlainSave = [&](const char* name, const char* journal) {
            int count = where == Where::Disk && journal ? kSavedJournalsOnDisk : kSaved;
            return timed(benchmark::RegisterBenchmark(
                (at + name).c_str(),
                [where, journal, count](benchmark::State& s) { SaveReceivedPlain(s, where, journal, count); }));
        };
        add("BM_SaveReceived_Store", SaveReceivedStore)->Iterations(1);
        addPlainSave("BM_SaveReceived_PlainSqlite", nullptr)->Iterations(1);
        addPlainSave("BM_SaveReceived_PlainSqlite_RollbackFullSync", kRollbackFull)->Iterations(1);
        addPlainSave("BM_SaveReceived_PlainSqlite_WalNormalSync", kWalNormal)->Iterations(1);
        add("BM_PageHistory_Store", PageHistoryStore);
        add("BM_PageHistory_PlainSqlite", PageHistoryPlain);
        add("BM_ListConversations_Store", ListConversationsStore);
        add("BM_ListConversations_PlainSqlite", ListConversationsPlain);
        for (int size : {1000, 10000, 100000}) {
            add("BM_OpenChatReceive_Store", OpenChatReceiveStore)->Arg(size)->Unit(benchmark::kMicrosecond);
            add("BM_OpenChat_Store", OpenChatStore)->Arg(size)->Unit(benchmark::kMicrosecond);
        }
        for (int size : {100000, 1000000}) {
            // Once (the store grows with every run), unless fixed otherwise.
            benchsupport::fixedIterations(add("BM_SaveAtSize_Store", SaveAtSizeStore)->Arg(size)->Iterations(1));
            benchsupport::fixedIterations(add("BM_SaveAtSize_PlainSqlite", SaveAtSizePlain)->Arg(size)->Iterations(1));
            add("BM_PageAtSize_Store", PageAtSizeStore)->Arg(size);
            add("BM_PageAtSize_PlainSqlite", PageAtSizePlain)->Arg(size);
            add("BM_ListAtSize_Store", ListAtSizeStore)->Arg(size);
            add("BM_ListAtSize_PlainSqlite", ListAtSizePlain)->Arg(size);
            add("BM_OpenAtSize_Store", OpenAtSizeStore)->Arg(size);
            add("BM_StoreResidentMemory", StoreResidentMemory)->Arg(size)->Iterations(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    std::vector<benchsupport::Ratio> ratios;
    for (std::string at : {"memory/", "disk/"}) {
        auto r = [&](const std::string& label, const std::string& a, const std::string& b, const char* target,
                     const char* counter = "") {
            ratios.push_back({at + label, at + a, at + b, target, counter});
        };
        r("store save / plain SQLite, same settings", "BM_SaveReceived_Store", "BM_SaveReceived_PlainSqlite", "<= 1.0");
        r("store paging / plain SQLite", "BM_PageHistory_Store", "BM_PageHistory_PlainSqlite", "<= 1.1");
        r("store listing / plain SQLite", "BM_ListConversations_Store", "BM_ListConversations_PlainSqlite", "<= 1.1");
        r("save, WAL + normal sync / rollback + full sync", "BM_SaveReceived_PlainSqlite_WalNormalSync",
          "BM_SaveReceived_PlainSqlite_RollbackFullSync", "measured");
        for (const char* size : {"100000", "1000000"}) {
            std::string n = std::string("/") + size;
            r(std::string("at ") + size + ": store save / plain", "BM_SaveAtSize_Store" + n,
              "BM_SaveAtSize_PlainSqlite" + n, "<= 1.0");
            r(std::string("at ") + size + ": store paging / plain", "BM_PageAtSize_Store" + n,
              "BM_PageAtSize_PlainSqlite" + n, "<= 1.1");
            r(std::string("at ") + size + ": store listing / plain", "BM_ListAtSize_Store" + n,
              "BM_ListAtSize_PlainSqlite" + n, "<= 1.1");
        }
        for (const char* what : {"Save", "Page", "List", "Open"}) {
            std::string name = std::string("BM_") + what + "AtSize_Store";
            r(std::string("store ") + what + ", 1,000,000 / 100,000 messages", name + "/1000000", name + "/100000",
              "flat");
        }
        for (const char* what : {"OpenChatReceive", "OpenChat"}) {
            std::string name = std::string("BM_") + what + "_Store";
            r(std::string(what) + ", 100,000 / 1,000 messages in the chat", name + "/100000", name + "/1000", "flat");
        }
        r("resident size, 1,000,000 / 100,000 messages", "BM_StoreResidentMemory/1000000",
          "BM_StoreResidentMemory/100000", "flat", "rss_kb");
    }
    return benchsupport::runBenchmarks(argc, argv, ratios);
}
