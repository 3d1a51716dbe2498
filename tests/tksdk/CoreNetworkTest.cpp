// The core client through the real transport against the TMTP peer playing
// the messaging service on 127.0.0.1, on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "StoreFixture.h"
#include "platform/AppHome.h"
#include "protocol-stack/Sockets/CTkSocket.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/CCommand.h"

using namespace coretest;

namespace {
int64_t storedSync(TokaloClient& c) {
    int64_t s = 0;
    c.Store().GetSyncTime(&s);
    return s;
}

// A query on "qnTkn" whose completions are counted, from any thread.
class CountedCommand : public CCommand {
public:
    struct Record {
        std::mutex m;
        std::vector<int> statuses;
        std::vector<int> seen() {
            std::lock_guard<std::mutex> g(m);
            return statuses;
        }
    };
    explicit CountedCommand(Record& record) : record_(record) {}
    void Encode() override {
        sdk::GetQNupTokenInput body;
        body.set_type(sdk::FILE_IMAGE);
        Query("qnTkn", "", 0, 1, body);
    }
    bool Decode() override { return true; }
    void Complete() override {
        {
            std::lock_guard<std::mutex> g(record_.m);
            record_.statuses.push_back(Status());
        }
        delete this;
    }

private:
    Record& record_;
};

// Bob connected and his first pull done, three messages wait for him on the
// service (two from alice, one from carol) and a notice of the last is sent.
class MissedMessagesTest : public CoreTest {
protected:
    void noticeOfThreeMissedMessages(int64_t* last = nullptr) {
        connect("tok-b");
        ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
        tmtp_.addMessage("bob", textMessage("alice", "one"));
        tmtp_.addMessage("bob", textMessage("alice", "two"));
        int64_t newest = tmtp_.addMessage("bob", textMessage("carol", "three"));
        ASSERT_TRUE(tmtp_.sendNotice("bob", 1, newest));
        if (last) *last = newest;
    }
};
}  // namespace

// A command that took the channel but is not sent yet belongs to its creator:
// the reaper leaves it, and the send that finds the channel gone completes it
// once.
TEST_F(CoreTest, TheReaperLeavesACommandThatIsNotSentYet) {
    connect("tok-a");
    CountedCommand::Record record;
    auto* command = new CountedCommand(record);
    command->SetClient(client_.get());
    client_->Disconnect(4);
    ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    client_->ReapOrphanCommands();
    EXPECT_TRUE(record.seen().empty());
    command->Encode();
    EXPECT_EQ(record.seen(), std::vector<int>{100});
    client_->ReapOrphanCommands();
    EXPECT_EQ(record.seen(), std::vector<int>{100});
    EXPECT_EQ(framesOnTopic("qnTkn"), 0);
}

// A request still waiting when its channel was destroyed is never answered:
// the reaper completes it with 100, once.
TEST_F(CoreTest, ARequestLeftWaitingOnADestroyedChannelIsCompletedOnceWith100) {
    connect("tok-a");
    tmtp_.answerQuery = false;
    CountedCommand::Record record;
    auto* command = new CountedCommand(record);
    command->SetClient(client_.get());
    command->Encode();
    ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("qnTkn") == 1; }));
    client_->Disconnect(4);
    ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    client_->ReapOrphanCommands();
    EXPECT_EQ(record.seen(), std::vector<int>{100});
    client_->ReapOrphanCommands();
    EXPECT_EQ(record.seen(), std::vector<int>{100});
}

