/*
 * Test support for the messaging core. Recorder implements every listener kind and appends each
 * call to a vector under one mutex; its getters return copies, so the test thread can read while
 * transport threads write. ClientTest builds the local and store folders under home_, closes any
 * store user left open, initialises a client with appKey_ and device "dev1", and makes the
 * Recorder its message and exception listener. It then feeds publishes in directly and reads
 * TKT_MESSAGE straight from the user's database file. CoreTest adds the TMTP and navigation peers
 * and points the client at them through the setting file. Its TearDown disconnects, waits for the
 * transport threads, reaps, and only then destroys the client and stops the peers.
 */
#include "CoreFixture.h"

#include "StoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/Topics.h"
#include "support/messaging/SlowLink.h"

namespace coretest {

void Recorder::OnConnectAck(int code, const char* userId) {
    std::lock_guard<std::mutex> g(m_);
    // A null user id is recorded as "(null)", so the tests can compare plain strings, for example
    // {10000, "(null)"} for a refused connect.
    connectAcks_.emplace_back(code, userId ? userId : "(null)");
}
void Recorder::OnException(int code, const char* text) {
    std::lock_guard<std::mutex> g(m_);
    exceptions_.emplace_back(code, text ? text : "(null)");
}
void Recorder::OnReceived(CMessageInfo* r, int left) {
    std::lock_guard<std::mutex> g(m_);
    // Each field is copied out of the record into a Received, so nothing the test keeps points
    // into the CMessageInfo after the call.
    received_.push_back({r->targetId.Text(), r->senderId.Text(), r->objectName.Text(), r->content.Text(), r->categoryId,
                         r->messageId, r->received, r->sentTime, left});
}
void Recorder::OnPublishAck(int status) {
    std::lock_guard<std::mutex> g(m_);
    publishAcks_.push_back(status);
}
void Recorder::OnEnvironmentChanged(int, const char*) {
    std::lock_guard<std::mutex> g(m_);
    ++environment_;
}
std::vector<std::pair<int, std::string>> Recorder::connectAcks() {
    std::lock_guard<std::mutex> g(m_);
    return connectAcks_;
}
std::vector<std::pair<int, std::string>> Recorder::exceptions() {
    std::lock_guard<std::mutex> g(m_);
    return exceptions_;
}
std::vector<Received> Recorder::received() {
    std::lock_guard<std::mutex> g(m_);
    return received_;
}
// The caller owns the returned listener. It keeps a raw pointer back to this Recorder and locks
// the same mutex, so the Recorder must outlive it.
std::unique_ptr<PublishAckListener> Recorder::LateAckListener() {
    struct Late : PublishAckListener {
        Recorder* to;
        void OnPublishAck(int status) override {
            std::lock_guard<std::mutex> g(to->m_);
            to->lateAcks_.push_back(status);
        }
    };
    auto late = std::make_unique<Late>();
    late->to = this;
    return late;
}
std::vector<int> Recorder::lateAcks() {
    std::lock_guard<std::mutex> g(m_);
    return lateAcks_;
}
std::vector<int> Recorder::publishAcks() {
    std::lock_guard<std::mutex> g(m_);
    return publishAcks_;
}
int Recorder::environmentCalls() {
    std::lock_guard<std::mutex> g(m_);
    return environment_;
}

sdk::DownStreamMessage textMessage(const std::string& from, const std::string& text, int64_t sendTime, int64_t flags,
                                   int type, const std::string& groupId) {
    sdk::DownStreamMessage m;
    m.set_fromuserid(from);
    m.set_type(static_cast<sdk::ChannelType>(type));
    // The group id is set only when one is given, so a default private message carries no group
    // field. The tests pass type 4 with a room id for chat-room messages.
    if (!groupId.empty()) m.set_groupid(groupId);
    m.set_objectname("TK:TxtMsg");
    m.set_content("{\"content\":\"" + text + "\"}");
    m.set_sendtime(sendTime);
    m.set_flags(flags);
    return m;
}

void ClientTest::SetUp() {
    PlatformTest::SetUp();
    local_ = home_ + "/local";
    db_ = home_ + "/db";
    platform::fs_util::createDirectories(local_);
    platform::fs_util::createDirectories(db_);
    // The store is process-wide: leave no user of an earlier test open.
    CStorage::GetInstance().Open("", "no-user");
    client_ = std::make_unique<TokaloClient>();
    // appKey_ "key1" names the folder level in db_/key1/<user>/storage that rows() and RawDb open.
    ASSERT_TRUE(client_->InitClient(appKey_, "app", "dev1", local_, db_));
    client_->SetMessageListener(&rec_);
    client_->SetExceptionListener(&rec_);
}

void ClientTest::TearDown() {
    client_.reset();
    PlatformTest::TearDown();
}

void ClientTest::incoming(const std::string& topic, const google::protobuf::MessageLite& body) {
    // Partial serialisation lets the tests feed bodies that leave required fields unset, such as a
    // NotifyMsg with only type and time.
    std::string bytes = body.SerializePartialAsString();
    client_->OnIncomingPublish(topic.c_str(), "server", 0, 0, bytes.data(), static_cast<uint32_t>(bytes.size()),
                               nullptr);
}

std::vector<std::string> ClientTest::rows(const std::string& user, const std::string& columns,
                                          const std::string& where) {
    // Send results waiting in the store's log reach the file with the
    // store's next operation.
    if (user == client_->Store().OwnUserId()) client_->Store().Execute("SELECT 1");
    storetest::RawDb raw(db_ + "/" + appKey_ + "/" + user + "/storage");
    // columns and where are pasted into the SQL text as given, and the rows come back ordered by
    // id.
    return raw.Column("SELECT " + columns + " FROM TKT_MESSAGE WHERE " + where + " ORDER BY id");
}

void CoreTest::SetUp() {
    ClientTest::SetUp();
    ASSERT_TRUE(tmtp_.start());
    ASSERT_TRUE(navi_.start());
    // The navigation peer names the TMTP peer's port, and its setting file is written into local_
    // for the client to read.
    navi_.setServers("127.0.0.1:" + std::to_string(tmtp_.port()), "127.0.0.1:1");
    platform::fs_util::writeFileAtomically(local_ + "/setting", navi_.settingFile());
    tmtp_.serveMessages(true);
    tmtp_.setUserForToken("tok-a", "alice");
    tmtp_.setUserForToken("tok-b", "bob");
}

void CoreTest::TearDown() {
    client_->Disconnect(4);
    // The reaper runs only once no transport thread is left. The client is then destroyed while
    // the peers are still up, and the peers stop last.
    EXPECT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    client_->ReapOrphanCommands();
    client_.reset();
    tmtp_state::setFolderPath("");
    tmtp_.stop();
    navi_.stop();
    PlatformTest::TearDown();
}

void CoreTest::connect(const std::string& token) {
    std::size_t before = rec_.connectAcks().size();
    client_->Connect(token, &rec_);
    ASSERT_TRUE(eventually([&] { return rec_.connectAcks().size() > before; }));
}

// The clock moves in steps of `step`, with the last step shortened to land exactly on `seconds`,
// so 2.5 with step 1 advances 1, 1, then 0.5. Each step also sleeps 15 ms of real time so the
// client's threads can act at that clock time.
void CoreTest::tick(double seconds, double step) {
    for (double t = 0; t < seconds; t += step) {
        clock_->advance(std::min(step, seconds - t));
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

// The condition is checked before every advance, so a condition that already holds moves no time.
// After the clock-time budget runs out, it is waited for once more in real time with the clock
// standing still.
bool CoreTest::tickUntil(const std::function<bool()>& cond, double maxSeconds, double step) {
    for (double t = 0; t < maxSeconds; t += step) {
        if (cond()) return true;
        clock_->advance(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return eventually(cond, 2);
}

std::size_t CoreTest::trickleStep(std::size_t bytes, double seconds) {
    clock_->advance(seconds);
    const double now = clock_->now();
    // The clock moves first, so the trickled bytes are read at the new time. The wait then
    // confirms that the client's read is stamped with exactly that time.
    const std::size_t left = tmtp_.trickle(bytes);
    EXPECT_TRUE(eventually([&] { return testsupport::messagingClientReadAt(now); }))
        << "the client read the bytes trickled at " << now;
    // The channel's once-a-second checks run at this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return left;
}

int CoreTest::framesOnTopic(const std::string& topic) {
    int n = 0;
    // Frames of every type are counted, as long as their topic matches.
    for (auto& f : tmtp_.frames())
        if (f.topic == topic) ++n;
    return n;
}

}  // namespace coretest
