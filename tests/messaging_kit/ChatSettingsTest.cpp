// The chat settings, rename and person picker screens against the messaging
// peers: the rows of each conversation type, the member grid, the switches
// and what reaches the service (a refused change puts the switch back),
// clearing and leaving, removing and inviting members, renaming with its
// refusals, the picker's pinyin sections, selection and member limit, and
// the conversation list's add button that starts a chat from the picker.
#include "messaging/kit/TKChatSettingViewController.h"

#include <gtest/gtest.h>

#include "KitFixture.h"
#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/lib/TKTextMessage.h"
#include "platform/Pinyin.h"
#include "platform/Screen.h"

using namespace platform;
using kittest::Provider;

namespace {

// Fixture for the settings and picker screens: a 320 by 568 screen, one provider that serves both
// user names and friends, and alice connected as the current user. Its helpers read the settings
// screen back as row titles and grid tile ids.
class ChatSettingsTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The frame expectations below depend on this 320-point width, for example four member
        // tiles to a row.
        Screen::setBounds({0, 0, 320, 568});
        provider = std::make_shared<Provider>();
        // These four users are also the picker's friends. dave's name starts with a digit, so the
        // picker files him under "#", the 27th section.
        provider->users = {{"bob", "张三"}, {"carol", "李四"}, {"dave", "1号"}, {"erin", "吕布"}};
        TKKitDataCenter::setUserInfoProvider(provider);
        TKKitDataCenter::setFriendsProvider(provider);
        connect("tok-a");
        // alice is the current user. The delete tile never marks her, and the picker's member
        // limit keeps a place for her.
        TKKitDataCenter::shareData()->setCurrentUserId("alice");
    }
    void TearDown() override {
        // The screens are released before the base fixture's teardown runs.
        settings.reset();
        nav.reset();
        KitTest::TearDown();
    }

    // The settings of a conversation on top of a list and its chat screen.
    void open(std::uint64_t type, const std::string& target) {
        // base is the plain bottom screen of the stack. Leaving a discussion is expected to pop
        // back to it, past the chat.
        base = std::make_shared<ViewController>();
        nav = show(base);
        // A private chat is pushed for every type, so a chat screen always sits between base and
        // the settings.
        chat = TKIM::sharedTKIM()->createPrivateChat(target, "chat", nullptr);
        nav->pushViewController(chat, false);
        // settingsFor builds the screen for the given conversation type. The rows, title and grid
        // all follow from that type.
        settings = TKChatSettingViewController::settingsFor(target, type);
        nav->pushViewController(settings, false);
        // Both pushes run without animation. Settling lets their layout and the settings' first
        // loads run.
        ui.settle();
    }
    // Takes one title per cell: the first non-empty label in its content view. The discussion name
    // label is skipped, because it holds the name's value rather than the row's title.
    std::vector<std::string> rowTitles() {
        std::vector<std::string> titles;
        for (auto& cell : settings->cellArray)
            for (auto& v : cell->contentView()->subviews())
                if (auto l = std::dynamic_pointer_cast<Label>(v);
                    l && !l->text.empty() && l != settings->discussionNameLabel) {
                    titles.push_back(l->text);
                    break;
                }
        return titles;
    }
    std::vector<std::string> tileIds() {
        std::vector<std::string> ids;
        // Type 1 tiles are the grid's buttons, with tag 100 for add ("+") and any other tag for
        // delete ("-"). Every other tile stands for a member and gives its user id.
        for (auto& t : settings->iconArray) ids.push_back(t->type == 1 ? (t->tag == 100 ? "+" : "-") : t->userId);
        return ids;
    }
    // Returns the first tile with that user id, or nullptr. Callers that dereference it expect the
    // member to be in the grid.
    std::shared_ptr<SettingMemberTile> tile(const std::string& id) {
        for (auto& t : settings->iconArray)
            if (t->userId == id) return t;
        return nullptr;
    }
    void discussion(const std::string& creator, std::vector<std::string> members, int inviteStatus,
                    const std::string& id = "diz-9") {
        // Stores a discussion on the social peer under a fixed name. In the tests below,
        // inviteStatus 0 lets members invite and 1 does not.
        tmtp_.social.putDiscussion({id, "家长群", creator, std::move(members), inviteStatus});
    }

    std::shared_ptr<Provider> provider;
    std::shared_ptr<ViewController> base;
    std::shared_ptr<TKChatViewController> chat;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<TKChatSettingViewController> settings;
};