// A command freed while its send call ran, and another made at the same
// address and handed over: the first send call's return is not the second
// command's (its ticket tells them apart), so the reaper leaves the second
// until its own send call has returned.
TEST_F(CoreTest, ASendReturnOfAnEarlierCommandAtTheSameAddressDoesNotLetTheReaperTakeTheNewOne) {
    connect("tok-a");
    CountedCommand::Record record;
    auto* command = new CountedCommand(record);
    command->SetClient(client_.get());
    // Another tracked command beside it, on the same list.
    CountedCommand::Record otherRecord;
    auto* other = new CountedCommand(otherRecord);
    other->SetClient(client_.get());
    client_->Disconnect(4);
    ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    uint64_t otherTicket = client_->TrackCommand(other);
    uint64_t earlier = client_->TrackCommand(command);
    ASSERT_TRUE(client_->UntrackCommand(command));
    EXPECT_FALSE(client_->UntrackCommand(command));
    uint64_t later = client_->TrackCommand(command);
    ASSERT_NE(earlier, later);
    client_->SendReturned(command, earlier);
    client_->ReapOrphanCommands();
    EXPECT_TRUE(record.seen().empty());
    EXPECT_TRUE(otherRecord.seen().empty());
    client_->SendReturned(command, later);
    client_->SendReturned(other, otherTicket);
    client_->ReapOrphanCommands();
    EXPECT_EQ(record.seen(), std::vector<int>{100});
    EXPECT_EQ(otherRecord.seen(), std::vector<int>{100});
    EXPECT_FALSE(client_->UntrackCommand(command));
}

TEST_F(CoreTest, ConnectOpensTheUsersStoreAndTheWatchdogPullsWithinASecond) {
    connect("tok-b");
    EXPECT_EQ(rec_.connectAcks(), (std::vector<std::pair<int, std::string>>{{0, "bob"}}));
    EXPECT_TRUE(client_->IsConnected());
    EXPECT_EQ(client_->Store().OwnUserId(), "bob");
    EXPECT_EQ(framesOnTopic("pullMsg"), 0);
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1; }, 1.5));
    ASSERT_TRUE(eventually([&] { return !client_->SyncInProgress(); }));
}

// The transport hands a connect within 2 s of the last one the same channel:
// every caller still hears the connection's result once.
TEST_F(CoreTest, ConnectsThatShareAYoungChannelEachHearTheResult) {
    Recorder early, late;
    client_->Connect("tok-b", &early);
    client_->Connect("tok-b", &late);
    ASSERT_TRUE(eventually([&] { return early.connectAcks().size() == 1 && late.connectAcks().size() == 1; }));
    EXPECT_EQ(early.connectAcks(), (std::vector<std::pair<int, std::string>>{{0, "bob"}}));
    EXPECT_EQ(late.connectAcks(), early.connectAcks());

    // Connected and still within 2 s: no new CONNACK comes, the caller is
    // answered at once.
    Recorder again;
    client_->Connect("tok-b", &again);
    EXPECT_EQ(again.connectAcks(), (std::vector<std::pair<int, std::string>>{{0, "bob"}}));
    EXPECT_EQ(early.connectAcks().size(), 1u);
}

