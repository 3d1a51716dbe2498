// The conversation list, its rows and the group list, with alice's client
// connected to the messaging peers and her conversations filled by them.
#include <gtest/gtest.h>

#include "KitFixture.h"
#include "messaging/kit/ConversationListItemCell.h"
#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKGroupListViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/Clock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BadgeView.h"
#include "protocol-stack/Sockets/TmtpPacket.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

using namespace kittest;
using namespace platform;
namespace sdk = com::tokalo::sdk;

namespace {

sdk::DownStreamMessage message(const std::string& from, int type, const std::string& group, const std::string& text) {
    // The counter is static, so every built message has a later send time than the one before. The
    // last message built is the newest.
    static std::int64_t sent = 1700000000000;
    sdk::DownStreamMessage m;
    m.set_fromuserid(from);
    m.set_type(sdk::ChannelType(type));
    // A group id is set only for a non-empty group.
    if (!group.empty()) m.set_groupid(group);
    m.set_objectname("TK:TxtMsg");
    m.set_content("{\"content\":\"" + text + "\"}");
    m.set_sendtime(++sent);
    m.set_flags(0x31);
    return m;
}

// Fixture for the conversation list: the provider names bob and two groups and serves as the user
// and group fetcher. Tests connect alice through connectWith.
class ConversationListTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        provider_->users = {{"bob", "Bob Lee"}};
        provider_->groups = {{"g1", "三年级二班"}, {"g2", "一年级五班"}};
        TKIM::setUserInfoFetcherWithDelegate(provider_, true);
        TKIM::setGroupInfoFetcherWithDelegate(provider_);
    }
    // Alice connected with these messages pulled.
    // (The deliveries are paced on the clock: it runs until the last is out.)
    void connectWith(const std::vector<sdk::DownStreamMessage>& messages) {
        // Each TKDidReceiveMessageNotification post is counted under an observer keyed by the
        // counter's address.
        std::atomic<std::size_t> delivered{0};
        NotificationCenter::defaultCenter().addObserver(
            TKDidReceiveMessageNotification, [&](const Notification&) { ++delivered; }, &delivered);
        // The messages are queued on the peer before connecting, so they come with the login's
        // pull.
        for (auto& m : messages) tmtp_.addMessage("alice", m);
        connect("tok-a");
        bool all = tickUntil([&] { return delivered == messages.size(); });
        // The observer is removed before the assertion, because a failing ASSERT returns. A
        // left-behind observer would still point at the dead local counter.
        NotificationCenter::defaultCenter().removeObserver(&delivered);
        ASSERT_TRUE(all);
    }
    // One string per row of section 0: name, last message and badge, joined by "|". The badge is
    // "-" when it is absent or hidden. Cells that are not conversation cells are skipped.
    std::vector<std::string> rowTexts(TableView& table) {
        std::vector<std::string> out;
        for (int i = 0; i < table.numberOfRows(0); ++i) {
            auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(table.cellForRow({0, i}));
            if (!cell) continue;
            std::string badge = cell->bubbleTip && !cell->bubbleTip->hidden ? cell->bubbleTip->text : "-";
            out.push_back(cell->userNameLabel->text + "|" + cell->lastMsgLabel->text + "|" + badge);
        }
        return out;
    }
    // Created with the fixture, so SetUp can fill it before registering it.
    std::shared_ptr<Provider> provider_ = std::make_shared<Provider>();
};

TEST(BadgeRuleTest, CountsUpTo99ShowDigitsThenDots) {
    struct {
        std::int64_t count;
        const char* text;
    } cases[] = {{-1, ""}, {0, ""}, {1, "1"}, {99, "99"}, {100, "···"}, {5000, "···"}};
    for (auto& c : cases) EXPECT_EQ(BadgeView::textForCount(c.count), c.text) << c.count;
    auto parent = std::make_shared<View>(Rect(9, 11, 42, 42));
    auto badge = BadgeView::attachedTo(parent);
    badge->setCount(7);
    EXPECT_FALSE(badge->hidden);
    // On a 42-point parent the badge is 24 high, lifted 12 above the parent's top, and centred on
    // its right edge at x 42.
    EXPECT_EQ(badge->frame().y(), -12);
    EXPECT_EQ(badge->frame().height(), 24);
    EXPECT_DOUBLE_EQ(badge->frame().x() + badge->frame().width() / 2, 42);
    badge->setCount(0);
    EXPECT_TRUE(badge->hidden);
}