TEST_F(ChatSettingsTest, EachTypeShowsItsRowsAndTitle) {
    struct Case {
        std::uint64_t type;
        std::vector<std::string> rows;
        const char* title;
    };
    // Types 1, 3, 5 and 4, all opened on bob with no discussion stored. Each case sets the row
    // titles and the navigation title it expects.
    const Case cases[] = {
        {1, {"置顶聊天", "新消息通知", "清空聊天记录"}, "设置"},
        {3, {"置顶聊天", "新消息通知", "清空聊天记录"}, "群消息设置"},
        {5, {"新消息通知", "清空客服记录"}, "客服消息设置"},
        {4, {"讨论组名称", "置顶聊天", "新消息通知", "开放成员邀请", "清空聊天记录"}, "设置"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each pass builds a fresh stack, so nothing from the previous case stays on screen.
        open(c.type, "bob");
        EXPECT_EQ(rowTitles(), c.rows);
        auto title = std::dynamic_pointer_cast<Label>(settings->navigationItem().titleView);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text, c.title);
        // Only a private chat has a grid: the peer and the add tile.
        EXPECT_EQ(tileIds(), c.type == 1 ? std::vector<std::string>({"bob", "+"}) : std::vector<std::string>{});
        // No case here has a footer, because no discussion was loaded for these types.
        EXPECT_EQ(settings->tableView->tableFooterView(), nullptr);
    }
}

TEST_F(ChatSettingsTest, PinAndNotificationsReachTheServiceAndARefusedChangePutsTheSwitchBack) {
    // The chat with bob is stored.
    TKIM::sharedTKIM()->sendMessage(1, "bob", TKTextMessage::messageWithContent("在吗"), nullptr);
    ASSERT_TRUE(tickUntil([] { return TKIMClient::sharedTKIMClient().getConversation(1, "bob") != nullptr; }));
    open(1, "bob");
    // The notification switch only turns on once the stored notification status has loaded, so the
    // test waits for it.
    ASSERT_TRUE(tickUntil([&] { return settings->messageControl->isOn(); }));
    EXPECT_FALSE(settings->TopControl->isOn());
    // The peer's name comes from the provider.
    EXPECT_EQ(tile("bob")->nameLabel->text, "张三");

    settings->TopControl->simulateToggle();
    // Running the main loop lets the pin call's answer reach the stored conversation.
    ui.run();
    EXPECT_TRUE(TKIMClient::sharedTKIMClient().getConversation(1, "bob")->isTop);

    settings->messageControl->simulateToggle();
    ui.run();
    // The switch turns off before the service answers. The blocked set then gains "P:bob", and the
    // answer leaves the switch off.
    EXPECT_FALSE(settings->messageControl->isOn());
    ASSERT_TRUE(tickUntil([&] { return tmtp_.social.blockedPushes("alice").count("P:bob") == 1; }));
    ui.run();
    EXPECT_FALSE(settings->messageControl->isOn());

    tmtp_.setTopicStatus("unblkPPush", 500);
    settings->messageControl->simulateToggle();
    EXPECT_TRUE(settings->messageControl->isOn());
    ASSERT_TRUE(tickUntil([&] {
        // The switch is reset on the main loop, so each tick runs the loop before checking.
        ui.run();
        return !settings->messageControl->isOn();
    }));
    // Because of the refusal, bob is still blocked exactly once.
    EXPECT_EQ(tmtp_.social.blockedPushes("alice").count("P:bob"), 1u);
}

