/*
 * Records the object API's delegate calls and runs the client fixture's life cycle. Each Recorder
 * callback takes the mutex `m` and appends to one list, so readers go through read() or count().
 * SetUp starts the three peers, points the navigation peer at the TMTP and storage ports, maps the
 * tokens, saves alice and bob in their own stores and then starts the client. TearDown stops the
 * client before it stops the peers. CStorage is a single process-wide store, so each helper that
 * opens a user's store reopens it afterwards as "no-user".
 */
#include "support/IMClientFixture.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "platform/AppHome.h"
#include "platform/Reachability.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/UpDown.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

namespace imtest {

namespace sdk = com::tokalo::sdk;

namespace {
std::string objectText(const TKObject& object) {
    // The pointer form of any_cast gives null when the object does not hold a std::string, and the
    // call is then recorded as "".
    auto* s = std::any_cast<std::string>(&object);
    return s ? *s : std::string();
}
}  // namespace

void Recorder::responseConnectSuccess(const std::string& userId) {
    std::lock_guard<std::mutex> g(m);
    connects.push_back("ok:" + userId);
}
void Recorder::responseConnectError(int64_t code) {
    std::lock_guard<std::mutex> g(m);
    connects.push_back("error:" + std::to_string(code));
}
void Recorder::responseConnectionStatus(int64_t status) {
    std::lock_guard<std::mutex> g(m);
    statuses.push_back(status);
}
void Recorder::reconnectStatus(int32_t code) {
    std::lock_guard<std::mutex> g(m);
    reconnects.push_back(code);
}
void Recorder::responseOnReceived(std::shared_ptr<TKMessage> message, int32_t left, const TKObject&) {
    std::lock_guard<std::mutex> g(m);
    received.emplace_back(std::move(message), left);
}
void Recorder::responseSendMessageStatus(int64_t status, int64_t messageId, const TKObject& object) {
    std::lock_guard<std::mutex> g(m);
    sends.push_back({status, messageId, objectText(object)});
}
void Recorder::responseProgress(int32_t, int64_t, const TKObject&) {
    std::lock_guard<std::mutex> g(m);
    ++uploadProgress;
}
void Recorder::responseError(int32_t code, int64_t messageId, const TKObject& object) {
    std::lock_guard<std::mutex> g(m);
    uploadErrors.push_back({code, messageId, objectText(object)});
}
void Recorder::responseProgress(int32_t, const TKObject&) {
    std::lock_guard<std::mutex> g(m);
    ++downloadProgress;
}
void Recorder::responseSuccess(const std::string& localPath) {
    std::lock_guard<std::mutex> g(m);
    downloads.push_back("ok:" + localPath);
}
void Recorder::responseError(int32_t code, const TKObject&) {
    std::lock_guard<std::mutex> g(m);
    downloads.push_back("error:" + std::to_string(code));
}

void IMClientTest::storeUser(const std::string& documents, const std::string& user, const std::string& name) {
    std::string folder = documents + "/key1";
    platform::fs_util::createDirectories(folder + "/" + user);
    CStorage& store = CStorage::GetInstance();
    // The store lives under documents/key1/<user>, so the user's folder must exist before Open.
    ASSERT_TRUE(store.Open(folder, user));
    CUserRecord record{user, name, "http://p/" + user + ".png", 0};
    ASSERT_TRUE(store.SaveUserInfo(user, record));
    // Leaves the store on "no-user" so the client's own connect opens the user's store afresh.
    store.Open("", "no-user");
}

void startClient(const std::string& documents, const std::string& settingFile) {
    platform::fs_util::createDirectories(documents);
    platform::fs_util::writeFileAtomically(documents + "/setting", settingFile);
    // The store is process-wide: leave no user of an earlier test open.
    CStorage::GetInstance().Open("", "no-user");
    // The reset comes before init, so nothing of an earlier client carries into this one.
    TKIMClientTesting::reset();
    TKIMClient::init("key1", std::string("\x01\xab", 2));
}

void stopClient() {
    TKIMClient::sharedTKIMClient().disconnect(false);
    // The steps run in order: TMTP threads end after the disconnect, transfers get up to 10
    // seconds, and then orphan commands are reaped before the core client is deleted. The checks
    // are non-fatal EXPECTs, so the rest of the clean-up still runs when one fails.
    EXPECT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    EXPECT_EQ(StopTransfers(10), 0);
    if (TokaloClient* client = TokaloClient::Instance()) {
        client->ReapOrphanCommands();
        delete client;
    }
    tmtp_state::setFolderPath("");
    CStorage::GetInstance().Open("", "no-user");
}

void IMClientTest::SetUp() {
    PlatformTest::SetUp();
    platform::NetworkReachability::reset();
    documents_ = platform::AppHome::documents();
    // Each peer must be running before its port is handed to setServers. ASSERT ends SetUp at the
    // first peer that fails to start.
    ASSERT_TRUE(tmtp_.start());
    ASSERT_TRUE(navi_.start());
    ASSERT_TRUE(storage_.start());
    navi_.setServers("127.0.0.1:" + std::to_string(tmtp_.port()), "127.0.0.1:" + std::to_string(storage_.port()));
    tmtp_.serveMessages(true);
    tmtp_.setUserForToken("tok-a", "alice");
    tmtp_.setUserForToken("tok-b", "bob");
    // The users are stored before startClient, so their names and portraits are already there when
    // the client connects.
    storeUser(documents_, "alice", "Alice");
    storeUser(documents_, "bob", "Bob");
    startClient(documents_, navi_.settingFile());
}

void IMClientTest::TearDown() {
    stopClient();
    tmtp_.stop();
    navi_.stop();
    storage_.stop();
    TKIMClientTesting::reset();
    platform::NetworkReachability::reset();
    PlatformTest::TearDown();
}

void IMClientTest::connect(const std::string& token) {
    // The count is taken before the call, and the wait is for any new entry, success or error.
    std::size_t before = rec_->read(&Recorder::connects).size();
    TKIMClient::connect(token, rec_);
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::connects).size() > before; }));
}