TEST_F(ConversationListTest, RowsFoldTheGroupsAndDeletingTheGroupRowRemovesOnlyItsOwnGroup) {
    // bob sends two private messages, g1 two and g2 three. Every message arrives unread.
    connectWith({message("bob", 1, "", "m1"), message("bob", 1, "", "m2"), message("carol", 3, "g1", "g1a"),
                 message("carol", 3, "g1", "g1b"), message("dan", 3, "g2", "g2a"), message("dan", 3, "g2", "g2b"),
                 message("dan", 3, "g2", "g2c")});
    auto list = std::make_shared<TKChatListViewController>();
    auto nav = show(list);
    ui.run();
    auto rows = rowTexts(*list->conversationListView);
    ASSERT_EQ(rows.size(), 2u) << ui.dump();
    std::sort(rows.begin(), rows.end());
    // All groups fold into one row showing the newest group message, g2c. Its badge adds 2 and 3
    // to make 5. The rows are sorted because their order is not under test.
    EXPECT_EQ(rows, (std::vector<std::string>{"Bob Lee|m2|2", "我的群组|g2c|5"}));
    EXPECT_TRUE(ui.sees("会 话"));

    // The group row opens the group list with each group's own name.
    int groupRow = list->conversationStore[0]->conversationType == 3 ? 0 : 1;
    ASSERT_TRUE(ui.tapRow(*list->conversationListView, {0, groupRow}));
    ui.settle();
    auto groups = std::dynamic_pointer_cast<TKGroupListViewController>(nav->topViewController());
    ASSERT_TRUE(groups);
    ui.run();
    auto groupRows = rowTexts(*groups->conversationListView);
    std::sort(groupRows.begin(), groupRows.end());
    // In the group list, each group shows its own name and its own count.
    EXPECT_EQ(groupRows, (std::vector<std::string>{"一年级五班|g2c|3", "三年级二班|g1b|2"}));
    ASSERT_TRUE(ui.tapBack(*nav));
    ui.settle();

    // Deleting the folded row removes the group it is (the newest, g2) and
    // leaves the row's place at once; the other group folds into the row again
    // at the next reading, and its messages are still there.
    groupRow = list->conversationStore[0]->conversationType == 3 ? 0 : 1;
    // The folded row stands for the group with the newest message, g2.
    ASSERT_EQ(list->conversationStore[static_cast<std::size_t>(groupRow)]->targetId, "g2");
    // Menu index 1 is the delete entry.
    list->menuChooseIndex(groupRow, 1);
    ui.settle();
    EXPECT_EQ(rowTexts(*list->conversationListView), (std::vector<std::string>{"Bob Lee|m2|2"}));
    list->refreshMessageList();
    ui.run();
    rows = rowTexts(*list->conversationListView);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Bob Lee|m2|2", "我的群组|g1b|2"}));
    // Only g1 is left among the stored group conversations.
    auto left = TKIM::sharedTKIM()->getConversationList({3});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->targetId, "g1");

    // Deleting the last rows shows the empty picture.
    list->menuChooseIndex(1, 1);
    ui.settle();
    list->menuChooseIndex(0, 1);
    ui.settle();
    EXPECT_TRUE(TKIM::sharedTKIM()->getConversationList({1, 3}).empty());
    // With no rows left, the empty view is added by its tag and the table is hidden.
    auto empty = list->view()->viewWithTag(TKConversationListScreen::kEmptyViewTag);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(list->conversationListView->hidden);
}