TEST_F(ChatSettingsTest, ClearingAsksFirstThenEmptiesTheHistoryAndTellsTheChatScreens) {
    // For type 5 the clear row is the second row, {0, 1}.
    open(5, "bob");
    int heard = 0;
    NotificationCenter::defaultCenter().addObserver(
        KNotificationClearConversationMessage,
        [&](const Notification& n) {
            // The notification carries the settings screen itself as a shared_ptr. objectAs yields
            // null if the object has another type.
            auto* screen = n.objectAs<std::shared_ptr<TKChatSettingViewController>>();
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ((*screen)->targetId, "bob");
            EXPECT_EQ((*screen)->conversationType, 5u);
            ++heard;
        },
        this);
    ui.tapRow(*settings->tableView, {0, 1});
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(ui.alert()->title, "清空聊天记录");
    // Cancelling posts nothing. Only confirming reaches the observer, and it does so exactly once.
    ui.pressAlertButton("取消");
    EXPECT_EQ(heard, 0);
    ui.tapRow(*settings->tableView, {0, 1});
    ui.pressAlertButton("确定");
    EXPECT_EQ(heard, 1);
    // The observer is registered and removed by this fixture's address.
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(ChatSettingsTest, TheCreatorOfADiscussionSeesItsGridRemovesMembersAndOpensInvitation) {
    // alice creates the discussion with invitation closed, so she gets the invite row and both the
    // add and delete tiles.
    discussion("alice", {"alice", "bob", "carol"}, 1);
    open(2, "diz-9");
    // The discussion's details arrive asynchronously. discussionInfo is set only when they have
    // loaded.
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return settings->discussionInfo != nullptr;
    }));
    EXPECT_EQ(settings->discussionNameLabel->text, "家长群");
    EXPECT_EQ(tileIds(), (std::vector<std::string>{"alice", "bob", "carol", "+", "-"}));
    // 320 points: four tiles a row, the fifth starts the second.
    EXPECT_EQ(settings->iconArray[4]->frame(), Rect(0, 90, 75, 90));
    // Two rows of 90-point tiles make 180 points, so the pad adds 20 more.
    EXPECT_EQ(settings->OuterHeadPadView->frame().height(), 200);
    EXPECT_FALSE(settings->inviteControl->isOn());
    // There are five rows, the invite row among them, and the footer holds the leave button.
    EXPECT_EQ(rowTitles().size(), 5u);
    ASSERT_NE(settings->tableView->tableFooterView(), nullptr);

    settings->inviteControl->simulateToggle();
    ui.run();
    // Toggling the closed invite switch sends status 0, which opens invitation.
    ASSERT_TRUE(tickUntil([&] { return tmtp_.social.discussion("diz-9")->inviteStatus == 0; }));

    // The delete tile marks everyone but the current user; a marked member is removed.
    ui.tap(tile("alice"));  // no handler: nothing
    // Tapping the delete tile puts every member except the current user into marking mode.
    ui.tap(settings->iconArray[4]);
    EXPECT_TRUE(tile("alice")->deleteTip->hidden);
    EXPECT_FALSE(tile("bob")->deleteTip->hidden);
    ui.tap(tile("bob"));
    // Removing bob goes to the service and then rebuilds the grid from the answer, so the test
    // waits for the new tile list.
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return tileIds() == std::vector<std::string>{"alice", "carol", "+", "-"};
    }));
    EXPECT_EQ(tmtp_.social.discussion("diz-9")->members, (std::vector<std::string>{"alice", "carol"}));
    // A fresh grid has no marks.
    EXPECT_TRUE(tile("carol")->deleteTip->hidden);
}

// A discussion of twelve under the application's opaque bar: its settings
// scroll, and scrolled to the end show the last row and the leave button
// whole.
TEST_F(ChatSettingsTest, ALongDiscussionsSettingsShowTheirLastRowWholeAtTheEnd) {
    // The opaque navigation bar changes the table's insets. The layout is checked under that bar.
    navigationBarAppearance().backgroundImage = Image::named("navBar.png");
    std::vector<std::string> members{"alice"};
    // alice plus m1 to m11 makes twelve members.
    for (int i = 1; i < 12; ++i) members.push_back("m" + std::to_string(i));
    discussion("alice", members, 1);
    open(2, "diz-9");
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        // Twelve member tiles plus the add and delete tiles make 14, which shows the grid has
        // loaded.
        return settings->iconArray.size() == 14;
    }));
    auto& table = *settings->tableView;
    ASSERT_GT(table.contentSize.height, table.bounds().height()) << "the settings scroll";
    // pullUp scrolls the table to its end before the last row and the footer are checked.
    ui.pullUp(table);
    ui.settle();
    auto clear = ui.findText("清空聊天记录");
    auto leave = ui.findText("删除并退出");
    ASSERT_TRUE(clear && leave) << ui.dump();
    EXPECT_TRUE(ui.seesWhole(*clear));
    // If the check fails, the message prints the leave button's rect in window coordinates.
    EXPECT_TRUE(ui.seesWhole(*leave)) << ::testing::PrintToString(leave->convertRect(leave->bounds(), window_.get()));
}

