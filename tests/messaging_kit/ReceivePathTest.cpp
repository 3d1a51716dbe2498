// The kit facade's receive path against the messaging peers: the
// application's delegate, the screens' notification, the new-message sound
// and the local notification.
#include <gtest/gtest.h>

#include <algorithm>

#include "KitFixture.h"
#include "messaging/kit/TKSoundPlayer.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "platform/Clock.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/SystemSound.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

using namespace kittest;
using platform::LocalNotification;
using platform::LocalNotifications;
using platform::SystemSound;
namespace sdk = com::tokalo::sdk;

namespace {

sdk::DownStreamMessage from(const std::string& sender, const std::string& text) {
    static std::int64_t sent = 1700000000000;
    sdk::DownStreamMessage m;
    m.set_fromuserid(sender);
    m.set_type(sdk::ChannelType(1));
    m.set_objectname("TK:TxtMsg");
    m.set_content("{\"content\":\"" + text + "\"}");
    m.set_sendtime(++sent);
    m.set_flags(0x31);
    return m;
}

sdk::DownStreamMessage fromBob(const std::string& text) {
    return from("bob", text);
}

std::shared_ptr<TKMessage> received(std::uint64_t type, const std::string& target, const std::string& sender,
                                    std::shared_ptr<TKMessageContent> content) {
    auto m = std::make_shared<TKMessage>();
    m->conversationType = type;
    m->targetId = target;
    m->senderUserId = sender;
    m->messageDirection = TKMessageDirectionReceive;
    m->content = std::move(content);
    return m;
}

std::vector<std::string> bodies() {
    std::vector<std::string> out;
    for (auto& n : LocalNotifications::shared().history()) out.push_back(n.alertBody);
    return out;
}

class ReceivePathTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        provider_->users = {{"bob", "Bob Lee"}};
        provider_->groups = {{"g1", "三年级二班"}};
        TKIM::setUserInfoFetcherWithDelegate(provider_, true);
        TKIM::setGroupInfoFetcherWithDelegate(provider_);
        TKIM::sharedTKIM()->setReceiveMessageDelegate(delegate_);
        platform::NotificationCenter::defaultCenter().addObserver(
            TKDidReceiveMessageNotification,
            [this](const platform::Notification& n) {
                auto* left = n.info<std::int64_t>("left");
                std::lock_guard g(mutex_);
                posted_.push_back(left ? static_cast<int>(*left) : -1);
            },
            this);
    }
    std::vector<int> posted() {
        std::lock_guard g(mutex_);
        return posted_;
    }
    void background() {
        platform::NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
    }
    void foreground() {
        platform::NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    }
    // Hands a message straight to the receive path, then a private text from
    // bob, and waits for `count` notifications including bob's: the status
    // questions are answered in order, so whatever the first message caused
    // has happened by then. The bodies, sorted.
    std::vector<std::string> receiveThenSettle(std::shared_ptr<TKMessage> message, std::size_t count) {
        auto kit = TKIM::sharedTKIM();
        kit->responseOnReceived(std::move(message), 0, {});
        kit->responseOnReceived(received(1, "bob", "bob", TKTextMessage::messageWithContent("sentinel")), 0, {});
        eventually([&] { return LocalNotifications::shared().history().size() >= count; });
        auto out = bodies();
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<Provider> provider_ = std::make_shared<Provider>();
    std::shared_ptr<ReceiveRecorder> delegate_ = std::make_shared<ReceiveRecorder>();
    std::mutex mutex_;
    std::vector<int> posted_;
};

}  // namespace