// One listener handed to two connects that share a channel waits once and
// hears one answer.
TEST_F(CoreTest, AListenerHandedToTwoConnectsHearsOneAnswer) {
    Recorder twice;
    client_->Connect("tok-b", &twice);
    client_->Connect("tok-b", &twice);
    ASSERT_TRUE(eventually([&] { return !twice.connectAcks().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(twice.connectAcks(), (std::vector<std::pair<int, std::string>>{{0, "bob"}}));
}

// A connect still waiting when the client disconnects went out on the channel
// just ended: it hears 100 at once, once, and never the result of a later
// connect.
TEST_F(CoreTest, AConnectWaitingWhenTheClientDisconnectsIsAnsweredOnceWith100) {
    tmtp_.answerConnect = false;
    client_->Connect("tok-a", &rec_);
    ASSERT_TRUE(tmtp_.waitFor([&] { return !tmtp_.framesOfType(1).empty(); }));
    client_->Disconnect(4);
    EXPECT_EQ(rec_.connectAcks(), (std::vector<std::pair<int, std::string>>{{100, "(null)"}}));
    tmtp_.answerConnect = true;
    Recorder later;
    client_->Connect("tok-b", &later);
    ASSERT_TRUE(eventually([&] { return !later.connectAcks().empty(); }));
    EXPECT_EQ(later.connectAcks(), (std::vector<std::pair<int, std::string>>{{0, "bob"}}));
    EXPECT_EQ(rec_.connectAcks().size(), 1u);
}

TEST_F(CoreTest, ARefusedConnectReachesTheListenerAndLeavesTheClientOffline) {
    tmtp_.connackStatus = 4;
    connect("tok-b");
    EXPECT_EQ(rec_.connectAcks(), (std::vector<std::pair<int, std::string>>{{2004, "username or password error"}}));
    EXPECT_FALSE(client_->IsConnected());
}

// The user id of the connect acknowledgement names the user's folders: an
// id that would leave the database folder opens no store anywhere.
TEST_F(CoreTest, AUserIdThatIsNotAFolderNameOpensNoStore) {
    for (const std::string& id :
         std::vector<std::string>{"../escaped", "a/b", "..", std::string("x\0y", 3), "tab\there"}) {
        SCOPED_TRACE(id);
        tmtp_.setUserForToken("tok-x", id);
        Recorder r;
        client_->Connect("tok-x", &r);
        ASSERT_TRUE(eventually([&] { return r.connectAcks().size() == 1; }));
        EXPECT_EQ(r.connectAcks()[0].first, tk_code::kStoreNotOpened);
        EXPECT_NE(client_->Store().OwnUserId(), id);
        client_->Disconnect(4);
        ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    }
    // "<home>/db/key1/../escaped" and "<home>/local/../escaped".
    EXPECT_FALSE(platform::fs_util::exists(db_ + "/escaped"));
    EXPECT_FALSE(platform::fs_util::exists(home_ + "/escaped"));
}

TEST_F(CoreTest, ATextIsPublishedAcknowledgedAndStoredAsSent) {
    connect("tok-a");
    client_->RegisterMessageType("TK:TxtMsg", 3);
    int64_t id = client_->Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt,
                                              std::string("{\"content\":\"hello\"}"), std::nullopt, 0, 1, 10, 0, 0);
    tmtp_.serverTime = 1700000100;
    client_->SendMessage("bob", 1, 3, "TK:TxtMsg", "{\"content\":\"hello\"}", "hello", id, &rec_);
    ASSERT_TRUE(eventually([&] { return rec_.publishAcks().size() == 1; }));
    EXPECT_EQ(rec_.publishAcks(), std::vector<int>{0});
    EXPECT_EQ(rows("alice", "send_status||'|'||send_time"), std::vector<std::string>{"30|1700000100000"});

    std::vector<testsupport::TmtpPeer::Frame> pubs;
    for (auto& f : tmtp_.framesOfType(3))
        if (f.topic == "ppMsgP") pubs.push_back(f);
    ASSERT_EQ(pubs.size(), 1u);
    EXPECT_EQ(pubs[0].target, "bob");
    EXPECT_EQ(pubs[0].qos, 1);
    sdk::UpStreamMessage up;
    ASSERT_TRUE(up.ParseFromString(pubs[0].payload));
    EXPECT_EQ(up.operatebits(), 3);
    EXPECT_EQ(up.objectname(), "TK:TxtMsg");
    EXPECT_EQ(up.content(), "{\"content\":\"hello\"}");
    EXPECT_EQ(up.pushtext(), "hello");
    EXPECT_FALSE(up.has_auxtext());
    // The peer filed it for bob.
    ASSERT_EQ(tmtp_.mailbox("bob").size(), 1u);
    EXPECT_EQ(tmtp_.mailbox("bob")[0].fromuserid(), "alice");
}

TEST_F(CoreTest, AcknowledgementStatusesDecideTheStoredOutcome) {
    connect("tok-a");
    struct Case {
        int status;
        const char* stored;
    } table[] = {{21405, "30"}, {22405, "30"}, {23405, "30"}, {21406, "20"}, {2, "20"}};
    for (const Case& c : table) {
        tmtp_.ackStatus = c.status;
        int64_t id = client_->Store().SaveMessage("g1", 3, std::string("TK:TxtMsg"), std::nullopt,
                                                  std::to_string(c.status), std::nullopt, 0, 1, 10, 0, 0);
        std::size_t before = rec_.publishAcks().size();
        client_->SendMessage("g1", 3, 3, "TK:TxtMsg", std::to_string(c.status), "", id, &rec_);
        ASSERT_TRUE(eventually([&] { return rec_.publishAcks().size() == before + 1; }));
        EXPECT_EQ(rec_.publishAcks().back(), c.status);
        EXPECT_EQ(rows("alice", "send_status", "id=" + std::to_string(id)), std::vector<std::string>{c.stored})
            << c.status;
    }
}

TEST_F(CoreTest, AnUnacknowledgedMessageFailsAfterElevenSeconds) {
    connect("tok-a");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1; }, 1.5));
    tmtp_.ackPublish = false;
    int64_t id = client_->Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("{}"),
                                              std::nullopt, 0, 1, 10, 0, 0);
    client_->SendMessage("bob", 1, 3, "TK:TxtMsg", "{}", "", id, &rec_);
    ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("ppMsgP") == 1; }));
    tick(10);
    EXPECT_TRUE(rec_.publishAcks().empty());
    EXPECT_EQ(rows("alice", "send_status"), std::vector<std::string>{"10"});
    tick(2);
    ASSERT_TRUE(eventually([&] { return rec_.publishAcks().size() == 1; }));
    EXPECT_EQ(rec_.publishAcks(), std::vector<int>{900});
    EXPECT_EQ(rows("alice", "send_status"), std::vector<std::string>{"20"});
}