TEST_F(ChatSettingsTest, AMemberWhoIsNotTheCreatorSeesNoInvitationRowAndAddsOnlyWhileInvitationIsOpen) {
    for (int invite : {0, 1}) {
        SCOPED_TRACE(invite);
        // Each pass uses its own id, diz-20 or diz-21, so the two stored discussions never
        // collide.
        const std::string id = "diz-" + std::to_string(20 + invite);
        // bob creates it here, so alice is not the creator. That means no invite row and no delete
        // tile.
        discussion("bob", {"bob", "alice"}, invite, id);
        open(2, id);
        ASSERT_TRUE(tickUntil([&] {
            ui.run();
            return settings->discussionInfo != nullptr;
        }));
        EXPECT_EQ(rowTitles(), (std::vector<std::string>{"讨论组名称", "置顶聊天", "新消息通知", "清空聊天记录"}));
        // The add tile shows only while invitation is open (status 0).
        EXPECT_EQ(tileIds(), invite == 0 ? std::vector<std::string>({"bob", "alice", "+"})
                                         : std::vector<std::string>({"bob", "alice"}));
    }
}

TEST_F(ChatSettingsTest, TappingAMemberRunsTheApplicationsPortraitHandler) {
    std::vector<std::string> tapped;
    // The kit calls this handler with the settings screen and the tapped member's info. The name
    // comes from the provider.
    TKKitDataCenter::shareData()->userPortraitclickBlock = [&](std::shared_ptr<ViewController> screen,
                                                               std::shared_ptr<TKUserInfo> user) {
        EXPECT_EQ(screen, settings);
        tapped.push_back(user->userId + ":" + user->name());
    };
    open(1, "bob");
    ui.tap(tile("bob"));
    EXPECT_EQ(tapped, std::vector<std::string>{"bob:张三"});
}

TEST_F(ChatSettingsTest, LeavingADiscussionPopsToTheScreenUnderTheChat) {
    // bob is the creator and alice is only a member, so the leave button applies to her.
    discussion("bob", {"bob", "alice"}, 0);
    open(2, "diz-9");
    ui.tap("删除并退出");
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(ui.alert()->title, "删除并且退出讨论组");
    ui.pressAlertButton("确定");
    // Leaving pops both the settings and the chat, back to base.
    ASSERT_TRUE(tickUntil([&] {
        ui.settle();
        return nav->topViewController() == base;
    }));
    // alice has been removed from the stored members.
    EXPECT_EQ(tmtp_.social.discussion("diz-9")->members, std::vector<std::string>{"bob"});
}

