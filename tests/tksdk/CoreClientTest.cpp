// The core client without a server: topic choice, the command base, the
// receive path fed as the transport feeds it, notices and pulls that cannot
// be sent, field limits, and the entries' refusals.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "StoreFixture.h"
#include "protocol-stack/tksdk/TkEntries.h"
#include "protocol-stack/tksdk/Topics.h"
#include "protocol-stack/tksdk/WireCodec.h"

using namespace coretest;

// The table fixes the mapping: categories 1, 2, 3 and 5 give the prefixes pp, pd, pg and pc, and
// transfer types 3, 2 and 1 give the endings P, N and S. S alone has qos 0. Category 4 always
// gives chatMsg with qos 1. An unknown category falls back to pp and an unknown transfer type to
// P, so {9, 7} gives ppMsgP with qos 1 and {6, 1} gives ppMsgS with qos 0.
TEST(MessagePublishTopicTest, CategoryAndTransferTypeChooseTheTopicAndQos) {
    struct Case {
        int category, transfer;
        const char* topic;
        int qos;
    } table[] = {
        {1, 3, "ppMsgP", 1}, {1, 2, "ppMsgN", 1}, {1, 1, "ppMsgS", 0},  {2, 3, "pdMsgP", 1},  {2, 2, "pdMsgN", 1},
        {2, 1, "pdMsgS", 0}, {3, 3, "pgMsgP", 1}, {3, 2, "pgMsgN", 1},  {3, 1, "pgMsgS", 0},  {5, 3, "pcMsgP", 1},
        {5, 2, "pcMsgN", 1}, {5, 1, "pcMsgS", 0}, {4, 1, "chatMsg", 1}, {4, 3, "chatMsg", 1}, {9, 7, "ppMsgP", 1},
        {0, 0, "ppMsgP", 1}, {6, 1, "ppMsgS", 0}, {-1, 2, "ppMsgN", 1},
    };
    for (const Case& c : table) {
        MessagePublishTopic t(c.category, c.transfer);
        EXPECT_EQ(t.topic, c.topic) << c.category << "/" << c.transfer;
        EXPECT_EQ(t.qos, c.qos) << c.category << "/" << c.transfer;
        // Every chosen topic is a chat topic of the topic table with the same qos.
        const topics::TopicInfo* info = topics::findTopic(t.topic);
        ASSERT_NE(info, nullptr) << t.topic;
        EXPECT_EQ(info->kind, topics::TopicKind::Up);
        EXPECT_EQ(info->qos, t.qos);
    }
}

namespace {
// A command whose answer is a NotifyMsg; records what Complete saw.
class ProbeCommand : public CCommand {
public:
    // The command keeps a reference to the caller's vector, so that vector must outlive it.
    // Because Complete deletes the command, it must be allocated with new and not touched after
    // Error.
    explicit ProbeCommand(std::vector<std::pair<int, int64_t>>& out) : out_(out) {}
    void Encode() override { Query("qnTkn", "", 0, 1, sdk::NotifyMsg()); }
    bool Decode() override {
        sdk::NotifyMsg m;
        // The answer counts as a success only if the kept payload parses as a NotifyMsg. In the
        // table below, junk bytes or a missing required field turn code 0 into status 903.
        return decodeBody(m, PayloadData(), static_cast<std::size_t>(PayloadLength()));
    }
    void Complete() override {
        // Status and ServerTime are read here, after Error has set both.
        out_.emplace_back(Status(), ServerTime());
        delete this;
    }

private:
    std::vector<std::pair<int, int64_t>>& out_;
};
}  // namespace

