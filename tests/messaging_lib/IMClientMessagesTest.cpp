// TKIMClient messages and conversations against the TMTP peer on 127.0.0.1.
#include <map>

#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKStatusMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/detail/Base64.h"
#include "platform/Json.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "support/DecodeWatch.h"
#include "support/IMClientFixture.h"
#include "support/LargePicture.h"
#include "support/messaging/SlowLink.h"

using namespace imtest;
namespace sdk = com::tokalo::sdk;

namespace {
// A content that is sent but not stored (flag 0).
class PingContent : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()
    TKData encode() const override { return std::string("{\"ping\":1}"); }
};
TK_CONTENT_CLASS_DEFINE(PingContent, std::string("Test:Ping"), 0)

std::shared_ptr<TKTextMessage> text(const std::string& t) {
    return TKTextMessage::messageWithContent(t);
}

sdk::DownStreamMessage fromBob(const std::string& objectName, const std::string& content) {
    sdk::DownStreamMessage m;
    m.set_fromuserid("bob");
    m.set_type(sdk::ChannelType(1));
    m.set_objectname(objectName);
    m.set_content(content);
    m.set_sendtime(0);
    m.set_flags(0x31);
    return m;
}
}  // namespace

TEST_F(IMClientTest, ASentTextIsStoredAsSendingThenSentAndTheDelegateHearsOnce) {
    connect("tok-a");
    auto m = client().sendMessage(1, "bob", text("hi bob"), rec_, std::string("row-1"));
    ASSERT_TRUE(m);
    EXPECT_GT(m->messageId, 0);
    EXPECT_EQ(m->objectName, "TK:TxtMsg");
    EXPECT_EQ(m->senderUserId, "alice");
    EXPECT_EQ(m->sentStatus, TKSentStatusSending);
    ASSERT_TRUE(eventually([&] { return !rec_->read(&Recorder::sends).empty(); }));
    auto sends = rec_->read(&Recorder::sends);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].status, 0);
    EXPECT_EQ(sends[0].messageId, m->messageId);
    EXPECT_EQ(sends[0].object, "row-1");
    EXPECT_EQ(rows("sender_id||'|'||message_direction||'|'||send_status||'|'||content"),
              std::vector<std::string>{"alice|0|30|{\"content\":\"hi bob\"}"});
    EXPECT_EQ(tmtp_.mailbox("bob").size(), 1u);
}

// A text's acknowledgement comes behind a pull's answer that stops on a slow
// link for longer than the wait: the delegate hears 900 and the row fails;
// when the acknowledgement comes after all, the delegate hears the accepted
// status for the same message and object, and the row is sent.
TEST_F(IMClientTest, AnAcknowledgementAfterTheWaitTellsTheDelegateAgainAndTheRowIsSent) {
    connect("tok-a");
    ASSERT_TRUE(tickUntil([] { return !TokaloClient::Instance()->SyncInProgress(); }));
    tmtp_.holdPullAnswers(true);
    ASSERT_TRUE(tmtp_.sendNotice("alice", 1, tmtp_.floodMailbox("alice", 10, 500)));
    ASSERT_TRUE(tickUntil([&] { return tmtp_.heldPullAnswers() == 1; }));
    ASSERT_TRUE(tmtp_.trickleHeldPullAnswer());
    tmtp_.holdPullAnswers(false);
    clock_->advance(1);
    const double t = clock_->now();
    tmtp_.trickle(1000);
    ASSERT_TRUE(eventually([&] { return testsupport::messagingClientReadAt(t); }));
    auto m = client().sendMessage(1, "bob", text("hi bob"), rec_, std::string("row-1"));
    ASSERT_TRUE(m);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.mailbox("bob").size() == 1; }));
    auto own = [&] {
        std::vector<std::string> out;
        for (auto& r : rows("sender_id||'|'||send_status"))
            if (r.starts_with("alice|")) out.push_back(r);
        return out;
    };
    ASSERT_TRUE(tickUntil([&] { return !rec_->read(&Recorder::sends).empty(); }, 15, 0.25));
    auto sends = rec_->read(&Recorder::sends);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].status, 900);
    EXPECT_EQ(own(), std::vector<std::string>{"alice|20"});
    tmtp_.trickle(SIZE_MAX);
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::sends).size() == 2; }));
    sends = rec_->read(&Recorder::sends);
    EXPECT_EQ(sends[1].status, 0);
    EXPECT_EQ(sends[1].messageId, m->messageId);
    EXPECT_EQ(sends[1].object, "row-1");
    EXPECT_EQ(own(), std::vector<std::string>{"alice|30"});
    EXPECT_EQ(tmtp_.mailbox("bob").size(), 1u);
}