TEST_F(ConversationListTest, AReceivedBatchReloadsOnceAtItsLastMessageAndOpeningAChatClearsItsCount) {
    connectWith({message("bob", 1, "", "m1")});
    auto list = std::make_shared<TKChatListViewController>();
    auto nav = show(list);
    EXPECT_EQ(rowTexts(*list->conversationListView), (std::vector<std::string>{"Bob Lee|m1|1"}));

    // Four more arrive live: each is the last of its batch and reloads the list.
    for (int i = 2; i <= 5; ++i) tmtp_.deliverTo("alice", message("bob", 1, "", "m" + std::to_string(i)));
    // The unread count is stored before the list reloads, so the test waits first for the count
    // and then for the row.
    ASSERT_TRUE(tickUntil([] { return TKIM::sharedTKIM()->getUnreadCount(1, "bob") == 5; }));
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return rowTexts(*list->conversationListView) == std::vector<std::string>{"Bob Lee|m5|5"};
    }));

    // A batch reloads once, at its last message.
    auto bob = TKIMClient::sharedTKIMClient().getLatestMessages(1, "bob", 1);
    ASSERT_TRUE(bob && !bob->empty());
    auto& table = *list->conversationListView;
    std::size_t cells = table.cellsRequested();
    for (std::int64_t left = 3; left >= 1; --left)
        NotificationCenter::defaultCenter().post(TKDidReceiveMessageNotification, (*bob)[0], {{"left", left}});
    ui.run();
    // While "left" is above zero, nothing reloads and no cell is requested.
    EXPECT_EQ(table.cellsRequested(), cells);
    NotificationCenter::defaultCenter().post(TKDidReceiveMessageNotification, (*bob)[0], {{"left", std::int64_t{0}}});
    ui.run();
    // "left" 0 reloads the single row, which requests one cell.
    EXPECT_EQ(table.cellsRequested(), cells + 1);

    // The row opens bob's chat with the name the row found; leaving clears the count.
    ASSERT_TRUE(ui.tapRow(*list->conversationListView, {0, 0}));
    ui.settle();
    auto chat = std::dynamic_pointer_cast<TKChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->currentTarget, "bob");
    // The chat takes the name the row found through the provider.
    EXPECT_EQ(chat->currentTargetName, "Bob Lee");
    EXPECT_TRUE(ui.findTextContaining("m5"));
    ASSERT_TRUE(ui.tapBack(*nav));
    ui.settle();
    // Returning from the chat clears bob's count, so his badge is hidden and the total unread is
    // zero.
    EXPECT_EQ(rowTexts(*list->conversationListView), (std::vector<std::string>{"Bob Lee|m5|-"}));
    EXPECT_EQ(TKIM::sharedTKIM()->getTotalUnreadCount(), 0);
}

// A long batch (thousands of missed messages pulled and delivered one by
// one for many seconds) shows as it is stored: a conversation that came in
// early in the batch is listed within a second, not only when the batch
// ends; the refreshes are at most one a second, and the last message still
// refreshes at once.
TEST_F(ConversationListTest, AConversationPulledEarlyInALongBatchIsListedWithinASecond) {
    connectWith({message("bob", 1, "", "m1")});
    auto list = std::make_shared<TKChatListViewController>();
    show(list);
    auto& table = *list->conversationListView;
    auto& client = TKIMClient::sharedTKIMClient();
    auto deliver = [&](const std::string& from, const std::string& text, std::int64_t left) {
        // The message is inserted straight into the client store, then announced with its "left"
        // count as a pulled message would be.
        auto m = client.insertMessage(1, from, from, TKTextMessage::messageWithContent(text));
        NotificationCenter::defaultCenter().post(TKDidReceiveMessageNotification, m, {{"left", left}});
    };
    // carol's message opens a batch with 5000 still to come.
    deliver("carol", "早上好", 5000);
    ui.run();
    const std::size_t cells = table.cellsRequested();
    // Nine more come, with left 4999 down to 4991, all at the same moment on the clock.
    for (std::int64_t left = 4999; left > 4990; --left) deliver("bob", "第" + std::to_string(left) + "条", left);
    ui.run();
    EXPECT_EQ(table.cellsRequested(), cells) << "nothing reloads before a second has passed";
    ui.advance(TKChatListViewController::kBatchRefreshSeconds);
    // After kBatchRefreshSeconds, one refresh lists carol beside bob even though the batch has not
    // ended.
    ASSERT_EQ(table.numberOfRows(0), 2) << "carol is listed while the batch goes on";
    const std::size_t afterOne = table.cellsRequested();
    EXPECT_GT(afterOne, cells);
    ui.advance(5);
    EXPECT_EQ(table.cellsRequested(), afterOne) << "no refresh is left waiting once shown";

    // left 0 marks the end of the batch, and it refreshes without waiting.
    deliver("bob", "最后一条", 0);
    ui.run();
    EXPECT_GT(table.cellsRequested(), afterOne) << "the batch's last message refreshes at once";
    // The newest row comes first, and it starts with bob's last message.
    EXPECT_EQ(rowTexts(table).front().rfind("Bob Lee|最后一条|", 0), 0u) << rowTexts(table).front();
}

