/*
 * Exercises the kit facade TKIM on the shared KitTest fixture: its single shared instance and
 * stored device token, unread counts read from the message store, initialisation that registers
 * message contents and follows the application's background state, connect callbacks, conversation
 * removal and the chat and list launchers. TKIMTest turns every callback outcome into a tagged
 * string in results, so a test can check which pair of blocks answered and with what. The tests
 * drive the main loop and screens through the fixture's runUntil, runPending, connect, show and ui
 * helpers.
 */
#include "messaging/kit/TKIM.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "KitFixture.h"
#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKVoipIdentity.h"
#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/RunLoop.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "support/UnreadMessages.h"

using namespace kittest;

namespace {

class TKIMTest : public KitTest {
protected:
    // Outcomes in the order they arrived, as "<tag> ok:<user>" or "<tag> error:<code>"; for
    // example, ok("first") called with alice appends "first ok:alice".
    std::vector<std::string> results;
    TKIM::SuccessBlock ok(const std::string& tag) {
        return [this, tag](const std::string& user) { results.push_back(tag + " ok:" + user); };
    }
    TKIM::ErrorBlock error(const std::string& tag) {
        return [this, tag](std::int64_t code) { results.push_back(tag + " error:" + std::to_string(code)); };
    }
};

TEST_F(TKIMTest, TheTokenIsKeptAndAClosedStoreCountsNothingUnread) {
    auto kit = TKIM::sharedTKIM();
    EXPECT_EQ(kit, TKIM::sharedTKIM());
    // The length is passed explicitly, so the token is exactly these three bytes, including the
    // non-ASCII last one, and must come back byte for byte.
    kit->setDeviceToken(std::string("\x01\x02\xff", 3));
    EXPECT_EQ(kit->deviceToken(), std::string("\x01\x02\xff", 3));
    EXPECT_EQ(TKIM::getLibraryVersion(), "1.3.4");

    testsupport::useMessagingStoreWithUnread(3);
    EXPECT_EQ(kit->getTotalUnreadCount(), 3);
    // Reopening the storage with these arguments is the closed-store case: the total must drop
    // from 3 to 0 rather than keep the earlier count.
    CStorage::GetInstance().Open("", "");
    EXPECT_EQ(kit->getTotalUnreadCount(), 0);
}

TEST_F(TKIMTest, InitialisationRegistersTheKitAndCallContentsAndClearsTheCallFlag) {
    // The flag is set first so the test can see initialisation clear it.
    TKKitUtility::setVoipRunning(true);
    // Resetting the call identity proves the key read back below was written by this
    // initialisation.
    TKVoipIdentity::shared().reset();
    TKIM::initWithAppKey("key1", std::nullopt);
    EXPECT_TRUE(TKIM::sharedTKIM()->isInitialized());
    EXPECT_EQ(TKIM::sharedTKIM()->appKey(), "key1");
    EXPECT_EQ(TKVoipIdentity::shared().currentAppKey(), "key1");  // the calls' key
    EXPECT_FALSE(TKKitUtility::getIsVoipRunningOrNot());
    // Each identifier must produce a content from an empty JSON body, and its class must report
    // that same identifier as its object name.
    for (const char* name : {"TK:HsMsg", "TK:SpMsg", "TK:VoipAcceptMsg", "TK:VoipCallMsg", "TK:VoipFinishMsg"}) {
        auto content = TKMessageMapper::sharedMapper().messageContentWithTypeIdentifier(name, std::string("{}"));
        ASSERT_TRUE(content) << name;
        EXPECT_EQ(content->klass().objectName, name);
    }
    // The application's background and foreground reach the facade.
    EXPECT_TRUE(TKIM::isInForeground());
    platform::NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(TKIM::isInForeground());
    platform::NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(TKIM::isInForeground());
}

TEST_F(TKIMTest, ConnectResultsReachTheLatestBlocksOnTheMainLoop) {
    // A blank token is refused at once, on the main loop, after the call returns.
    TKIM::connectWithToken("  tok-a", ok("blank"), error("blank"));
    // Nothing arrives before the main loop runs, so the refusal is queued rather than called
    // inside connectWithToken.
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0], "blank error:-1000");

    // Two connects: the second's blocks hear the answer.
    results.clear();
    TKVoipIdentity::shared().reset();
    TKIM::connectWithToken("tok-a", ok("first"), error("first"));
    // The second connect replaces the first's blocks, so only "second" outcomes may ever appear.
    TKIM::connectWithToken("tok-a", ok("second"), error("second"));
    // The calls get the token at once, the user id once the connect succeeded.
    EXPECT_EQ(TKVoipIdentity::shared().connectToken(), "tok-a");
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    // Draining the queue catches any late outcome that still reached the first pair of blocks.
    runPending();
    // rfind with position 0 acts as a starts-with test.
    for (auto& r : results) EXPECT_EQ(r.rfind("second ", 0), 0u) << r;
    EXPECT_NE(std::find(results.begin(), results.end(), "second ok:alice"), results.end());
    EXPECT_EQ(TKKitDataCenter::shareData()->currentUserId(), "alice");
    EXPECT_EQ(TKVoipIdentity::shared().currentUserId(), "alice");
}

