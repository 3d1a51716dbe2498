// Messages sent and acknowledged end to end through the messaging core, the
// transport and the store against the TMTP peer in its benchmark mode: each
// message is saved as sending, published by a CMessageCommand, acknowledged,
// and marked sent in the store before the next one goes. Beside it, the same
// durable work with plain SQLite on the same file system: the message
// committed (insert and conversation row, the store's schema, settings and
// file layer) before it is published through the channel, and its sent mark
// either committed on the transport's thread before the caller hears of the
// acknowledgement (BM_PlainSendAckSqlite), or, as the store does it, a
// 24-byte record stored into a mapped log on the transport's thread and
// the mark committed in the next message's transaction
// (BM_PlainSendAckSqliteLogged: the same durable work in the same thread
// structure, the fair baseline). The plain side sends the same protocol
// message the core encodes (the same body, topic and target), marks the
// message sent with the server's time of the acknowledgement as the core
// does, and its connection goes without SQLite's own mutex as the store's
// does. Both run with the store in memory (memory/)
// and on disk (disk/). Part of bench_transport, whose main prints these figures against
// the channel's publish-acknowledge rate (BM_PublishAckRoundTrip) and against
// each other.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/BenchSupport.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/MessageCommands.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"
#include "protocol-stack/tksdk/detail/StoreVfs.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "support/PlatformFixture.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace {

// Starts the messaging peer and the navigation peer that points at it, and
// writes the navigation settings a client finds in `settingsFolder`.
void servePeers(testsupport::TmtpPeer& tmtp, testsupport::NaviPeer& navi, const std::string& settingsFolder) {
    tmtp.start();
    navi.start();
    navi.setServers("127.0.0.1:" + std::to_string(tmtp.port()), "127.0.0.1:1");
    platform::fs_util::writeFileAtomically(settingsFolder + "/setting", navi.settingFile());
}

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