TEST_F(ConversationListTest, ConnectionStatusesMoveTheHeaderAndALoginElsewhereOffersToReconnect) {
    connectWith({message("bob", 1, "", "m1")});
    auto list = std::make_shared<TKChatListViewController>();
    show(list);
    // Statuses are posted as int64 values on the connection-state notification.
    auto post = [](std::int64_t status) {
        NotificationCenter::defaultCenter().post(KConnectionStateChangeNotification, status);
    };
    post(1);
    ui.settle();
    auto header = list->view()->viewWithTag(TKConversationListScreen::kNetworkHeaderTag);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().y(), 0);
    // Status 1 shows the network header at y 0 and pushes the table down to y 33.
    EXPECT_EQ(list->conversationListView->frame().y(), 33);
    EXPECT_TRUE(ui.sees("网络连接不可用，请设置网络。"));
    post(4);
    ui.settle();
    // Status 4 removes the header and puts the table back at y 0.
    EXPECT_FALSE(list->view()->viewWithTag(TKConversationListScreen::kNetworkHeaderTag));
    EXPECT_EQ(list->conversationListView->frame().y(), 0);
    post(2);
    ui.run();
    // Status 2 raises no alert. Status 6 is the one that offers to reconnect.
    EXPECT_FALSE(ui.alert());

    int before = tmtp_.connections();
    post(6);
    ui.run();
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "您已下线，重新连接？" [取消] [确定])");
    ASSERT_TRUE(ui.pressAlertButton("确定"));
    // Confirming makes a new connection, which the peer counts.
    EXPECT_TRUE(tickUntil([&] { return tmtp_.connections() > before; }));
}