TEST_F(ReceivePathTest, ABatchInTheBackgroundGivesOneLocalNotificationForItsLastMessage) {
    for (const char* text : {"m1", "m2", "m3"}) tmtp_.addMessage("alice", fromBob(text));
    background();
    connect("tok-a");
    ASSERT_TRUE(tickUntil([&] { return LocalNotifications::shared().history().size() == 1; }));
    EXPECT_EQ(delegate_->read(), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(posted(), (std::vector<int>{2, 1, 0}));

    auto scheduled = LocalNotifications::shared().scheduled();
    ASSERT_EQ(scheduled.size(), 1u);
    const LocalNotification& n = scheduled[0];
    EXPECT_EQ(n.alertBody, "Bob Lee:m3");
    EXPECT_EQ(n.alertAction, "显示");
    EXPECT_EQ(n.repeatInterval, platform::kCalendarUnitEra);
    EXPECT_EQ(n.soundName, platform::kLocalNotificationDefaultSoundName);
    EXPECT_EQ(n.userInfo, (platform::Json{{"key1", "9999"}}));
    EXPECT_NEAR(n.fireDate, now() + 1, 0.1);
    EXPECT_FALSE(n.applicationIconBadgeNumber);
    // No sound in the background.
    EXPECT_EQ(SystemSound::shared().plays().size(), 0u);
}

// The parent clears carol's conversation while a pulled batch is handed over
// and carol's messages end it: the batch still ends. Cleared before the
// message before them went, that message ends it and its notification comes;
// cleared just after, the message that had been announced ends it for the
// application's delegate (the badge) and is not shown or sounded again.
TEST_F(ReceivePathTest, ABatchWhoseLastMessagesAreClearedBeforeTheirTurnStillEnds) {
    for (const char* text : {"m1", "m2"}) tmtp_.addMessage("alice", fromBob(text));
    for (const char* text : {"c1", "c2"}) tmtp_.addMessage("alice", from("carol", text));
    background();
    connect("tok-a");
    // The first goes as the pull's answer is stored; the others wait for
    // the clock, which moves in steps shorter than their pacing.
    ASSERT_TRUE(tickUntil([&] { return delegate_->read().size() == 1; }, 5, 0.004));
    ASSERT_TRUE(TKIM::sharedTKIM()->clearMessages(1, "carol"));
    ASSERT_TRUE(tickUntil([&] { return LocalNotifications::shared().history().size() == 1; }));
    EXPECT_EQ(delegate_->read(), (std::vector<std::int32_t>{3, 0}));
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Bob Lee:m2"}));

    // The peer answers a pull with the message at the asked time again (c2,
    // cleared): a live message moves the sync time past it.
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("live")));
    ASSERT_TRUE(eventually([&] { return LocalNotifications::shared().history().size() == 2; }));
    // The next batch, in the foreground, cleared just after its first
    // message went: it ends for the application's delegate with the message
    // that had been announced, which no screen shows again and no sound
    // announces.
    foreground();
    tmtp_.addMessage("alice", fromBob("m3"));
    tmtp_.addMessage("alice", from("carol", "c3"));
    const std::int64_t last = tmtp_.addMessage("alice", from("carol", "c4"));
    ASSERT_TRUE(tmtp_.sendNotice("alice", 1, last));
    ASSERT_TRUE(eventually([&] { return delegate_->read().size() == 4; }));
    // Each message the delegate heard is posted to the screens just after.
    ASSERT_TRUE(eventually([&] { return posted().size() == 4; }));
    const std::size_t shown = posted().size();
    ASSERT_TRUE(TKIM::sharedTKIM()->clearMessages(1, "carol"));
    ASSERT_TRUE(tickUntil([&] { return delegate_->read().size() == 5; }));
    EXPECT_EQ(delegate_->read(), (std::vector<std::int32_t>{3, 0, 0, 2, 0}));
    EXPECT_EQ(posted().size(), shown);
    // The next message sounds, alone: the status question asked for it is
    // answered after any asked before.
    advance(1.0);
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("after")));
    ASSERT_TRUE(eventually([] { return SystemSound::shared().soundCount() >= 1; }));
    EXPECT_EQ(SystemSound::shared().soundCount(), 1u);
    // Posted before its sound, the new message is the only one posted since
    // the clear: the cleared one, had it been posted, would stand before it.
    EXPECT_EQ(posted().size(), shown + 1);
}