// A server acknowledges no qos-0 publish ("S" messages): the message counts as
// sent once written, is answered once, and leaves nothing waiting behind.
TEST_F(CoreTest, AQosZeroMessageIsSentOnceWrittenAndNeverTimesOut) {
    connect("tok-a");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1; }, 1.5));
    int64_t id = client_->Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("{}"),
                                              std::nullopt, 0, 1, 10, 0, 0);
    client_->SendMessage("bob", 1, 1, "TK:TxtMsg", "{}", "", id, &rec_);
    ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("ppMsgS") == 1; }));
    EXPECT_EQ(tmtp_.framesOfType(3).back().qos, 0);
    ASSERT_TRUE(eventually([&] { return rec_.publishAcks().size() == 1; }));
    EXPECT_EQ(rec_.publishAcks(), std::vector<int>{0});
    EXPECT_EQ(rows("alice", "send_status"), std::vector<std::string>{"30"});
    tick(12);
    EXPECT_EQ(rec_.publishAcks(), std::vector<int>{0});
    EXPECT_EQ(rows("alice", "send_status"), std::vector<std::string>{"30"});
    TmtpChannelPtr channel = client_->Channel();
    ASSERT_TRUE(channel);
    platform::RecursiveMutexLock g(channel->lock);
    ASSERT_TRUE(channel->socket);
    EXPECT_EQ(channel->socket->WaittingCount(), 0u);
}

TEST_F(MissedMessagesTest, ANoticeStartsAPullThatStoresAndDeliversTheMissedMessages) {
    int64_t last = 0;
    ASSERT_NO_FATAL_FAILURE(noticeOfThreeMissedMessages(&last));
    // Delivery is paced 10 ms apart on the clock.
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == 3; }, 1, 0.005));
    EXPECT_EQ(framesOnTopic("pullMsg"), 2);
    auto got = rec_.received();
    EXPECT_EQ(got[0].left, 2);
    EXPECT_EQ(got[1].left, 1);
    EXPECT_EQ(got[2].left, 0);
    EXPECT_EQ(got[2].targetId, "carol");
    EXPECT_EQ(rows("bob", "target_id||'|'||sender_id"),
              (std::vector<std::string>{"alice|alice", "alice|alice", "carol|carol"}));
    EXPECT_EQ(storedSync(*client_), last);
    EXPECT_FALSE(client_->SyncInProgress());
    // The same notice again: the sync time has reached it, no pull.
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
    tick(0.5, 0.1);
    EXPECT_EQ(framesOnTopic("pullMsg"), 2);
}