TEST_F(ConversationListTest, SwipingOpensTheRowMenuAndTheOverlaySwallowsOtherTouches) {
    connectWith({message("bob", 1, "", "m1"), message("carol", 1, "", "c1")});
    auto list = std::make_shared<TKChatListViewController>();
    auto nav = show(list);
    auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(list->conversationListView->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    // The cell's first gesture recognizer is its pan, and drag replays the given offsets.
    auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(cell->gestureRecognizers().at(0));
    ASSERT_TRUE(pan);

    // A 15-point drag snaps back; a vertical one never moves the face.
    pan->drag({{-15, 0}});
    ui.settle();
    EXPECT_EQ(cell->cellView->frame().x(), 0);
    EXPECT_FALSE(list->isEditing);
    pan->drag({{-2, 30}});
    ui.settle();
    EXPECT_EQ(cell->cellView->frame().x(), 0);

    // 25 points open it: the menu shows and the list is editing.
    pan->drag({{-25, 0}});
    ui.settle();
    // Opening slides the face to -160, shows the menu and puts the list into editing.
    EXPECT_EQ(cell->cellView->frame().x(), -160);
    EXPECT_TRUE(list->isEditing);
    ASSERT_TRUE(list->overLayView);
    EXPECT_FALSE(cell->menuView->hidden);
    // A touch outside the open row closes the menu and goes nowhere else.
    auto hit = list->overLayView->hitTest(Point(100, 400));
    // The overlay takes the touch itself. That closes the row, and no chat is pushed, so the stack
    // stays at one screen.
    EXPECT_EQ(hit, list->overLayView);
    ui.settle();
    EXPECT_EQ(cell->cellView->frame().x(), 0);
    EXPECT_FALSE(list->isEditing);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    // Past 180 points the face stops, then settles open; "删除" removes the row.
    pan->drag({{-100, 0}, {-150, 0}});
    // -160 is kept while the drag goes on.
    EXPECT_EQ(cell->cellView->frame().x(), -160);
    ui.settle();
    // The target is noted before deleting, to check that the remaining row is the other one.
    std::string removed = list->conversationStore[0]->targetId;
    ASSERT_TRUE(ui.tap(ui.findText("删除")));
    ui.settle();
    ASSERT_EQ(list->conversationStore.size(), 1u);
    EXPECT_NE(list->conversationStore[0]->targetId, removed);
}

TEST_F(ConversationListTest, ALateTitleNeverLandsOnAReusedRowAndBlockedChatsShowTheirMark) {
    // dora's name exists only on the server, so her title needs a server lookup. bob's comes from
    // the provider.
    tmtp_.social.setUserProfile("dora", "Dora Server", "");
    connectWith({message("bob", 1, "", "m1"), message("dora", 1, "", "d1")});
    auto conversations = TKIM::sharedTKIM()->getConversationList({1});
    auto dora =
        *std::find_if(conversations.begin(), conversations.end(), [](auto& c) { return c->targetId == "dora"; });
    auto bob = *std::find_if(conversations.begin(), conversations.end(), [](auto& c) { return c->targetId == "bob"; });

    // One cell asked about dora (a server lookup), then reused for bob.
    auto cell = std::make_shared<ConversationListItemCell>(CellStyle::Subtitle, "c");
    // The cell is set up for dora and asks for her name, then is reused for bob before the answer
    // comes.
    cell->setTkConversation(dora);
    cell->configWithData(0, {"置顶", "删除"}, Rect(0, 0, 320, 65));
    cell->setUserNameLabelTextWithUserId("dora", 1);
    cell->setTkConversation(bob);
    cell->configWithData(0, {"置顶", "删除"}, Rect(0, 0, 320, 65));
    cell->setUserNameLabelTextWithUserId("bob", 1);
    // The late answer does update dora's conversation, but the reused cell keeps bob's name.
    ASSERT_TRUE(tickUntil([&] { return dora->conversationTitle == "Dora Server"; }));
    ui.run();
    EXPECT_EQ(cell->userNameLabel->text, "Bob Lee");
    EXPECT_EQ(bob->conversationTitle, "Bob Lee");

    // An empty name shows the id; a discussion without a name and without an
    // answer shows "讨论组"; the group row is "我的群组".
    provider_->users["erin"] = "";
    auto erin = std::make_shared<TKConversation>();
    erin->targetId = "erin";
    cell->setTkConversation(erin);
    cell->configWithData(0, {"置顶", "删除"}, Rect(0, 0, 320, 65));
    cell->setUserNameLabelTextWithUserId("erin", 1);
    ui.run();
    EXPECT_EQ(cell->userNameLabel->text, "用户 erin");
    cell->setUserNameLabelTextWithUserId("g1", 3);
    // For type 3 the group row's name is set at once, with no lookup.
    EXPECT_EQ(cell->userNameLabel->text, "我的群组");
    // "nope" is not a stored discussion, so once its lookup has no answer the default name shows.
    cell->setUserNameLabelTextWithUserId("nope", 2);
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return cell->userNameLabel->text == "讨论组";
    }));

    // Blocked notifications put the do-not-disturb mark on the row.
    std::atomic<int> set{0};
    TKIMClient::sharedTKIMClient().setConversationNotificationStatus(
        1, "bob", true, [&](bool) { set = 1; }, [&](int32_t) { set = 2; });
    ASSERT_TRUE(eventually([&] { return set == 1; }));
    cell->setTkConversation(bob);
    cell->configWithData(0, {"置顶", "删除"}, Rect(0, 0, 320, 65));
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return cell->blockMark != nullptr;
    }));
    // The mark is 12 points square, 24 from the right of the 320-wide cell (x 296), at y 36.
    EXPECT_EQ(cell->blockMark->frame(), Rect(320 - 24, 36, 12, 12));
}

