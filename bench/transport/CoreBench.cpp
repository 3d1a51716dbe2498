// Messages sent and acknowledged end to end through the messaging core, the
// transport and the store against the TMTP peer in its benchmark mode: each
// message is saved as sending, published by a CMessageCommand, acknowledged,
// and marked sent in the store before the next one goes. Beside it, the same
// durable work with plain SQLite on the same file system: the message
// committed (insert and conversation row, the store's schema, settings and
// file layer) before it is published through the channel, and its sent mark
// committed on the transport's thread before the caller hears of the
// acknowledgement. Both run with the store in memory (memory/) and on disk
// (disk/). Part of bench_transport, whose main prints these figures against
// the channel's publish-acknowledge rate (BM_PublishAckRoundTrip) and against
// each other.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/BenchSupport.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"
#include "protocol-stack/tksdk/detail/StoreVfs.h"
#include "support/PlatformFixture.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace {

class Waiter : public ConnectAckListener, public PublishAckListener {
public:
    void OnConnectAck(int code, const char*) override { signal(code); }
    void OnPublishAck(int status) override { signal(status); }
    int wait() {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [&] { return done_; });
        done_ = false;
        return last_;
    }

private:
    void signal(int code) {
        std::lock_guard<std::mutex> g(m_);
        last_ = code;
        done_ = true;
        cv_.notify_one();
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    int last_ = -1;
};

void CoreSendAckStore(benchmark::State& state, const std::string& base) {
    std::string dir = benchsupport::benchFolderIn(base, "bench-core");
    // The core opens stores only under the application home.
    platform::AppHome::setHome(dir);
    platform::fs_util::createDirectories(dir + "/local");
    platform::fs_util::createDirectories(dir + "/db");
    testsupport::TmtpPeer tmtp;
    testsupport::NaviPeer navi;
    tmtp.setBenchmarkMode(true);
    tmtp.setUserId("alice");
    tmtp.start();
    navi.start();
    navi.setServers("127.0.0.1:" + std::to_string(tmtp.port()), "127.0.0.1:1");
    platform::fs_util::writeFileAtomically(dir + "/local/setting", navi.settingFile());
    {
        TokaloClient client;
        client.InitClient("key", "bench", "dev", dir + "/local", dir + "/db");
        Waiter waiter;
        client.Connect("tok-a", &waiter);
        if (waiter.wait() != 0) state.SkipWithError("connect failed");
        std::string content = "{\"content\":\"" + std::string(64, 'm') + "\"}";
        int64_t n = 0;
        for (auto _ : state) {
            std::string text = content + std::to_string(++n);
            int64_t id = client.Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt, text,
                                                    std::nullopt, 0, 1, 10, 0, 0);
            client.SendMessage("bob", 1, 3, "TK:TxtMsg", text, "", id, &waiter);
            if (waiter.wait() != 0) state.SkipWithError("publish failed");
        }
        state.SetItemsProcessed(state.iterations());
        client.Disconnect(4);
        while (tmtp_state::runningThreads() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tmtp.stop();
    navi.stop();
    platform::fs_util::removeAll(dir);
}
// The acknowledgement of a plain publish: marks the message sent (its own
// commit) on the transport's thread, then wakes the caller.
class MarkingCallback : public ICallback {
public:
    explicit MarkingCallback(sqlite3* db) {
        sqlite3_prepare_v3(db, "UPDATE TKT_MESSAGE SET send_time=?,send_status = 30 WHERE id = ?", -1,
                           SQLITE_PREPARE_PERSISTENT, &mark_, nullptr);
    }
    ~MarkingCallback() override { sqlite3_finalize(mark_); }
    int Callme(const char*, uint32_t) override { return 0; }
    void Error(int code, const char*) override {
        if (code == 0) {
            sqlite3_bind_int64(mark_, 1, 1700000000000 + messageId);
            sqlite3_bind_int64(mark_, 2, messageId);
            if (sqlite3_step(mark_) != SQLITE_DONE) code = -1;
            sqlite3_reset(mark_);
        }
        std::lock_guard<std::mutex> g(m_);
        last_ = code;
        done_ = true;
        cv_.notify_one();
    }
    int wait() {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [&] { return done_; });
        done_ = false;
        return last_;
    }
    int64_t messageId = 0;

private:
    sqlite3_stmt* mark_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    int last_ = -1;
};