TEST_F(CoreTest, TheWatchdogForcesAPullAfter180Seconds) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1; }, 1.5));
    tick(178);
    EXPECT_EQ(framesOnTopic("pullMsg"), 1);
    tick(3);
    ASSERT_TRUE(eventually([&] { return framesOnTopic("pullMsg") == 2; }));
}

TEST_F(CoreTest, AnAnswerThatDoesNotParseEndsThePullWithoutMovingTheSyncTime) {
    tmtp_.setTopicAnswer("pullMsg", std::string("\x12\xff\xff", 3));
    connect("tok-b");
    client_->Store().SetSyncTime(4000);
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1; }, 1.5));
    ASSERT_TRUE(eventually([&] { return !client_->SyncInProgress(); }));
    EXPECT_EQ(storedSync(*client_), 4000);
    // Not stuck: the next notice pulls again.
    tmtp_.setTopicAnswer("pullMsg", sdk::DownStreamMessages().SerializePartialAsString() + std::string("\x10\x01", 2));
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, 5000));
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 2; }, 1));
}

TEST_F(CoreTest, APullKeepsTheUsableMessagesOfAnAnswerWithAnUnknownCategory) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    sdk::DownStreamMessages answer;
    *answer.add_list() = textMessage("alice", "good", 7000);
    std::string bad = textMessage("dave", "bad", 7100).SerializeAsString();
    bad[bad.find(std::string("\x10\x01", 2)) + 1] = 9;
    answer.set_synctime(7100);
    std::string bytes = answer.SerializeAsString();
    // The second element: tag 0x0a, length, the bytes with the unknown category.
    bytes += std::string("\x0a", 1) + static_cast<char>(bad.size()) + bad;
    tmtp_.setTopicAnswer("pullMsg", bytes);
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, 7100));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == 1 && !client_->SyncInProgress(); }, 1));
    EXPECT_EQ(rows("bob", "target_id"), std::vector<std::string>{"alice"});
    EXPECT_EQ(storedSync(*client_), 7100);
}

TEST_F(CoreTest, APullMovesTheSyncTimeOnlyPastMessagesThatWereStored) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    int64_t before = storedSync(*client_);
    // The disk is full for one message of three.
    {
        storetest::RawDb raw(db_ + "/" + appKey_ + "/bob/storage");
        ASSERT_TRUE(
            raw.Exec("CREATE TRIGGER full_disk BEFORE INSERT ON TKT_MESSAGE WHEN NEW.content LIKE '%two%' "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    tmtp_.addMessage("bob", textMessage("alice", "one"));
    int64_t second = tmtp_.addMessage("bob", textMessage("alice", "two"));
    int64_t last = tmtp_.addMessage("bob", textMessage("carol", "three"));
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == 2 && !client_->SyncInProgress(); }, 1, 0.005));
    EXPECT_EQ(rows("bob", "content"), (std::vector<std::string>{"{\"content\":\"one\"}", "{\"content\":\"three\"}"}));
    EXPECT_GE(storedSync(*client_), before);
    EXPECT_LT(storedSync(*client_), second);

    // Room again: the next pull fetches the message that was not stored,
    // and nothing twice.
    {
        storetest::RawDb raw(db_ + "/" + appKey_ + "/bob/storage");
        ASSERT_TRUE(raw.Exec("DROP TRIGGER full_disk"));
    }
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == 3 && !client_->SyncInProgress(); }, 1, 0.005));
    EXPECT_EQ(rec_.received()[2].content, "{\"content\":\"two\"}");
    EXPECT_EQ(rows("bob", "content"),
              (std::vector<std::string>{"{\"content\":\"one\"}", "{\"content\":\"three\"}", "{\"content\":\"two\"}"}));
    EXPECT_EQ(storedSync(*client_), last);
}