TEST_F(ReceivePathTest, InTheForegroundTheSoundPlaysOncePerBurstAndNeverForTheChatOnScreen) {
    connect("tok-a");
    // A pending kit notification goes; another application notification stays.
    TKIM::postLocalNotification("old");
    LocalNotification other;
    other.alertBody = "other";
    other.userInfo = platform::Json{{"key1", "1"}};
    LocalNotifications::shared().schedule(other);

    // The chat with bob is on screen: the message is announced, no sound.
    TKSoundPlayer::defaultPlayer().setConversation(1, "bob");
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("seen")));
    ASSERT_TRUE(eventually([&] { return posted().size() == 1; }));
    ASSERT_TRUE(eventually([] { return LocalNotifications::shared().scheduled().size() == 1; }));
    EXPECT_EQ(LocalNotifications::shared().scheduled()[0].alertBody, "other");

    // Another chat on screen: two messages in one instant make one sound, one
    // more after a second makes another.
    TKSoundPlayer::defaultPlayer().setConversation(1, "carol");
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("one")));
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("two")));
    ASSERT_TRUE(eventually([&] { return posted().size() == 3; }));
    ASSERT_TRUE(eventually([] { return SystemSound::shared().soundCount() == 1; }));
    advance(1.0);
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("three")));
    ASSERT_TRUE(eventually([] { return SystemSound::shared().soundCount() == 2; }));
    auto plays = SystemSound::shared().plays();
    EXPECT_NE(plays[0].file.find("Tokalo.bundle/sms-received.caf"), std::string::npos);
    EXPECT_EQ(SystemSound::shared().vibrationCount(), 0u);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"old", "other"}));
    // The application's delegate hears each message on the library's thread.
    EXPECT_TRUE(eventually([&] { return delegate_->read().size() == 4u; })) << delegate_->read().size();
}

TEST_F(ReceivePathTest, ABlockedConversationMakesNoSoundAndNoNotificationButIsStillDelivered) {
    connect("tok-a");
    std::atomic<int> set{0};
    client().setConversationNotificationStatus(
        1, "bob", true, [&](bool) { set = 1; }, [&](int32_t) { set = 2; });
    ASSERT_TRUE(eventually([&] { return set != 0; }));
    ASSERT_EQ(set, 1);
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("quiet")));
    background();
    ASSERT_TRUE(tmtp_.pushMessage("alice", fromBob("still quiet")));
    ASSERT_TRUE(eventually([&] { return posted().size() == 2; }));
    // Both status questions have been answered once carol's message sounds.
    foreground();
    TKIM::sharedTKIM()->responseOnReceived(received(1, "carol", "carol", TKTextMessage::messageWithContent("x")), 0,
                                           {});
    ASSERT_TRUE(eventually([] { return SystemSound::shared().soundCount() == 1; }));
    EXPECT_TRUE(LocalNotifications::shared().history().empty());
    EXPECT_EQ(delegate_->read().size(), 3u);
}

TEST_F(ReceivePathTest, TheLocalNotificationNamesTheConversationByItsType) {
    connect("tok-a");
    tmtp_.social.setUserProfile("dora", "Dora Server", "");
    background();
    auto text = [](const char* t) { return TKTextMessage::messageWithContent(t); };
    struct Case {
        const char* name;
        std::shared_ptr<TKMessage> message;
        std::vector<std::string> bodies;  // before the sentinel's
    } cases[] = {
        {"group the provider knows", received(3, "g1", "bob", text("hi")), {"三年级二班:hi"}},
        {"group the provider does not know", received(3, "g9", "bob", text("hi")), {"hi"}},
        {"customer service", received(5, "kefu", "kefu", text("hi")), {"客服:hi"}},
        {"private, the provider's name", received(1, "bob", "bob", text("hi")), {"Bob Lee:hi"}},
        {"private, the service's name", received(1, "dora", "dora", text("hi")), {"Dora Server:hi"}},
        {"discussion notice",
         received(2, "d1", "bob", TKDiscussionNotification::notificationWithType(2, "bob", {})),
         {}},
        {"chat room", received(4, "room", "bob", text("hi")), {}},
        {"not a displayed kind", received(1, "bob", "bob", std::make_shared<TKCommandNotificationMessage>()), {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalNotifications::shared().reset();
        auto expected = c.bodies;
        expected.push_back("Bob Lee:sentinel");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(receiveThenSettle(c.message, expected.size()), expected);
    }
    // Do not disturb: nothing is posted and the pending one is cancelled.
    TKIM::sharedTKIM()->messageNotDisturb = true;
    TKIM::sharedTKIM()->responseOnReceived(received(1, "bob", "bob", text("late")), 0, {});
    EXPECT_TRUE(LocalNotifications::shared().scheduled().empty());
}