// Each step moves the manual clock and then sleeps 5 ms of real time so the client's threads can
// react. With the defaults that makes about a hundred steps of 0.05 s. After them comes a final
// real-time wait of 2 s with the clock left still.
bool IMClientTest::tickUntil(const std::function<bool()>& cond, double maxSeconds, double step) {
    for (double t = 0; t < maxSeconds; t += step) {
        if (cond()) return true;
        advance(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return eventually(cond, 2);
}

std::vector<std::string> IMClientTest::rows(const std::string& columns, const std::string& user) {
    std::vector<std::string> out;
    // Send results waiting in the store's log reach the file with the
    // store's next operation.
    CStorage& store = CStorage::GetInstance();
    if (store.OwnUserId() == user) store.Execute("SELECT 1");
    sqlite3* db = nullptr;
    std::string path = documents_ + "/key1/" + user + "/storage";
    // This is a read-only connection of its own, beside the client's store. A failed open can
    // still leave a handle, so it is closed here too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* s = nullptr;
    // Only the first result column is read, so a caller wanting several columns passes them joined
    // into one SQL expression. A SQL NULL comes back as the text "NULL".
    std::string sql = "SELECT " + columns + " FROM TKT_MESSAGE ORDER BY id";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            auto* t = sqlite3_column_text(s, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

int IMClientTest::framesOnTopic(const std::string& topic) {
    int n = 0;
    for (auto& f : tmtp_.frames())
        if (f.topic == topic) ++n;
    return n;
}

std::shared_ptr<const platform::Image> picture(int w, int h) {
    // Byte i is i*7 kept to its low eight bits; for example byte 37 gives 259, which is stored as
    // 3.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
    return platform::Image::fromRgb(w, h, std::move(rgb));
}

void IMClientTest::serveUploads() {
    sdk::GetQNupTokenOutput token;
    token.set_stamp(1);
    token.set_token("up-token");
    // The upload token and the download address are protobuf replies the TMTP peer returns on the
    // topics "qnTkn" and "qnUrl". The address names the same path the storage peer accepts uploads
    // at.
    tmtp_.setTopicAnswer("qnTkn", token.SerializeAsString());
    sdk::GetQNdownloadUrlOutput url;
    url.set_downloadurl(storageUrl("/img/1"));
    tmtp_.setTopicAnswer("qnUrl", url.SerializeAsString());
    storage_.setUploadPath("/img/1");
}

std::string IMClientTest::storageUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(storage_.port()) + path;
}

}  // namespace imtest