void PlainSendAckSqlite(benchmark::State& state, const std::string& base) {
    std::string dir = benchsupport::benchFolderIn(base, "bench-plain");
    platform::fs_util::createDirectories(dir + "/db/me");
    {
        CStorage schema;
        schema.Open(dir + "/db", "me");
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir + "/db/me/storage").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                    tksdk::detail::StoreVfsName());
    sqlite3_exec(db, tksdk::detail::kConnectionSettings, nullptr, nullptr, nullptr);
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    };
    auto run = [](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    };
    sqlite3_stmt* begin = prepare("BEGIN IMMEDIATE");
    sqlite3_stmt* commit = prepare("COMMIT");
    sqlite3_stmt* insert = prepare(
        "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_direction,read_status,"
        "send_status,receive_time,send_time,extra_column1,extra_column4) VALUES('bob',1,'TK:TxtMsg','alice',?,0,0,10,"
        "?,?,1,NULL)");
    sqlite3_stmt* conversation = prepare(
        "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,last_time) VALUES('bob',1,NULL,?) ON "
        "CONFLICT(target_id,category_id) DO NOTHING");
    std::string settings = benchsupport::benchFolderIn(base, "bench-plain-channel");
    testsupport::TmtpPeer tmtp;
    testsupport::NaviPeer navi;
    tmtp.setBenchmarkMode(true);
    tmtp.start();
    navi.start();
    navi.setServers("127.0.0.1:" + std::to_string(tmtp.port()), "127.0.0.1:1");
    platform::fs_util::writeFileAtomically(settings + "/setting", navi.settingFile());
    {
        Waiter connected;
        class ConnectCallback : public ICallback {
        public:
            explicit ConnectCallback(Waiter& w) : w_(w) {}
            int Callme(const char*, uint32_t) override { return 0; }
            void Error(int code, const char*) override { w_.OnConnectAck(code, nullptr); }

        private:
            Waiter& w_;
        } connectCb(connected);
        auto ch = CreateAChannel("bench", settings, "dev", "key", "tok", &connectCb);
        if (connected.wait() != 0) state.SkipWithError("connect failed");
        MarkingCallback acked(db);
        std::string content = "{\"content\":\"" + std::string(64, 'm') + "\"}";
        int64_t n = 0;
        for (auto _ : state) {
            std::string text = content + std::to_string(++n);
            int64_t now = 1700000000000 + n;
            bool saved = run(begin);
            sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, now);
            sqlite3_bind_int64(insert, 3, now);
            saved = saved && run(insert);
            acked.messageId = sqlite3_last_insert_rowid(db);
            sqlite3_bind_int64(conversation, 1, now);
            saved = saved && run(conversation) && run(commit);
            if (!saved) state.SkipWithError("save failed");
            SendPublish(ch, "p_msg", "bob", 1, 0, text.data(), static_cast<uint32_t>(text.size()), &acked);
            if (acked.wait() != 0) state.SkipWithError("publish failed");
        }
        state.SetItemsProcessed(state.iterations());
        DestroyChannel(4);
        while (tmtp_state::runningThreads() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tmtp.stop();
    navi.stop();
    for (sqlite3_stmt* s : {begin, commit, insert, conversation}) sqlite3_finalize(s);
    sqlite3_close(db);
    platform::fs_util::removeAll(dir);
    platform::fs_util::removeAll(settings);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& [at, base] : {std::pair<std::string, std::string>{"memory/", benchsupport::memoryBase()},
                                   std::pair<std::string, std::string>{"disk/", benchsupport::diskBase()}}) {
        benchmark::RegisterBenchmark((at + "BM_CoreSendAckStore").c_str(), [base](benchmark::State& s) {
            CoreSendAckStore(s, base);
        })->UseRealTime();
        benchmark::RegisterBenchmark((at + "BM_PlainSendAckSqlite").c_str(), [base](benchmark::State& s) {
            PlainSendAckSqlite(s, base);
        })->UseRealTime();
    }
    return true;
}();

}  // namespace