TEST_F(ChatSettingsTest, RenamingRefusesAnEmptyOrTooLongNameAndSendsAnyOtherExactly) {
    discussion("alice", {"alice", "bob"}, 0);
    open(2, "diz-9");
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return settings->discussionInfo != nullptr;
    }));
    // Row {0, 0} is the name row. It presents the rename screen inside its own navigation
    // controller.
    ui.tapRow(*settings->tableView, {0, 0});
    ui.settle();
    auto renameNav = std::dynamic_pointer_cast<NavigationController>(settings->presentedViewController());
    ASSERT_NE(renameNav, nullptr);
    auto rename = std::dynamic_pointer_cast<TKRenameViewController>(renameNav->topViewController());
    ASSERT_NE(rename, nullptr);
    // The field starts with the current name and holds the keyboard focus.
    EXPECT_EQ(rename->textField->text, "家长群");
    EXPECT_TRUE(rename->textField->isFirstResponder());

    std::string forty;
    // Each "班" is three bytes in UTF-8, which the substr(0, 38 * 3) calls below rely on when they
    // take 38 characters.
    for (int i = 0; i < 40; ++i) forty += "班";
    std::string twentyOneEmoji;
    for (int i = 0; i < 21; ++i) twentyOneEmoji += "😀";
    struct Case {
        std::string name;
        const char* refusal;
    };
    // 41 characters are refused. As later lines show, 40 characters pass the local check, and 21
    // emoji counting two each make 42.
    const Case refused[] = {
        {"", TKRenameViewController::kEmptyName},
        {forty + "班", TKRenameViewController::kNameTooLong},
        // Characters outside the basic plane count twice.
        {twentyOneEmoji, TKRenameViewController::kNameTooLong},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        rename->textField->text = c.name;
        rename->rightBarButtonItemPressed();
        ASSERT_NE(ui.alert(), nullptr);
        // describe gives the alert's empty title, the refusal text and its single button.
        EXPECT_EQ(ui.alert()->describe(), std::string("Alert \"\" / \"") + c.refusal + "\" [确定]");
        ui.pressAlertButton("确定");
    }
    // The return key on an empty field.
    rename->textField->text.clear();
    // The return key runs the same check as the right bar button.
    rename->textField->pressReturn();
    ASSERT_NE(ui.alert(), nullptr);
    ui.pressAlertButton("确定");
    // After a second passes, the stored name is unchanged: no refused name reached the service.
    advance(1);
    EXPECT_EQ(tmtp_.social.discussion("diz-9")->name, "家长群");

    // A refusal of the service keeps the screen open with the text.
    tmtp_.setTopicStatus("rename", 500);
    rename->textField->text = forty;
    rename->rightBarButtonItemPressed();
    ASSERT_TRUE(tickUntil([&] {
        ui.run();
        return ui.alert() != nullptr;
    }));
    EXPECT_EQ(ui.alert()->describe(), "Alert \"\" / \"修改讨论组名字失败\" [取消]");
    ui.pressAlertButton("取消");
    EXPECT_EQ(settings->presentedViewController(), renameNav);

    // With -1 the rename topic answers normally again, as the success below shows.
    tmtp_.setTopicStatus("rename", -1);
    // Two leading spaces plus 38 characters.
    rename->textField->text = "  " + forty.substr(0, 38 * 3);
    rename->rightBarButtonItemPressed();
    ASSERT_TRUE(tickUntil([&] {
        ui.settle();
        return settings->presentedViewController() == nullptr;
    }));
    // The name is sent and stored exactly, with the leading spaces kept, and the settings label
    // shows the same text.
    EXPECT_EQ(tmtp_.social.discussion("diz-9")->name, "  " + forty.substr(0, 38 * 3));
    EXPECT_EQ(settings->discussionNameLabel->text, "  " + forty.substr(0, 38 * 3));
}