TEST_F(IMClientTest, StoringFollowsTheContentsFlagExceptForNotificationsAndStatuses) {
    TKIMClient::registerMessageType(PingContent::contentClass());
    connect("tok-a");
    auto sent = client().sendMessage(1, "bob", std::make_shared<PingContent>(), rec_, {});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->messageId, 0);
    auto status = client().sendStatus(1, "bob", std::make_shared<PingContent>(), rec_, {});
    EXPECT_GT(status->messageId, 0);
    advance(1);  // the store takes the same body at the same time for a duplicate
    auto note = client().sendNotification(1, "bob", std::make_shared<PingContent>(), rec_, {});
    EXPECT_GT(note->messageId, status->messageId);
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::sends).size() == 3; }));
    EXPECT_EQ(rows("clazz_name").size(), 2u);
    EXPECT_EQ(framesOnTopic("ppMsgP"), 3);
    EXPECT_EQ(client().sendMessage(1, "", text("x"), rec_, {}), nullptr);
    EXPECT_EQ(client().sendMessage(1, "bob", nullptr, rec_, {}), nullptr);
}

TEST_F(IMClientTest, AMessageThatCannotBeEncodedIsReportedFailedAndItsRowIsNotLeftSending) {
    connect("tok-a");
    // The base content has no object name and no body but asks to be stored.
    auto m = client().sendMessage(1, "bob", std::make_shared<TKMessageContent>(), rec_, std::string("o"));
    ASSERT_TRUE(m);
    ASSERT_GT(m->messageId, 0);
    auto sends = rec_->read(&Recorder::sends);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].status, 10002);
    EXPECT_EQ(sends[0].messageId, m->messageId);
    EXPECT_EQ(rows("send_status"), std::vector<std::string>{"20"});
    EXPECT_EQ(framesOnTopic("ppMsgP"), 0);
}

TEST_F(IMClientTest, AContentWithoutABodyKeepsItsClassObjectName) {
    connect("tok-a");
    // A text message with no text, a status and the handshake have no body:
    // the record and the stored row still name their class.
    auto empty = client().sendMessage(1, "bob", std::make_shared<TKTextMessage>(), rec_, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->objectName, "TK:TxtMsg");
    advance(1);  // the store takes the same body at the same time for a duplicate
    auto status = client().sendStatus(1, "bob", std::make_shared<TKStatusMessage>(), rec_, {});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->objectName, "TK:StatusMessage");
    advance(1);
    auto hello = client().sendStatus(1, "bob", std::make_shared<TKHandShakeMessage>(), rec_, {});
    EXPECT_EQ(hello->objectName, "TK:HsMsg");
    // A text without text is not sent and is reported failed; the status (the
    // call screen's probe) and the handshake have no body by design and go
    // out with an empty one, so the service can answer them.
    ASSERT_TRUE(eventually([&] { return rec_->read(&Recorder::sends).size() == 3; }));
    EXPECT_EQ(rows("ifnull(clazz_name,'NULL')||'|'||send_status"),
              (std::vector<std::string>{"TK:TxtMsg|20", "TK:StatusMessage|30", "TK:HsMsg|30"}));
    EXPECT_EQ(framesOnTopic("ppMsgP"), 2);
    std::map<int64_t, int> statusById;
    for (auto& s : rec_->read(&Recorder::sends)) statusById[s.messageId] = s.status;
    EXPECT_EQ(statusById[empty->messageId], 10002);
    EXPECT_EQ(statusById[status->messageId], 0);
    EXPECT_EQ(statusById[hello->messageId], 0);
}