// A live message is acknowledged to the server only once it is stored; one
// the store refused (a full disk, or a store already closed while the
// application quits) is not acknowledged, so the server does not count it
// delivered. Acknowledgements go out in order: the second message's shows
// whether the first was acknowledged.
TEST_F(CoreTest, ALiveMessageIsAcknowledgedOnlyOnceStored) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    {
        storetest::RawDb raw(db_ + "/" + appKey_ + "/bob/storage");
        ASSERT_TRUE(
            raw.Exec("CREATE TRIGGER full_disk BEFORE INSERT ON TKT_MESSAGE WHEN NEW.content LIKE '%refused%' "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    auto refused = textMessage("alice", "refused");
    refused.set_sendtime(tmtp_.addMessage("bob", refused));
    auto kept = textMessage("alice", "kept");
    kept.set_sendtime(tmtp_.addMessage("bob", kept));
    tmtp_.sendPublish("s_msg", "server", 41, 1, refused.SerializeAsString());
    tmtp_.sendPublish("s_msg", "server", 42, 1, kept.SerializeAsString());
    auto ackedIds = [&] {
        std::vector<int> ids;
        for (auto& f : tmtp_.framesOfType(4))
            if (f.body.size() >= 2)
                ids.push_back(static_cast<unsigned char>(f.body[0]) << 8 | static_cast<unsigned char>(f.body[1]));
        return ids;
    };
    ASSERT_TRUE(tmtp_.waitFor([&] {
        auto ids = ackedIds();
        return std::find(ids.begin(), ids.end(), 42) != ids.end();
    }));
    EXPECT_EQ(ackedIds(), std::vector<int>{42});
    EXPECT_EQ(rows("bob", "content"), std::vector<std::string>{"{\"content\":\"kept\"}"});
}

TEST_F(CoreTest, AReconnectResumesFromTheLastSyncTimeWithoutDuplicates) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    // A live message advances the stored sync time.
    auto first = textMessage("alice", "live");
    first.set_sendtime(tmtp_.addMessage("bob", first));
    ASSERT_TRUE(tmtp_.pushMessage("bob", first));
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == 1; }));
    EXPECT_EQ(storedSync(*client_), first.sendtime());

    // The server drops the connection; a message comes in meanwhile.
    tmtp_.setDelivery(testsupport::TmtpPeer::Delivery::Held);
    tmtp_.closeClient();
    int64_t missed = tmtp_.addMessage("bob", textMessage("alice", "missed"));
    // The transport reconnects by itself; the watchdog pulls from the sync time.
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 2 && rec_.received().size() == 2; }, 10, 0.25));
    auto pulls = tmtp_.framesOfType(5);
    sdk::SyncRequestMsg asked;
    ASSERT_TRUE(asked.ParseFromString(pulls.back().payload));
    EXPECT_EQ(asked.synctime(), first.sendtime());
    auto got = rec_.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].content, "{\"content\":\"missed\"}");
    EXPECT_EQ(rows("bob", "content"), (std::vector<std::string>{"{\"content\":\"live\"}", "{\"content\":\"missed\"}"}));
    EXPECT_EQ(storedSync(*client_), missed);
    bool reconnected = false;
    for (auto& e : rec_.exceptions()) reconnected |= e.first == 10004;
    EXPECT_TRUE(reconnected);
}

TEST_F(CoreTest, AKickFailsTheMessagesStillSending) {
    connect("tok-a");
    tmtp_.ackPublish = false;
    int64_t id = client_->Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("{}"),
                                              std::nullopt, 0, 1, 10, 0, 0);
    client_->SendMessage("bob", 1, 3, "TK:TxtMsg", "{}", "", id, &rec_);
    ASSERT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("ppMsgP") == 1; }));
    tmtp_.sendDisconnect(1);
    ASSERT_TRUE(eventually([&] { return !client_->IsConnected(); }));
    EXPECT_EQ(rec_.exceptions().front(), (std::pair<int, std::string>{1001, "server disconnect kick"}));
    EXPECT_TRUE(eventually([&] { return rows("alice", "send_status") == std::vector<std::string>{"20"}; }))
        << rows("alice", "send_status").front();
}