TEST_F(ConversationListTest, APoppedGroupListNoLongerHearsStatusesAndNewRowsAreNeverHidden) {
    connectWith({message("carol", 3, "g1", "g1a")});
    auto list = std::make_shared<TKChatListViewController>();
    auto nav = show(list);
    ASSERT_TRUE(ui.tapRow(*list->conversationListView, {0, 0}));
    ui.settle();
    auto groups = std::dynamic_pointer_cast<TKGroupListViewController>(nav->topViewController());
    ASSERT_TRUE(groups);

    // Deleting its only row shows the picture; a new group message brings a row back into view.
    groups->menuChooseIndex(0, 1);
    ui.settle();
    EXPECT_TRUE(groups->view()->viewWithTag(TKConversationListScreen::kEmptyViewTag));
    tmtp_.deliverTo("alice", message("dan", 3, "g2", "g2a"));
    ASSERT_TRUE(tickUntil([] { return !TKIM::sharedTKIM()->getConversationList({3}).empty(); }));
    // Refreshing after the new g2 message removes the empty view, shows the table and stores one
    // group.
    groups->refreshGroupList();
    EXPECT_FALSE(groups->view()->viewWithTag(TKConversationListScreen::kEmptyViewTag));
    EXPECT_FALSE(groups->conversationListView->hidden);
    EXPECT_EQ(groups->groupStore.size(), 1u);

    // While shown it hears a login elsewhere; popped, it no longer does
    // (the Message tab's list, shown again, does).
    tmtp_.sendDisconnect(1);
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return ui.alert() != nullptr;
    }));
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "您已下线，重新连接？" [取消] [确定])");
    auto askedBy = [&] {
        // The alert holds its delegate weakly, and lock returns null once that screen is gone.
        auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
        return alert ? alert->delegate.lock() : nullptr;
    };
    EXPECT_EQ(askedBy(), std::static_pointer_cast<AlertViewDelegate>(groups));
    ASSERT_TRUE(ui.pressAlertButton("取消"));
    // alice reconnects so that the second disconnect has a connection to cut.
    connect("tok-a");
    ASSERT_TRUE(ui.tapBack(*nav));
    ui.settle();
    tmtp_.sendDisconnect(1);
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return ui.alert() != nullptr;
    }));
    // Once the group list is popped, the list asks instead.
    EXPECT_EQ(askedBy(), std::static_pointer_cast<AlertViewDelegate>(list));
}

// Opens the menu of the list's row `row` with a finger's swipe.
void swipeOpen(TKChatListViewController& list, int row, testsupport::ScreenDriver& ui) {
    // Because the helper's ASSERTs return only from this void helper, a caller goes on after a
    // failure here.
    auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(list.conversationListView->cellForRow({0, row}));
    ASSERT_TRUE(cell);
    auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(cell->gestureRecognizers().at(0));
    ASSERT_TRUE(pan);
    // A 25-point drag is enough to open the menu, as the swipe test shows.
    pan->drag({{-25, 0}});
    ui.settle();
    ASSERT_FALSE(cell->menuView->hidden);
}