// Error takes the leading digits of its text as seconds and multiplies them by 1000: "1700000123"
// gives 1700000123000, "17x" gives 17000, and "abc" gives 0. With code 0 the payload is decoded,
// and a failed decode becomes 903. A nonzero code such as 21405 becomes the status without any
// decoding.
TEST(CCommandTest, AnswerDecodingDecidesSuccessAndTheTimeComesFromTheLeadingDigits) {
    sdk::NotifyMsg good;
    good.set_type(1);
    std::string goodBytes = good.SerializeAsString();
    struct Case {
        std::string payload;
        int code;
        const char* text;
        int status;
        int64_t time;
    } table[] = {
        {goodBytes, 0, "1700000123", 0, 1700000123000},
        {goodBytes, 0, "17x", 0, 17000},
        {goodBytes, 0, "abc", 0, 0},
        {"\xff\xff\xff", 0, "5", 903, 5000},   // unparsable answer: a failure, never a success
        {"\x10\x05", 0, "5", 903, 5000},       // required field missing
        {goodBytes, 21405, "9", 21405, 9000},  // failures are not decoded
        {"", 0, "1", 903, 1000},               // no payload kept: nothing to decode
    };
    for (const Case& c : table) {
        std::vector<std::pair<int, int64_t>> seen;
        auto* cmd = new ProbeCommand(seen);
        // Callme returns 1 when it keeps a payload and 0 for an empty one. An empty payload leaves
        // nothing to decode, so code 0 ends as 903.
        EXPECT_EQ(cmd->Callme(c.payload.data(), static_cast<uint32_t>(c.payload.size())), c.payload.empty() ? 0 : 1);
        // Error runs Decode and Complete, and Complete frees the command, so cmd is dead after
        // this line.
        cmd->Error(c.code, c.text);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, c.status) << c.text;
        EXPECT_EQ(seen[0].second, c.time) << c.text;
    }
    std::vector<std::pair<int, int64_t>> seen;
    auto* cmd = new ProbeCommand(seen);
    // Null data with a nonzero length keeps nothing and returns 0. A null text gives time 0, and
    // the nonzero code 100 passes through as the status.
    EXPECT_EQ(cmd->Callme(nullptr, 4), 0);
    cmd->Error(100, nullptr);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int64_t>>{{100, 0}}));
}

// With the client marked connected but no channel present, the publish ack 100 arrives
// synchronously and the stored row's send_status moves to 20.
TEST_F(ClientTest, ASendWithoutChannelFailsAtOnceAndMarksTheStoredMessageFailed) {
    ASSERT_TRUE(client_->SetUserId("alice"));
    client_->SetConnected(true);
    int64_t id = client_->Store().SaveMessage("bob", 1, std::string("TK:TxtMsg"), std::nullopt, std::string("{}"),
                                              std::nullopt, 0, 1, 10, 0, 0);
    ASSERT_GT(id, 0);
    client_->SendMessage("bob", 1, 3, "TK:TxtMsg", "{}", "", id, &rec_);
    // Heard before SendMessage returned.
    EXPECT_EQ(rec_.publishAcks(), std::vector<int>{100});
    EXPECT_EQ(rows("alice", "send_status"), std::vector<std::string>{"20"});
}

// Four messages come in and three are delivered. The repeat of the first is neither delivered nor
// stored again, and the transient one is delivered with messageId 0 and no row. The sync time
// follows the stored message's send time, 5000.
TEST_F(ClientTest, LiveMessagesAreStoredAndDeliveredByTheirFlagsAndCategory) {
    ASSERT_TRUE(client_->SetUserId("bob"));
    client_->SetConnected(true);
    client_->RegisterMessageType("TK:Transient", 0);  // neither stored nor counted

    incoming("s_msg", textMessage("alice", "hi", 5000, 0x31));
    int64_t sync = 0;
    client_->Store().GetSyncTime(&sync);
    EXPECT_EQ(sync, 5000);
    // The repeat has the same sender, text and send time as the first, and it leaves no second row
    // and no second delivery.
    incoming("s_msg", textMessage("alice", "hi", 5000, 0x31));              // the same message again
    // Category 4 with flags 0x10 from the user's own id is delivered under the room id with
    // received 0. Its row is stored with direction 0 and extra_column1 1, while alice's row has
    // direction 1 and extra_column1 0.
    incoming("s_msg", textMessage("bob", "echo", 6000, 0x10, 4, "room1"));  // own chat-room echo
    auto transient = textMessage("alice", "typing", 7000, 0x31);
    transient.set_objectname("TK:Transient");
    incoming("s_msg", transient);

    auto got = rec_.received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].targetId, "alice");
    EXPECT_EQ(got[0].senderId, "alice");
    EXPECT_EQ(got[0].categoryId, 1);
    EXPECT_EQ(got[0].received, 1);
    EXPECT_EQ(got[0].left, 0);
    EXPECT_GT(got[0].messageId, 0);
    EXPECT_EQ(got[1].targetId, "room1");
    EXPECT_EQ(got[1].received, 0);
    EXPECT_EQ(got[2].messageId, 0);  // delivered, not stored
    EXPECT_EQ(rows("bob", "target_id||'|'||message_direction||'|'||extra_column1"),
              (std::vector<std::string>{"alice|1|0", "room1|0|1"}));
}