TEST_F(ChatSettingsTest, ThePickerListsFriendsByPinyinAndKeepsTheMemberLimit) {
    // quanPin turns Chinese characters into upper-case full pinyin, with 吕 as LV. A digit stays as
    // it is.
    EXPECT_EQ(quanPin("张三"), "ZHANGSAN");
    EXPECT_EQ(quanPin("吕布"), "LVBU");
    EXPECT_EQ(quanPin("曾小贤"), "ZENGXIAOXIAN");
    EXPECT_EQ(quanPin("1号"), "1HAO");

    auto picker = std::make_shared<TKSelectPersonViewController>();
    picker->isMultiSelect = true;
    // carol is marked as already in, so tapping her selects nothing.
    picker->preSelectedUserIds = {"carol"};
    nav = show(picker);
    // The index strip at the right edge shows every section's letter.
    auto strip = picker->personTableView->sectionIndex();
    ASSERT_NE(strip, nullptr);
    std::vector<std::string> titles;
    for (auto& entry : strip->entries) titles.push_back(entry->currentTitle());
    EXPECT_EQ(titles, picker->sectionIndexTitles(*picker->personTableView));
    // The 27 titles are A to Z followed by "#".
    ASSERT_EQ(titles.size(), 27u);
    EXPECT_EQ(titles.front(), "A");
    EXPECT_EQ(titles.back(), "#");
    auto names = [&](int section) {
        std::vector<std::string> out;
        // A section index is the letter minus 'A', and 26 is "#".
        for (auto& p : picker->personList.at(static_cast<std::size_t>(section)).people) out.push_back(p->name);
        return out;
    };
    // Within a section, people are ordered by pinyin: LISI before LVBU.
    EXPECT_EQ(names('L' - 'A'), (std::vector<std::string>{"李四", "吕布"}));
    EXPECT_EQ(names('Z' - 'A'), std::vector<std::string>{"张三"});
    EXPECT_EQ(names(26), std::vector<std::string>{"1号"});
    // An empty section has no header. Section 0 (A) has no one here.
    EXPECT_EQ(picker->titleForHeader(*picker->personTableView, 0), std::nullopt);
    EXPECT_EQ(picker->titleForHeader(*picker->personTableView, 'L' - 'A'), "L");
    auto title = std::dynamic_pointer_cast<Label>(picker->navigationItem().titleView);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "选择联系人");
    // There is no confirm button while nothing is picked.
    EXPECT_EQ(nav->navigationBar()->rightItem(), nullptr);

    // The one already in cannot be picked.
    ui.tapRow(*picker->personTableView, {'L' - 'A', 0});
    EXPECT_EQ(nav->navigationBar()->rightItem(), nullptr);
    // erin and dave are picked. The count of picked people shows in the button's brackets.
    ui.tapRow(*picker->personTableView, {'L' - 'A', 1});
    ui.tapRow(*picker->personTableView, {26, 0});
    ASSERT_NE(nav->navigationBar()->rightItem(), nullptr);
    EXPECT_TRUE(ui.sees("确定[2]"));
    // Tapping a picked row again unpicks it.
    ui.tapRow(*picker->personTableView, {26, 0});
    EXPECT_TRUE(ui.sees("确定[1]"));
    ui.tapRow(*picker->personTableView, {'L' - 'A', 1});
    EXPECT_EQ(nav->navigationBar()->rightItem(), nullptr);

    // Limits are kept within 2 and 500; picked plus already in must leave the current user a place.
    picker->setDiscussionMembersLimit(1000);
    EXPECT_EQ(picker->discussionMembersLimit(), 500);
    picker->setDiscussionMembersLimit(0);
    EXPECT_EQ(picker->discussionMembersLimit(), 2);
    // With a limit of 3, two picked plus carol plus the current user make 4, which is over the
    // limit. Confirming refuses and keeps both picks.
    picker->setDiscussionMembersLimit(3);
    ui.tapRow(*picker->personTableView, {'Z' - 'A', 0});
    ui.tapRow(*picker->personTableView, {'L' - 'A', 1});
    ui.tap("确定[2]");
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(ui.alert()->describe(), "Alert \"\" / \"人数已达上线，无法邀请成员加入\" [确定]");
    ui.pressAlertButton("确定");
    // Unpicking erin leaves bob as the only pick.
    ui.tapRow(*picker->personTableView, {'L' - 'A', 1});
    EXPECT_EQ(picker->pickedPersons().size(), 1u);

    // Single selection: a second pick unpicks the first.
    picker->isMultiSelect = false;
    // bob was picked before. The single-select tap on dave replaces him.
    ui.tapRow(*picker->personTableView, {26, 0});
    auto picked = picker->pickedPersons();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0]->userId, "dave");
}