TEST_F(ConversationListTest, PinningPutsARowFirstAndItsMenuThenOffersToUnpin) {
    provider_->users["carol"] = "Carol";
    connectWith({message("bob", 1, "", "m1"), message("carol", 1, "", "c1")});
    auto list = std::make_shared<TKChatListViewController>();
    show(list);
    auto& table = *list->conversationListView;
    // carol's message is newer, so her row comes first.
    ASSERT_EQ(rowTexts(table), (std::vector<std::string>{"Carol|c1|1", "Bob Lee|m1|1"}));

    swipeOpen(*list, 1, ui);
    // Pinning moves bob to the top, stores isTop and closes the menu.
    ASSERT_TRUE(ui.tap(ui.findText("置顶"))) << ui.dump();
    ui.settle();
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"Bob Lee|m1|1", "Carol|c1|1"}));
    EXPECT_TRUE(TKIMClient::sharedTKIMClient().getConversation(1, "bob")->isTop);
    EXPECT_FALSE(list->isEditing);

    // The pinned row's menu says "取消", which unpins it.
    swipeOpen(*list, 0, ui);
    // A pinned row's menu has no pin entry. The entry in its place unpins the row.
    EXPECT_FALSE(ui.findText("置顶"));
    ASSERT_TRUE(ui.tap(ui.findText("取消")));
    ui.settle();
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"Carol|c1|1", "Bob Lee|m1|1"}));
    EXPECT_FALSE(TKIMClient::sharedTKIMClient().getConversation(1, "bob")->isTop);
}

TEST_F(ConversationListTest, ADraftShowsInRedInsteadOfTheLastMessage) {
    connectWith({message("bob", 1, "", "m1")});
    auto& client = TKIMClient::sharedTKIMClient();
    // The draft is saved before the list is created, so the first reading shows it.
    ASSERT_TRUE(client.saveTextMessageDraft(1, "bob", "明天见"));
    auto list = std::make_shared<TKChatListViewController>();
    show(list);
    auto& table = *list->conversationListView;
    // The draft marker takes the place of the last message. The unread badge stays at 1.
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"Bob Lee|［草稿］|1"}));
    auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(table.cellForRow({0, 0}));
    EXPECT_EQ(cell->lastMsgLabel->textColor, Color::red());

    ASSERT_TRUE(client.clearTextMessageDraft(1, "bob"));
    list->refreshMessageList();
    ui.run();
    EXPECT_EQ(rowTexts(table), (std::vector<std::string>{"Bob Lee|m1|1"}));
    cell = std::dynamic_pointer_cast<ConversationListItemCell>(table.cellForRow({0, 0}));
    // Without a draft, the last message shows in gray 140, 140, 140.
    EXPECT_EQ(cell->lastMsgLabel->textColor, Color::rgb(140, 140, 140));
}

TEST_F(ConversationListTest, ChosenPeopleStartADiscussionAndARefusedCreationSaysSo) {
    connectWith({message("bob", 1, "", "m1")});
    auto list = std::make_shared<TKChatListViewController>();
    auto nav = show(list);
    std::vector<std::shared_ptr<TKUserInfo>> people{TKUserInfo::initWithUserId("bob", "Bob Lee", ""),
                                                    TKUserInfo::initWithUserId("carol", "Carol", "")};

    // Status 1 on the creation topic makes the service refuse to create the discussion.
    tmtp_.setTopicStatus("crDiz", 1);
    list->didSelectedPersons(people);
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return ui.alert() != nullptr;
    }));
    auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, "创建讨论组失败");
    EXPECT_EQ(alert->title, "");
    ASSERT_TRUE(ui.pressAlertButton("确定"));
    // A refused creation pushes no chat, so the stack stays at the list.
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "no chat for a discussion that was not made";

    tmtp_.setTopicStatus("crDiz", -1);
    // -1 lets creation answer normally.
    list->didSelectedPersons(people);
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return nav->viewControllers().size() == 2;
    }));
    ui.settle();
    auto chat = std::dynamic_pointer_cast<TKChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->conversationType, 2u);
    // The chat is a discussion named from the chosen people, joined by a comma in the order given.
    EXPECT_EQ(chat->currentTargetName, "Bob Lee,Carol");
    EXPECT_FALSE(ui.alert());
}