// The trigger makes every insert into TKT_MESSAGE abort. The refused message is then neither
// delivered nor allowed to move the sync time past 5000.
TEST_F(ClientTest, ALiveMessageTheStoreRefusesLeavesTheSyncTimeBeforeIt) {
    ASSERT_TRUE(client_->SetUserId("bob"));
    client_->SetConnected(true);
    incoming("s_msg", textMessage("alice", "kept", 5000, 0x31));
    {
        // The path db_/appKey_/user/storage is the same file that rows() reads.
        storetest::RawDb raw(db_ + "/" + appKey_ + "/bob/storage");
        ASSERT_TRUE(
            raw.Exec("CREATE TRIGGER full_disk BEFORE INSERT ON TKT_MESSAGE BEGIN SELECT RAISE(ABORT, 'disk "
                     "full'); END"));
    }
    incoming("s_msg", textMessage("alice", "lost", 6000, 0x31));
    int64_t sync = 0;
    client_->Store().GetSyncTime(&sync);
    EXPECT_EQ(sync, 5000);
    EXPECT_EQ(rec_.received().size(), 1u);
}

TEST_F(ClientTest, MessagesThatDoNotParseAreDroppedNotFiledAsPrivate) {
    ASSERT_TRUE(client_->SetUserId("bob"));
    client_->SetConnected(true);
    // The byte after the first "\x10\x01" pair is overwritten with 7, which the test treats as the
    // category value. The test relies on that pair appearing in the serialized text message.
    std::string bytes = textMessage("alice", "x", 5000).SerializeAsString();
    std::size_t at = bytes.find(std::string("\x10\x01", 2));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = 7;  // a category the wire enumeration does not know
    client_->OnIncomingPublish("s_msg", "", 0, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
    // These two bytes do not parse as a message at all.
    std::string junk = "\x0a\xff";
    client_->OnIncomingPublish("s_msg", "", 0, 0, junk.data(), 2, nullptr);
    EXPECT_TRUE(rec_.received().empty());
    EXPECT_TRUE(rows("bob", "id").empty());
}

// A message that arrives while the client is not connected is still stored, as one row, but it
// reaches no listener.
TEST_F(ClientTest, AMessageIsDeliveredOnlyWhileConnected) {
    ASSERT_TRUE(client_->SetUserId("bob"));
    incoming("s_msg", textMessage("alice", "hi", 5000));
    EXPECT_TRUE(rec_.received().empty());
    EXPECT_EQ(rows("bob", "id").size(), 1u);
}

// The sequence runs as follows. Without a channel, the pull ends at once and LastSyncTime is set
// to now(). While a pull is marked running, the notices for 9000 and 9500 both queue and
// LastSyncTime stays put. After the sync time is set to 20000, the 9500 notice starts nothing.
// ResumePendingSync then drops both queued times, since each is at or below 20000.
TEST_F(ClientTest, APullThatCannotBeSentEndsAndNoticesWhileAPullRunsDoNotPostponeTheWatchdog) {
    ASSERT_TRUE(client_->SetUserId("bob"));
    sdk::NotifyMsg notice;
    notice.set_type(1);
    notice.set_time(9000);

    // No channel: the pull fails at once and sync is no longer in progress,
    // so the next notice starts a pull again.
    incoming("s_ntf", notice);
    EXPECT_FALSE(client_->SyncInProgress());
    EXPECT_EQ(client_->LastSyncTime(), now());

    // While a pull runs, notices queue and leave the time of its start alone.
    client_->SetSyncInProgress(true);
    double started = client_->LastSyncTime();
    advance(100);
    incoming("s_ntf", notice);
    notice.set_time(9500);
    incoming("s_ntf", notice);
    EXPECT_EQ(client_->PendingNotifyCount(), 2u);
    EXPECT_EQ(client_->LastSyncTime(), started);

    // A notice not newer than the stored sync time starts nothing.
    client_->SetSyncInProgress(false);
    client_->Store().SetSyncTime(20000);
    incoming("s_ntf", notice);
    EXPECT_EQ(client_->LastSyncTime(), started);
    // Queued times at or below the stored sync time are dropped.
    client_->ResumePendingSync();
    EXPECT_EQ(client_->PendingNotifyCount(), 0u);
    EXPECT_EQ(client_->LastSyncTime(), started);
}

// The boundaries shown here: a 63-character user id is accepted and 64 is refused. A 512-character
// token is refused with 10002 and a null user. A 255-character device token is refused and the
// device id stays "dev1". A 255-character key or a 260-character store path makes InitClient fail.
TEST_F(ClientTest, TextsLongerThanTheirFieldsAreRefused) {
    EXPECT_FALSE(client_->SetUserId(std::string(64, 'u')));
    EXPECT_TRUE(client_->SetUserId(std::string(63, 'u')));
    EXPECT_EQ(client_->CurrentUserId(), std::string(63, 'u'));

    EXPECT_EQ(client_->Connect(std::string(512, 't'), &rec_), nullptr);
    EXPECT_EQ(rec_.connectAcks(), (std::vector<std::pair<int, std::string>>{{10002, "(null)"}}));

    EXPECT_FALSE(client_->SetDeviceToken(std::string(255, 'd')));
    EXPECT_EQ(client_->DeviceId(), "dev1");

    // A client that has not been initialised reports kPlaceholderDeviceId. Its failed InitClient
    // calls leave Instance() pointing at the fixture's client.
    TokaloClient other;
    EXPECT_EQ(other.DeviceId(), TokaloClient::kPlaceholderDeviceId);
    EXPECT_FALSE(other.InitClient(std::string(255, 'k'), "app", "dev", local_, db_));
    EXPECT_FALSE(other.InitClient("key", "app", "dev", local_, std::string(260, 'p')));
    EXPECT_EQ(TokaloClient::Instance(), client_.get());
}

// The client is never connected here, yet the listener is still called once.
TEST_F(ClientTest, EnvironmentNoticesWithoutChannelStillReachTheListener) {
    client_->EnvironmentChangeNotify(101, "1", 1, &rec_);
    EXPECT_EQ(rec_.environmentCalls(), 1);
}

// This fixture creates no TokaloClient, so the free entry functions find Instance() null.
class EntryTest : public testsupport::PlatformTest {};

// Every entry refuses: connects are answered with 10000, even for a null token, which adds a
// second ack. Counts and SaveMessage return -1, the conversation list returns 0 and leaves the
// buffer null, and a send is acknowledged with 10000.
TEST_F(EntryTest, WithoutAClientEveryEntryIsRefused) {
    ASSERT_EQ(TokaloClient::Instance(), nullptr);
    coretest::Recorder rec;
    connectTo("tok", &rec);
    EXPECT_EQ(rec.connectAcks(), (std::vector<std::pair<int, std::string>>{{10000, "(null)"}}));
    connectTo(nullptr, &rec);
    EXPECT_EQ(rec.connectAcks().size(), 2u);
    EXPECT_EQ(RegisterMessageType("TK:TxtMsg", 3), 0);
    EXPECT_EQ(GetTotalUnreadCount(), -1);
    EXPECT_EQ(SaveMessage("bob", 1, "TK:TxtMsg", nullptr, "{}", nullptr), -1);
    CTextBuffer out;
    int cats[] = {1, 2};
    EXPECT_EQ(GetConversationList(cats, 2, &out), 0);
    EXPECT_EQ(out.Data(), nullptr);
    SendMessage("bob", 1, 3, "TK:TxtMsg", "{}", nullptr, 1, &rec);
    EXPECT_EQ(rec.publishAcks(), std::vector<int>{10000});
    // Folders that do not exist: no client.
    EXPECT_EQ(InitClient("key", "app", "dev", home_.c_str(), (home_ + "/none").c_str()), nullptr);
    EXPECT_EQ(InitClient("key", "app", "dev", nullptr, home_.c_str()), nullptr);
    EXPECT_EQ(TokaloClient::Instance(), nullptr);
}

// A second InitClient returns the existing client and ignores its own arguments, here "/nowhere".
// Deleting the client clears Instance().
TEST_F(EntryTest, InitClientMakesOneClientAndTheStoreEntriesUseItsStore) {
    TokaloClient* c = InitClient("key", "app", "dev", home_.c_str(), home_.c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(InitClient("other", "x", "y", "/nowhere", "/nowhere"), c);
    EXPECT_EQ(RegisterMessageType("TK:TxtMsg", 3), 1);
    ASSERT_TRUE(c->SetUserId("alice"));
    // Not connected: an own message is stored as failed.
    int64_t id = SaveMessage("bob", 1, "TK:TxtMsg", nullptr, "{\"content\":\"x\"}", "push");
    ASSERT_GT(id, 0);
    EXPECT_EQ(GetUnreadCount("bob", 1), 0);
    // A null target returns -1, while bob's count is 0 because the only message is the user's own.
    EXPECT_EQ(GetUnreadCount(nullptr, 1), -1);
    CTextBuffer out;
    EXPECT_EQ(GetPagedMessage("bob", 1, -1, 10, &out), 1);
    EXPECT_NE(out.Text().find("\"send_status\":20"), std::string::npos) << out.Text();
    EXPECT_EQ(SetReadStatus(0, 1), 0);
    EXPECT_EQ(SetSendStatus(id, 30), 1);
    int64_t ids[] = {id};
    EXPECT_EQ(DeleteMessage(ids, 1), 1);
    // A count of 0 deletes nothing and returns 0, even though the array holds a valid id.
    EXPECT_EQ(DeleteMessage(ids, 0), 0);
    delete c;
    EXPECT_EQ(TokaloClient::Instance(), nullptr);
}