// The core signed in as "alice" to the TMTP peer (in benchmark mode), in a
// folder of its own under `base`, which is the application home (the core
// opens stores only there). The peers serve once connect() is called, so a
// benchmark can give the peer its answers first. Gone, it disconnects,
// waits for the transport's threads, closes the store (the process keeps
// it open otherwise, and the next run, in the other place, must open its
// own file), stops the peers and removes the folder.
class CoreRun {
public:
    CoreRun(const std::string& base, const char* name) : dir(benchsupport::benchFolderIn(base, name)) {
        platform::AppHome::setHome(dir);
        platform::fs_util::createDirectories(dir + "/local");
        platform::fs_util::createDirectories(dir + "/db");
        tmtp.setBenchmarkMode(true);
        tmtp.setUserId("alice");
    }
    ~CoreRun() {
        client->SetMessageListener(nullptr);
        client->Disconnect(4);
        while (tmtp_state::runningThreads() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client->Store().Close();
        client.reset();
        tmtp.stop();
        navi.stop();
        platform::fs_util::removeAll(dir);
    }
    CoreRun(const CoreRun&) = delete;
    CoreRun& operator=(const CoreRun&) = delete;

    // Serves the peers and signs in, `listener` set first; false when the
    // connection was refused.
    bool connect(MessageListener* listener = nullptr) {
        servePeers(tmtp, navi, dir + "/local");
        client->InitClient("key", "bench", "dev", dir + "/local", dir + "/db");
        if (listener) client->SetMessageListener(listener);
        Waiter waiter;
        client->Connect("tok-a", &waiter);
        return waiter.wait() == 0;
    }

    const std::string dir;
    testsupport::TmtpPeer tmtp;
    testsupport::NaviPeer navi;
    std::unique_ptr<TokaloClient> client = std::make_unique<TokaloClient>();
};

void CoreSendAckStore(benchmark::State& state, const std::string& base) {
    CoreRun run(base, "bench-core");
    TokaloClient& client = *run.client;
    if (!run.connect()) state.SkipWithError("connect failed");
    Waiter waiter;
    std::string content = "{\"content\":\"" + std::string(64, 'm') + "\"}";
    int64_t n = 0;
    for (auto _ : state) {
        std::string text = content + std::to_string(++n);
        int64_t id = client.Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt, text, std::nullopt, 0,
                                                1, 10, 0, 0);
        client.SendMessage("bob", 1, 3, "TK:TxtMsg", text, "", id, &waiter);
        if (waiter.wait() != 0) state.SkipWithError("publish failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// The server's time of an acknowledgement in ms (its text leads with the
// seconds), as the core reads it: the sent mark stores it on both sides.
int64_t ServerTimeMs(const char* text) {
    int64_t seconds = 0;
    for (int i = 0; text && i < 12 && text[i] >= '0' && text[i] <= '9'; ++i) seconds = seconds * 10 + (text[i] - '0');
    return seconds * 1000;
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
    void Error(int code, const char* text) override {
        if (code == 0) {
            sqlite3_bind_int64(mark_, 1, ServerTimeMs(text));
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

// The acknowledgement as the store takes it: a 24-byte record stored into a
// mapped log file on the transport's thread, then the caller woken; the
// record goes into the database with the next message's transaction.
class LoggingCallback : public ICallback {
public:
    explicit LoggingCallback(unsigned char* log) : log_(log) {}
    int Callme(const char*, uint32_t) override { return 0; }
    void Error(int code, const char* text) override {
        if (code == 0) {
            serverTime = ServerTimeMs(text);
            int64_t record[3] = {messageId, serverTime, 0};
            std::memcpy(log_ + 16 + (at_ % 2700) * 24, record, 24);
            ++at_;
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
    int64_t serverTime = 0;  // of the last acknowledgement

private:
    unsigned char* log_;
    std::size_t at_ = 0;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    int last_ = -1;
};

// `logged`: the acknowledgement is a store into a mapped log, and the sent
// mark goes into the database with the next message's transaction (the
// store's own thread structure); otherwise the mark is its own commit on the
// transport's thread. Either way the message goes out as the core sends it
// (the same protocol message around the text), so that the channel signs and
// sends the same bytes on both sides.
void PlainSendAckSqlite(benchmark::State& state, const std::string& base, bool logged) {
    std::string dir = benchsupport::benchFolderIn(base, "bench-plain");
    platform::fs_util::createDirectories(dir + "/db/me");
    {
        CStorage schema;
        schema.Open(dir + "/db", "me");
    }
    sqlite3* db = nullptr;
    // Without SQLite's connection mutex, as the store's connection: the
    // connection is used by one thread at a time (the transport's thread
    // marks a message only while the caller waits for it).
    sqlite3_open_v2((dir + "/db/me/storage").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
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
    // The row's values bound as a sender to any conversation binds them
    // (the store's statements), read_status fixed as the store fixes it.
    sqlite3_stmt* insert = prepare(
        "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_direction,read_status,"
        "send_status,receive_time,send_time,extra_column1,extra_column4) VALUES(?1,?2,?3,?4,?5,?6,0,?7,?8,?9,?10,?11)");
    sqlite3_stmt* conversation = prepare(
        "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,last_time) VALUES(?,?,?,?) ON "
        "CONFLICT(target_id,category_id) DO NOTHING");
    const std::string target = "bob", objectName = "TK:TxtMsg", sender = "alice";
    sqlite3_stmt* mark = prepare("UPDATE TKT_MESSAGE SET send_time=?,send_status = 30 WHERE id = ?");
    int logFd = ::open((dir + "/db/me/storage-plain-acks").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    posix_fallocate(logFd, 0, 64 * 1024);
    void* logMap = mmap(nullptr, 64 * 1024, PROT_READ | PROT_WRITE, MAP_SHARED, logFd, 0);
    std::string settings = benchsupport::benchFolderIn(base, "bench-plain-channel");
    testsupport::TmtpPeer tmtp;
    testsupport::NaviPeer navi;
    tmtp.setBenchmarkMode(true);
    servePeers(tmtp, navi, settings);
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
        MarkingCallback marked(db);
        LoggingCallback logged_(static_cast<unsigned char*>(logMap));
        std::string content = "{\"content\":\"" + std::string(64, 'm') + "\"}";
        int64_t n = 0;
        int64_t previous = 0;      // the message whose sent mark waits in the log
        int64_t previousTime = 0;  // and the server's time of its acknowledgement
        for (auto _ : state) {
            std::string text = content + std::to_string(++n);
            // The time of sending from the system clock, as the store stamps it.
            const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
            bool saved = run(begin);
            if (logged && previous != 0) {
                sqlite3_bind_int64(mark, 1, previousTime);
                sqlite3_bind_int64(mark, 2, previous);
                saved = saved && run(mark);
            }
            sqlite3_bind_text(insert, 1, target.data(), static_cast<int>(target.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, 1);
            sqlite3_bind_text(insert, 3, objectName.data(), static_cast<int>(objectName.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, sender.data(), static_cast<int>(sender.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 6, 0);
            sqlite3_bind_int(insert, 7, 10);
            sqlite3_bind_int64(insert, 8, now);
            sqlite3_bind_int64(insert, 9, now);
            sqlite3_bind_int(insert, 10, 1);
            sqlite3_bind_null(insert, 11);
            saved = saved && run(insert);
            int64_t id = sqlite3_last_insert_rowid(db);
            sqlite3_bind_text(conversation, 1, target.data(), static_cast<int>(target.size()), SQLITE_STATIC);
            sqlite3_bind_int(conversation, 2, 1);
            sqlite3_bind_int64(conversation, 4, now);
            saved = saved && run(conversation) && run(commit);
            if (!saved) state.SkipWithError("save failed");
            com::tokalo::sdk::UpStreamMessage body;
            body.set_operatebits(0);
            body.set_objectname("TK:TxtMsg");
            body.set_content(text);
            body.set_pushtext("");
            std::string bytes = body.SerializeAsString();
            int status = 0;
            if (logged) {
                logged_.messageId = id;
                SendPublish(ch, "ppMsgP", "bob", 1, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &logged_);
                status = logged_.wait();
                previous = id;
                previousTime = logged_.serverTime;
            } else {
                marked.messageId = id;
                SendPublish(ch, "ppMsgP", "bob", 1, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &marked);
                status = marked.wait();
            }
            if (status != 0) state.SkipWithError("publish failed");
        }
        state.SetItemsProcessed(state.iterations());
        DestroyChannel(4);
        while (tmtp_state::runningThreads() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tmtp.stop();
    navi.stop();
    for (sqlite3_stmt* s : {begin, commit, insert, conversation, mark}) sqlite3_finalize(s);
    munmap(logMap, 64 * 1024);
    ::close(logFd);
    sqlite3_close(db);
    platform::fs_util::removeAll(dir);
    platform::fs_util::removeAll(settings);
}

// ---- A day's backlog: 10,000 messages received in a burst ------------------

constexpr int kBacklog = 10000;
constexpr int kBacklogBatch = 100;

// Counts the messages the core stored and handed on.
class Counter : public MessageListener {
public:
    void OnReceived(CMessageInfo*, int) override {
        std::lock_guard<std::mutex> g(m_);
        if (++count_ >= target_) cv_.notify_one();
    }
    void waitFor(int count) {
        std::unique_lock<std::mutex> lk(m_);
        target_ = count;
        cv_.wait_for(lk, std::chrono::seconds(120), [&] { return count_ >= target_; });
    }
    int count() {
        std::lock_guard<std::mutex> g(m_);
        return count_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int count_ = 0;
    int target_ = 0;
};

// The backlog's message `i`: a text of one of 20 class groups.
std::string BacklogGroup(int64_t i) {
    return "class" + std::to_string(i % 20);
}
std::string BacklogText(int64_t i) {
    return "{\"content\":\"homework for tomorrow, number " + std::to_string(i) + "\"}";
}

// The burst through the channel into the store: every message pushed by the
// service as it would after a phone comes back online, stored by the core
// on the transport's thread (each its own transaction, and the sync time
// moved past it) and handed to the listener.
void ReceiveBacklogStore(benchmark::State& state, const std::string& base) {
    Counter counter;
    CoreRun run(base, "bench-backlog");
    testsupport::TmtpPeer& tmtp = run.tmtp;
    if (!run.connect(&counter)) state.SkipWithError("connect failed");
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> payloads;
        payloads.reserve(kBacklog);
        for (int i = 0; i < kBacklog; ++i, ++n) {
            com::tokalo::sdk::DownStreamMessage m;
            m.set_fromuserid("teacher" + std::to_string(n % 7));
            m.set_type(static_cast<com::tokalo::sdk::ChannelType>(3));
            m.set_groupid(BacklogGroup(n));
            m.set_objectname("TK:TxtMsg");
            m.set_content(BacklogText(n));
            m.set_sendtime(1700000000000 + n);
            m.set_flags(0x31);
            payloads.push_back(m.SerializeAsString());
        }
        int before = counter.count();
        state.ResumeTiming();
        for (const std::string& payload : payloads) tmtp.sendPublish("s_msg", "server", 0, 0, payload);
        counter.waitFor(before + kBacklog);
        if (counter.count() < before + kBacklog) state.SkipWithError("not every message arrived");
    }
    state.SetItemsProcessed(state.iterations() * kBacklog);
}

// A message listener that takes what it is handed and keeps nothing, as the
// application's (which turns each record into its own message object).
class TakingListener : public MessageListener {
public:
    void OnReceived(CMessageInfo* record, int) override {
        if (record) bytes_.fetch_add(static_cast<std::size_t>(record->content.Length()), std::memory_order_relaxed);
        taken_.fetch_add(1, std::memory_order_release);
    }
    std::size_t taken() const { return taken_.load(std::memory_order_acquire); }

private:
    std::atomic<std::size_t> bytes_{0};
    std::atomic<std::size_t> taken_{0};
};

// The processor time of the whole process, in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The same backlog fetched by one pull: the service announces it on
// "s_ntf", the core asks with "pullMsg", and the answer (every message since
// the sync time, in one frame) is stored by the core on the transport's
// thread; timed until the sync time stands past the last message (the
// paced hand-over to the listener follows on its own thread: with
// `listening`, a listener takes the first at once and the others wait for
// their turn; without, none is set). With `handedOver` (and a listener),
// timed until the listener has taken every message: the hand-over, each
// message read back from the store and handed to the listener 10 ms after
// the one before, is counted too; its processor time per message (the
// whole process's, over the hand-over) is the counter
// handover_cpu_us_per_msg, what a callgrind run of the benchmark counts in
// instructions. The memory counters are the resident
// size's peak over the pull and what stays once it is stored, less the
// resident size before the notice (the peer's answer is made by then), and
// the heap in use that stays, in MB.
void PullBacklogStore(benchmark::State& state, const std::string& base, int count = kBacklog, std::size_t textBytes = 0,
                      bool listening = false, bool handedOver = false) {
    CoreRun run(base, "bench-pull");
    TakingListener listener;
    std::size_t answerBytes = 0;
    testsupport::TmtpPeer& tmtp = run.tmtp;
    TokaloClient& client = *run.client;
    // The answer to every query from now on: messages `from` to
    // `from + count - 1` (send times 1700000000001 on), the sync time at the
    // last of them.
    auto answerWith = [&](int64_t from, int count) {
        com::tokalo::sdk::DownStreamMessages answer;
        for (int64_t n = from; n < from + count; ++n) {
            com::tokalo::sdk::DownStreamMessage* m = answer.add_list();
            m->set_fromuserid("teacher" + std::to_string(n % 7));
            m->set_type(static_cast<com::tokalo::sdk::ChannelType>(3));
            m->set_groupid(BacklogGroup(n));
            m->set_objectname("TK:TxtMsg");
            std::string text = BacklogText(n);
            if (text.size() < textBytes) text.insert(text.size() - 2, textBytes - text.size(), 'x');
            m->set_content(text);
            m->set_sendtime(1700000000001 + n);
            m->set_flags(0x31);
        }
        answer.set_synctime(1700000000000 + from + count);
        std::string payload = answer.SerializeAsString();
        answerBytes = payload.size();
        tmtp.setQueryPayload(payload);
        return answer.synctime();
    };
    // The pull at the connect finds nothing.
    const int64_t synced = answerWith(0, 0);
    if (!run.connect(listening ? &listener : nullptr)) state.SkipWithError("connect failed");
    // Waits for the pull to start (the store's sync time read once a
    // millisecond: each read takes the store's lock), then for it to
    // end (a flag, read without a lock).
    auto waitSync = [&](int64_t time) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto sleep = [](int us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); };
        while (!client.SyncInProgress() && client.StoredSyncTime() < time && std::chrono::steady_clock::now() < end)
            sleep(1000);
        while (client.SyncInProgress() && std::chrono::steady_clock::now() < end) sleep(100);
        return client.StoredSyncTime() >= time;
    };
    if (!waitSync(synced)) state.SkipWithError("the first pull did not end");
    int64_t n = 0;
    double peakMB = 0, heldMB = 0, heapMB = 0, handOverSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t takenBefore = listener.taken();
        int64_t newest = answerWith(n, count);
        n += count;
        com::tokalo::sdk::NotifyMsg notice;
        notice.set_type(1);
        notice.set_time(newest);
        std::string payload = notice.SerializeAsString();
        benchsupport::resetPeakResident();
        const double residentBefore = benchsupport::residentMB();
        const double heapBefore = static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
        state.ResumeTiming();
        tmtp.sendPublish("s_ntf", "server", 0, 0, payload);
        if (!waitSync(newest)) {
            state.SkipWithError("the pull did not store the backlog");
            break;
        }
        if (handedOver) {
            const double cpuBefore = ProcessCpuSeconds();
            const auto end =
                std::chrono::steady_clock::now() + std::chrono::seconds(30) + std::chrono::milliseconds(20) * count;
            while (listener.taken() < takenBefore + static_cast<std::size_t>(count) &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            handOverSeconds += ProcessCpuSeconds() - cpuBefore;
            if (listener.taken() < takenBefore + static_cast<std::size_t>(count)) {
                state.SkipWithError("the listener did not take every message");
                break;
            }
        }
        state.PauseTiming();
        // What stays while the messages wait for their paced delivery.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peakMB = std::max(peakMB, benchsupport::peakResidentMB() - residentBefore);
        heldMB = std::max(heldMB, benchsupport::residentMB() - residentBefore);
        heapMB = std::max(heapMB, static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0) - heapBefore);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_MB"] = peakMB;
    state.counters["held_MB"] = heldMB;
    state.counters["heap_held_MB"] = heapMB;
    state.counters["answer_MB"] = static_cast<double>(answerBytes) / (1024.0 * 1024.0);
    if (handedOver)
        state.counters["handover_cpu_us_per_msg"] =
            handOverSeconds * 1e6 / static_cast<double>(std::max<int64_t>(1, state.iterations() * count));
}

// The same rows with plain SQLite on the store's schema, settings and file
// layer: each message its own transaction (insert and conversation row), or
// `batch` messages to a transaction.
void ReceiveBacklogPlain(benchmark::State& state, const std::string& base, int batch) {
    std::string dir = benchsupport::benchFolderIn(base, "bench-backlog-plain");
    platform::fs_util::createDirectories(dir + "/db/me");
    {
        CStorage schema;
        schema.Open(dir + "/db", "me");
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir + "/db/me/storage").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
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
        "send_status,receive_time,send_time,extra_column1,extra_column4) VALUES(?,3,'TK:TxtMsg',?,?,1,0,30,?,?,0,"
        "NULL)");
    sqlite3_stmt* conversation = prepare(
        "INSERT INTO TKT_CONVERSATION(target_id,category_id,conversation_title,last_time) VALUES(?,3,NULL,?) ON "
        "CONFLICT(target_id,category_id) DO NOTHING");
    int64_t n = 0;
    for (auto _ : state) {
        bool ok = true;
        for (int i = 0; i < kBacklog; ++i, ++n) {
            std::string group = BacklogGroup(n), sender = "teacher" + std::to_string(n % 7), text = BacklogText(n);
            if (i % batch == 0) ok = run(begin) && ok;
            sqlite3_bind_text(insert, 1, group.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, sender.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 4, 1700000000000 + n);
            sqlite3_bind_int64(insert, 5, 1700000000000 + n);
            ok = run(insert) && ok;
            sqlite3_bind_text(conversation, 1, group.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(conversation, 2, 1700000000000 + n);
            ok = run(conversation) && ok;
            if (i % batch == batch - 1 || i == kBacklog - 1) ok = run(commit) && ok;
        }
        if (!ok) state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * kBacklog);
    for (sqlite3_stmt* s : {begin, commit, insert, conversation}) sqlite3_finalize(s);
    sqlite3_close(db);
    platform::fs_util::removeAll(dir);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& [at, base] : {std::pair<std::string, std::string>{"memory/", benchsupport::memoryBase()},
                                   std::pair<std::string, std::string>{"disk/", benchsupport::diskBase()}}) {
        benchsupport::fixedIterations(
            benchmark::RegisterBenchmark((at + "BM_CoreSendAckStore").c_str(),
                                         [base](benchmark::State& s) { CoreSendAckStore(s, base); }))
            ->UseRealTime();
        benchsupport::fixedIterations(
            benchmark::RegisterBenchmark((at + "BM_PlainSendAckSqlite").c_str(),
                                         [base](benchmark::State& s) { PlainSendAckSqlite(s, base, false); }))
            ->UseRealTime();
        benchsupport::fixedIterations(
            benchmark::RegisterBenchmark((at + "BM_PlainSendAckSqliteLogged").c_str(),
                                         [base](benchmark::State& s) { PlainSendAckSqlite(s, base, true); }))
            ->UseRealTime();
        benchmark::RegisterBenchmark((at + "BM_ReceiveBacklog_Store").c_str(),
                                     [base](benchmark::State& s) { ReceiveBacklogStore(s, base); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((at + "BM_PullBacklog_Store").c_str(),
                                     [base](benchmark::State& s) { PullBacklogStore(s, base); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        if (at == "memory/") {
            // A pull of 1,000 messages through to the listener, 10 ms apart
            // (about 10 s an iteration, nearly all of it the pacing).
            benchmark::RegisterBenchmark(
                (at + "BM_PullBacklogHandedOver/1000").c_str(),
                [base](benchmark::State& s) { PullBacklogStore(s, base, 1000, 0, true, true); })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            // Backlogs larger than any frame but a query's answer: 500 long
            // texts, 100,000 short ones.
            for (auto [count, bytes] : {std::pair<int, std::size_t>{500, 10000}, {100000, 80}})
                benchmark::RegisterBenchmark(
                    (at + "BM_PullLargeBacklog/" + std::to_string(count) + "x" + std::to_string(bytes)).c_str(),
                    [base, count, bytes](benchmark::State& s) { PullBacklogStore(s, base, count, bytes); })
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            // An answer near the frame's 64 MiB of short texts, a listener
            // taking them 10 ms apart (they wait for about 73 minutes): what
            // the pull costs at its peak and what stays while they wait; two
            // such answers, one after the other, must not hold twice.
            benchmark::RegisterBenchmark((at + "BM_PullLargeBacklogListened/440000x100").c_str(),
                                         [base](benchmark::State& s) { PullBacklogStore(s, base, 440000, 100, true); })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
        benchmark::RegisterBenchmark((at + "BM_ReceiveBacklog_PlainSqlite").c_str(),
                                     [base](benchmark::State& s) { ReceiveBacklogPlain(s, base, 1); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((at + "BM_ReceiveBacklog_PlainSqliteBatched").c_str(),
                                     [base](benchmark::State& s) { ReceiveBacklogPlain(s, base, kBacklogBatch); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