TEST_F(CoreTest, AChatRoomNoticePullsTheRoomWithoutTouchingTheSyncTime) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    int64_t before = storedSync(*client_);
    client_->SetChatRoomId("room1");
    sdk::DownStreamMessages answer;
    *answer.add_list() = textMessage("carol", "a", 91000, 0x10, 4, "room1");
    *answer.add_list() = textMessage("bob", "mine", 92000, 0x10, 4, "room1");
    answer.set_synctime(99000);
    tmtp_.setTopicAnswer("chrmPull", answer.SerializeAsString());
    ASSERT_TRUE(tmtp_.sendNotice("bob", 2, 90000));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == 2; }, 1, 0.005));
    auto frames = tmtp_.framesOfType(5);
    ASSERT_EQ(frames.back().topic, "chrmPull");
    EXPECT_EQ(frames.back().target, "room1");
    sdk::ChrmPullMsg asked;
    ASSERT_TRUE(asked.ParseFromString(frames.back().payload));
    EXPECT_EQ(asked.time(), 90000);
    EXPECT_EQ(asked.count(), 0);
    auto got = rec_.received();
    EXPECT_EQ(got[0].left, 1);
    EXPECT_EQ(got[1].received, 0);  // the user's own message echoed back
    EXPECT_EQ(storedSync(*client_), before);
    ASSERT_TRUE(eventually([&] { return client_->ActiveChatPullCount() == 0; }));
}

// The messages of a pull reach the listener 10 ms apart on the process clock;
// that pacing must never hold the channel: a request sent meanwhile goes out
// at once, with the clock standing still.
TEST_F(MissedMessagesTest, APacedPullLetsASenderThroughWithoutTheClockMoving) {
    ASSERT_NO_FATAL_FAILURE(noticeOfThreeMissedMessages());
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == 1; }));
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        client_->SendMessage("alice", 1, 3, "TK:TxtMsg", "{}", "", -1, &rec_);
        sent = true;
    });
    bool through = eventually([&] { return sent.load(); }, 2);
    // Unblocks a sender stuck behind the pacing, so that the test ends.
    while (!sent) tick(0.01, 0.01);
    sender.join();
    EXPECT_TRUE(through);
    EXPECT_TRUE(tmtp_.waitFor([&] { return framesOnTopic("ppMsgP") == 1; }));
    ASSERT_TRUE(tickUntil([&] { return rec_.received().size() == 3; }, 1, 0.005));
    auto got = rec_.received();
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& r : got) seen.emplace_back(r.content, r.left);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"{\"content\":\"one\"}", 2}, {"{\"content\":\"two\"}", 1}, {"{\"content\":\"three\"}", 0}}));
}

// A pull's messages and its sync time are in the store before the first
// reaches the listener; shutting down while the others wait for their turn
// drops them (they are stored) and joins the delivery thread at once.
TEST_F(CoreTest, APullIsStoredWholeBeforeItsPacedDeliveriesAndShutdownDropsThoseStillWaiting) {
    connect("tok-b");
    ASSERT_TRUE(tickUntil([&] { return framesOnTopic("pullMsg") == 1 && !client_->SyncInProgress(); }, 1.5));
    tmtp_.addMessage("bob", textMessage("alice", "one"));
    int64_t last = tmtp_.addMessage("bob", textMessage("alice", "two"));
    ASSERT_TRUE(tmtp_.sendNotice("bob", 1, last));
    ASSERT_TRUE(eventually([&] { return rec_.received().size() == 1 && !client_->SyncInProgress(); }));
    EXPECT_EQ(rows("bob", "content"), (std::vector<std::string>{"{\"content\":\"one\"}", "{\"content\":\"two\"}"}));
    EXPECT_EQ(storedSync(*client_), last);
    client_->Shutdown(5);
    tick(0.1, 0.01);
    EXPECT_EQ(rec_.received().size(), 1u);
}