TEST_F(TKIMTest, RemovingAConversationTellsTheListsAndDisconnectingForgetsOpenChats) {
    int cleared = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        ConverationDidClearNotification, [&](const platform::Notification&) { ++cleared; }, this);
    connect("tok-a");
    auto kit = TKIM::sharedTKIM();
    ASSERT_TRUE(kit->sendMessage(1, "bob", TKTextMessage::messageWithContent("hi"), nullptr));
    ASSERT_EQ(kit->getConversationList({1}).size(), 1u);
    // An empty target is refused and posts no clear notification.
    EXPECT_FALSE(kit->removeConversation(1, ""));
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(kit->removeConversation(1, "bob"));
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(kit->getConversationList({1}).empty());

    auto chat = kit->createPrivateChat("bob", "Bob", nullptr);
    // Registering an open chat gives disconnect a controller list that it must empty.
    TKKitDataCenter::shareData()->addConversationController(chat);
    kit->disconnect();
    EXPECT_TRUE(TKKitDataCenter::shareData()->conversationControllerList.empty());
}

TEST_F(TKIMTest, LaunchersMakeChatScreensOfTheirTypeWithTheirSwitches) {
    auto kit = TKIM::sharedTKIM();
    int completions = 0;
    auto done = [&] { ++completions; };
    // Each case pairs a launcher with the conversation type number and the settings and call
    // switches it must set; every launcher also runs its completion once.
    struct Case {
        std::shared_ptr<TKChatViewController> chat;
        std::uint64_t type;
        bool settings, voip;
    } cases[] = {
        {kit->createPrivateChat("TR1", "王老师", done), 1, false, true},
        {kit->createGroupChat("C1", "三年级二班", done), 3, true, false},
        {kit->createDiscussionChat("D1", "家长会", done), 2, true, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.chat->conversationType, c.type);
        EXPECT_EQ(c.chat->enableSettings, c.settings);
        EXPECT_EQ(c.chat->enableVoIP, c.voip);
        EXPECT_TRUE(c.chat->enableUnreadBadge);
    }
    EXPECT_EQ(cases[0].chat->currentTarget, "TR1");
    EXPECT_EQ(cases[0].chat->currentTargetName, "王老师");
    EXPECT_EQ(completions, 3);
    // A null completion still yields a chat screen.
    EXPECT_TRUE(kit->createPrivateChat("TR1", "t", nullptr));

    auto service = kit->createCustomerService("kefu114", "客服", nullptr);
    EXPECT_EQ(service->conversationType, 5u);
    EXPECT_FALSE(service->enableVoIP);
}

TEST_F(TKIMTest, TheConversationListLaunchersMakeOrPushANewList) {
    auto kit = TKIM::sharedTKIM();
    int completions = 0;
    // The completion runs once, before the call returns.
    auto list = kit->createConversationList([&] { ++completions; });
    ASSERT_TRUE(list);
    EXPECT_EQ(completions, 1);
    EXPECT_NE(kit->createConversationList(nullptr), list) << "a new list each time";

    auto home = std::make_shared<platform::ViewController>();
    auto nav = show(home);
    std::string topWhenDone;
    // The completion records the top screen's class, so it shows the list was already pushed when
    // the completion ran.
    kit->launchConversationList(home, [&] { topWhenDone = nav->topViewController()->className(); });
    ui.settle();
    EXPECT_EQ(topWhenDone, "TKChatListViewController") << "pushed before the completion runs";
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav),
              (std::vector<std::string>{"ViewController", "TKChatListViewController"}));
    // Launching from the pushed list pushes another list, making three screens on the stack.
    kit->launchConversationList(nav->topViewController(), nullptr);
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

}  // namespace