// A chat's picture messages are read back from the store, their
// thumbnails with them, each time the chat opens: each thumbnail is decoded
// once, when it arrives, not on every read. One that repeats a cheap scan
// 4,000 times is given up at the scan limit, and stays none.
TEST_F(IMClientTest, AReceivedThumbnailIsDecodedOnceNotOnEveryRead) {
    client().setReceiveMessageDelegate(rec_, std::string("kit"));
    auto image = [](const std::string& jpeg) {
        return platform::toJsonText(
            platform::Json{{"content", tkdetail::base64Encode(jpeg)}, {"imageUri", "http://h/a.jpg"}});
    };
    tmtp_.addMessage("alice", fromBob("TK:ImgMsg", image(testsupport::manyScansJpeg(1024, 1024, 4000))));
    tmtp_.addMessage("alice", fromBob("TK:ImgMsg", image(testsupport::progressiveJpeg(800, 400))));
    testsupport::DecodeWatch watch;
    connect("tok-a");
    // The many-scan thumbnail's decode takes real time (long under a
    // sanitizer on a busy machine) before the paced deliveries can go on.
    ASSERT_TRUE(tickUntil([&] { return rec_->read(&Recorder::received).size() == 2; }, 30));
    EXPECT_EQ(watch.mostScans(), 64 + 1);

    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(open);
        auto chat = client().getLatestMessages(1, "bob", 10);
        ASSERT_TRUE(chat);
        ASSERT_EQ(chat->size(), 2u);
        auto newest = std::dynamic_pointer_cast<TKImageMessage>((*chat)[0]->content);
        auto oldest = std::dynamic_pointer_cast<TKImageMessage>((*chat)[1]->content);
        ASSERT_TRUE(newest && oldest);
        ASSERT_TRUE(newest->thumbnailImage);
        EXPECT_EQ(newest->thumbnailImage->pixelWidth(), 240);
        EXPECT_EQ(newest->thumbnailImage->pixelHeight(), 120);
        EXPECT_FALSE(oldest->thumbnailImage);
        EXPECT_EQ(oldest->imageUrl, "http://h/a.jpg");
    }
    EXPECT_EQ(watch.decodes(), 2);
}