TEST_F(ConversationListTest, AnIncomingCallOpensItsScreenOnlyWithinAMinuteOfItsSending) {
    std::vector<std::string> opened;
    // The hook records each call's session id and returns a bare screen for the kit to present.
    TKIM::incomingCallScreen() = [&](std::shared_ptr<TKVoipCallMessage> call, const std::string& from) {
        opened.push_back(call->sessionId.value_or(""));
        return std::make_shared<ViewController>();
    };
    auto list = std::make_shared<TKChatListViewController>();
    show(list);
    auto now = static_cast<std::int64_t>(platform::clock().now());
    auto callSent = [&](const std::string& session, std::int64_t secondsAgo) {
        auto call = TKVoipCallMessage::messageWithProperties(platform::Json{{"sessionId", session}});
        auto m = std::make_shared<TKMessage>();
        m->conversationType = 1;
        m->targetId = "bob";
        m->content = call;
        // sentTime is in milliseconds, counted back from the clock's current second.
        m->sentTime = (now - secondsAgo) * 1000;
        NotificationCenter::defaultCenter().post(TKDidReceiveMessageNotification, m, {{"left", std::int64_t{0}}});
        ui.settle();
    };
    callSent("s59", 59);
    callSent("s60", 60);
    callSent("s61", 61);
    // Only the call 59 seconds old opens. At 60 seconds and beyond none does.
    EXPECT_EQ(opened, std::vector<std::string>{"s59"});
    list->dismissViewController(false);
    // The presented call screen is dismissed before the next call is checked.
    if (auto* nav = list->navigationController()) nav->dismissViewController(false);
    ui.settle();

    // No second call screen while a call runs.
    TKKitUtility::setVoipRunning(true);
    callSent("busy", 1);
    TKKitUtility::setVoipRunning(false);
    EXPECT_EQ(opened, std::vector<std::string>{"s59"});
    // The hook is cleared because it captures this test's local vector.
    TKIM::incomingCallScreen() = nullptr;
}

}  // namespace

// The messages missed meanwhile come in one answer over what the transport
// takes (the wire cannot page them): every connection is cut when the
// answer's head arrives. The connection keeper, as the application runs it,
// no longer reconnects every few seconds, and the Message tab says so once,
// in words a parent understands.
TEST_F(ConversationListTest, ABacklogTooLargeToReceiveSlowsTheReconnectsAndIsSaidOnce) {
    auto list = std::make_shared<TKChatListViewController>();
    show(list);
    // The peer announces a pull answer one byte over the transport's maximum, which cuts every
    // connection when the answer's head arrives.
    tmtp_.pullAnswerAnnounced = kTmtpMaxAnswerLength + 1;
    TKIM::connectWithToken(
        "tok-a", [](const std::string&) {}, [](std::int64_t) {});
    // The test waits for the first connection before running the clock.
    ASSERT_TRUE(runUntil([&] { return tmtp_.connections() >= 1; }));
    // 90 s on the clock, the main loop running.
    for (double t = 0; t < 90; t += 0.25) {
        // The clock moves 0.25 s at a time, and the main loop runs briefly after each step, so
        // timers and the screen both advance.
        advance(0.25);
        runUntil([] { return false; }, 0.01);
    }
    runUntil([] { return false; }, 0.2);
    // The count and the banner are captured before the status is hidden.
    const int connections = tmtp_.connections();
    const bool said = ui.sees(TKConversationListScreen::kBacklogTooLargeText);
    // Said once: hidden, it does not come back with the next connections.
    list->hideNetworkStatus();
    ui.settle();
    for (double t = 0; t < 130; t += 0.25) {
        advance(0.25);
        runUntil([] { return false; }, 0.01);
    }
    const int later = tmtp_.connections();
    const bool saidAgain = ui.sees(TKConversationListScreen::kBacklogTooLargeText);
    // Disconnecting stops the keeper's reconnects once the counts are taken.
    TKIM::sharedTKIM()->disconnect(false);
    // 2, 4, 8, 16, 32 and 60 s apart at most.
    EXPECT_LE(connections, 8);
    EXPECT_LE(later - connections, 3);
    EXPECT_TRUE(said);
    EXPECT_FALSE(saidAgain);
}