// The people of two classes as the application hands them to the kit: a
// parent of both classes (赵伟) comes once per class. The picker lists each
// person once, and under the application's opaque bar, scrolled to its
// end, it shows the last person (周敏) whole.
TEST_F(ChatSettingsTest, ThePickerListsEachPersonOnceAndShowsTheLastOneWhole) {
    // The fetcher hands over 13 entries, with PN0003 listed twice.
    struct TwoClasses : TKIMFriendsFetcherDelegate {
        std::vector<std::shared_ptr<TKUserInfo>> getFriends() override {
            std::vector<std::shared_ptr<TKUserInfo>> out;
            const std::pair<const char*, const char*> people[] = {
                {"TR0001", "王芳"}, {"TR0003", "刘洋"}, {"PN0002", "陈丽"}, {"PN0003", "赵伟"}, {"TR0002", "张强"},
                {"TR0004", "周敏"}, {"PN0003", "赵伟"}, {"PN0011", "安娜"}, {"PN0012", "白云"}, {"PN0013", "丁一"},
                {"PN0014", "方圆"}, {"PN0015", "高山"}, {"PN0016", "黄河"}};
            // The third argument is left empty for every person.
            for (auto& [id, name] : people) out.push_back(TKUserInfo::initWithUserId(id, name, ""));
            return out;
        }
    };
    TKKitDataCenter::setFriendsProvider(std::make_shared<TwoClasses>());
    navigationBarAppearance().backgroundImage = Image::named("navBar.png");
    auto picker = std::make_shared<TKSelectPersonViewController>();
    picker->isMultiSelect = true;
    nav = show(picker);
    auto& table = *picker->personTableView;
    std::vector<std::string> z;
    for (auto& p : picker->personList.at('Z' - 'A').people) z.push_back(p->name + ":" + p->userId);
    // The Z section lists each person once, in pinyin order: ZHANGQIANG, ZHAOWEI, ZHOUMIN.
    EXPECT_EQ(z, (std::vector<std::string>{"张强:TR0002", "赵伟:PN0003", "周敏:TR0004"}));

    // Scrolled to the end, the last person shows whole below the bar.
    ASSERT_GT(table.contentSize.height, table.bounds().height()) << "the list scrolls";
    ui.pullUp(table);
    ui.settle();
    auto last = ui.findText("周敏");
    ASSERT_TRUE(last) << ui.dump();
    EXPECT_TRUE(ui.seesWhole(*last)) << "周敏 at "
                                     << ::testing::PrintToString(last->convertRect(last->bounds(), window_.get()));

    // The parent of both classes is picked once.
    ASSERT_TRUE(ui.tapRow("赵伟"));
    EXPECT_TRUE(ui.sees("确定[1]"));
    auto picked = picker->pickedPersons();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0]->userId, "PN0003");
}

TEST_F(ChatSettingsTest, ThePickersIndexStripStaysAtTheRightEdgeAndLeadsToItsSection) {
    provider->users.clear();
    // 12 surnames with 3 people each make 36 users, u0 to u35, named surname plus digit.
    const char* surnames[] = {"安", "白", "陈", "丁", "方", "高", "黄", "李", "马", "王", "杨", "张"};
    int n = 0;
    for (const char* surname : surnames)
        for (int i = 0; i < 3; ++i)
            provider->users["u" + std::to_string(n++)] = std::string(surname) + std::to_string(i);
    auto picker = std::make_shared<TKSelectPersonViewController>();
    nav = show(picker);
    auto& table = *picker->personTableView;
    auto strip = table.sectionIndex();
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(table.contentSize.height, table.bounds().height());  // the list scrolls
    // The strip's rect in window coordinates, compared before and after scrolling.
    auto stripInWindow = [&] { return strip->convertRect(strip->bounds(), nav->view()->window()); };
    const Rect tableInWindow = table.convertRect(table.bounds(), nav->view()->window());
    const Rect atRest = stripInWindow();
    // At rest the strip is flush with the table's right edge, kWidth wide, and inside the table
    // vertically.
    EXPECT_EQ(atRest.maxX(), tableInWindow.maxX());
    EXPECT_EQ(atRest.width(), TableSectionIndex::kWidth);
    EXPECT_GE(atRest.minY(), tableInWindow.minY());
    EXPECT_LE(atRest.maxY(), tableInWindow.maxY());

    // "Z" brings the Z section to the top of what shows; the strip stays where it was.
    ASSERT_TRUE(ui.tap("Z"));
    // Z is the last section, so its header's offset is capped at the largest offset: content
    // height plus bottom inset minus bounds height.
    EXPECT_EQ(table.contentOffset().y,
              std::min(table.rectForHeader('Z' - 'A').minY() - table.adjustedContentInset().top,
                       table.contentSize.height + table.adjustedContentInset().bottom - table.bounds().height()));
    EXPECT_TRUE(ui.sees("张0"));
    EXPECT_FALSE(ui.sees("安0"));
    EXPECT_EQ(stripInWindow(), atRest);
    ASSERT_TRUE(ui.tap("B"));
    // B is near the top, so the offset is exactly its header's position minus the top inset, with
    // no cap.
    EXPECT_EQ(table.contentOffset().y, table.rectForHeader('B' - 'A').minY() - table.adjustedContentInset().top);
    EXPECT_TRUE(ui.sees("白0"));
    EXPECT_EQ(stripInWindow(), atRest);
    // An empty letter leads to where its section would be: E lies between D and F.
    ASSERT_TRUE(ui.tap("E"));
    EXPECT_EQ(table.contentOffset().y, table.rectForHeader('F' - 'A').minY() - table.adjustedContentInset().top);
    ASSERT_TRUE(ui.tap("A"));
    // A is the first section, so it scrolls to the very top, where the offset equals minus the top
    // inset.
    EXPECT_EQ(table.contentOffset().y, -table.adjustedContentInset().top);
}