TEST_F(IMClientTest, AnInsertedMessageKeepsItsSenderAndDirection) {
    connect("tok-a");
    auto other = client().insertMessage(1, "bob", "bob", text("from bob"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->messageDirection, TKMessageDirectionReceive);
    EXPECT_EQ(other->sentStatus, TKSentStatusInsertedForOther);
    EXPECT_EQ(other->senderUserId, "bob");
    auto own = client().insertMessage(1, "bob", "alice", text("mine"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->messageDirection, TKMessageDirectionSend);
    EXPECT_EQ(own->sentStatus, TKSentStatusSent);
    EXPECT_EQ(rows("sender_id||'|'||message_direction||'|'||send_status"),
              (std::vector<std::string>{"bob|1|40", "alice|0|30"}));
    auto history = client().getLatestMessages(1, "bob", 10);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[1]->senderUserId, "bob");
    EXPECT_EQ((*history)[1]->messageDirection, TKMessageDirectionReceive);
    EXPECT_EQ(client().getTotalUnreadCount(), 0);
    EXPECT_EQ(framesOnTopic("ppMsgP"), 0);
    EXPECT_EQ(client().insertMessage(1, "bob", "", text("x")), nullptr);
}

TEST_F(IMClientTest, ReceivedMessagesReachTheDelegateAndFillConversationsHistoryAndCounts) {
    client().setReceiveMessageDelegate(rec_, std::string("kit"));
    for (int i = 1; i <= 3; ++i)
        tmtp_.addMessage("alice", fromBob("TK:TxtMsg", "{\"content\":\"m" + std::to_string(i) + "\"}"));
    tmtp_.addMessage("alice", fromBob("X:Unknown", "{}"));
    connect("tok-a");
    // The pull's answer is stored and handed over on the store's thread: on
    // a busy machine that can take some real seconds once the clock is on.
    const auto allFour = [&] { return rec_->read(&Recorder::received).size() == 4; };
    ASSERT_TRUE(tickUntil(allFour) || eventually(allFour, 10));
    auto received = rec_->read(&Recorder::received);
    std::vector<int32_t> left;
    for (auto& [m, l] : received) left.push_back(l);
    EXPECT_EQ(left, (std::vector<int32_t>{3, 2, 1, 0}));
    auto first = std::dynamic_pointer_cast<TKTextMessage>(received[0].first->content);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->content.value_or(""), "m1");
    EXPECT_EQ(received[0].first->messageDirection, TKMessageDirectionReceive);
    EXPECT_EQ(received[0].first->senderUserId, "bob");
    EXPECT_EQ(received[3].first->content, nullptr);  // nobody registered "X:Unknown"

    EXPECT_EQ(client().getUnreadCount(1, "bob"), 4);
    EXPECT_EQ(client().getUnreadCount(std::vector<int32_t>{1, 2}), 4);
    EXPECT_EQ(client().getTotalUnreadCount(), 4);
    auto list = client().getConversationList({1});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0]->targetId, "bob");
    EXPECT_EQ((*list)[0]->unreadMessageCount, 4);
    EXPECT_FALSE(client().getConversationList({}));

    // Paging, newest first; reading the newest page marks the conversation read.
    auto page = client().getHistoryMessages(1, "bob", -1, 3);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 3u);
    auto older = client().getHistoryMessages(1, "bob", page->back()->messageId, 3);
    ASSERT_TRUE(older);
    ASSERT_EQ(older->size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<TKTextMessage>((*older)[0]->content)->content.value_or(""), "m1");
    EXPECT_EQ(client().getUnreadCount(1, "bob"), 0);
    auto texts = client().getHistoryMessages(1, "bob", "TK:TxtMsg", -1, 10);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->size(), 3u);
    EXPECT_FALSE(client().getLatestMessages(1, "bob", 0));
    EXPECT_FALSE(client().getHistoryMessages(1, "bob", -2, 3));

    // Drafts.
    EXPECT_TRUE(client().saveTextMessageDraft(1, "bob", std::string("half a thought")));
    EXPECT_EQ(client().getTextMessageDraft(1, "bob").value_or("?"), "half a thought");
    EXPECT_EQ(client().getConversation(1, "bob")->draft, "half a thought");
    EXPECT_TRUE(client().saveTextMessageDraft(1, "bob", std::nullopt));
    EXPECT_EQ(client().getTextMessageDraft(1, "bob").value_or(""), "");
    EXPECT_FALSE(client().saveTextMessageDraft(1, "", std::string("x")));

    // Pinning, removal, deletion.
    EXPECT_TRUE(client().setConversationToTop(1, "bob", true));
    EXPECT_TRUE(client().getConversation(1, "bob")->isTop);
    EXPECT_TRUE(client().deleteMessages({older->front()->messageId}));
    EXPECT_EQ(client().getLatestMessages(1, "bob", 10)->size(), 3u);
    EXPECT_FALSE(client().deleteMessages({}));
    EXPECT_TRUE(client().removeConversation(1, "bob"));
    EXPECT_EQ(client().getConversation(1, "bob"), nullptr);
}