TEST_F(ChatSettingsTest, ThePickerTakesAnyNumberOfPeopleUnderOneLetter) {
    provider->users.clear();
    // 6000 users whose names all start with 王 land in the single W section.
    for (int i = 0; i < 6000; ++i) provider->users["u" + std::to_string(i)] = "王" + std::to_string(i);
    auto picker = std::make_shared<TKSelectPersonViewController>();
    picker->isMultiSelect = true;
    picker->setDiscussionMembersLimit(500);
    nav = show(picker);
    const int w = 'W' - 'A';
    ASSERT_EQ(picker->personTableView->numberOfRows(w), 6000);
    // Rows are selected by calling didSelectRow directly, the last row and then the first, both
    // under the 500 limit.
    picker->didSelectRow(*picker->personTableView, {w, 5999});
    picker->didSelectRow(*picker->personTableView, {w, 0});
    EXPECT_EQ(picker->pickedPersons().size(), 2u);
}

TEST_F(ChatSettingsTest, TheConversationListsAddButtonStartsAPrivateChatOrADiscussionFromThePicker) {
    auto list = std::make_shared<TKChatListViewController>();
    nav = show(list);
    for (bool two : {false, true}) {
        SCOPED_TRACE(two ? "two" : "one");
        // The add button presents the picker inside a navigation controller.
        list->rightBarButtonItemPressed();
        ui.settle();
        auto pickerNav = std::dynamic_pointer_cast<NavigationController>(list->presentedViewController());
        ASSERT_NE(pickerNav, nullptr);
        auto picker = std::dynamic_pointer_cast<TKSelectPersonViewController>(pickerNav->topViewController());
        ASSERT_NE(picker, nullptr);
        // Z's first row is bob (张三), and L's first is carol (李四).
        ui.tapRow(*picker->personTableView, {'Z' - 'A', 0});
        if (two) ui.tapRow(*picker->personTableView, {'L' - 'A', 0});
        ui.tap(two ? "确定[2]" : "确定[1]");
        // The picker is dismissed and the new chat is pushed asynchronously, so the test waits for
        // a chat on top.
        ASSERT_TRUE(tickUntil([&] {
            ui.settle();
            return std::dynamic_pointer_cast<TKChatViewController>(nav->topViewController()) != nullptr;
        }));
        auto opened = std::dynamic_pointer_cast<TKChatViewController>(nav->topViewController());
        if (!two) {
            EXPECT_EQ(opened->currentTarget, "bob");
            EXPECT_EQ(opened->conversationType, 1u);
        } else {
            EXPECT_EQ(opened->conversationType, 2u);
            auto d = tmtp_.social.discussion(opened->currentTarget);
            ASSERT_TRUE(d.has_value());
            // The discussion is named from the picked names. They are joined with a comma, L
            // before Z, not in the order they were tapped.
            EXPECT_EQ(d->name, "李四,张三");
        }
        // Popping to the root returns the list to the top before the next pass.
        nav->popToRootViewController(false);
        ui.settle();
    }
}

}  // namespace
