// The main screen's messaging and push hook-up against the application
// server peer and the messaging peers (navigation and TMTP) on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>

#include "common/LogInResult.h"
#include "messaging/kit/ConversationListItemCell.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKIM.h"
#include "personal/MessageViewController.h"
#include "personal/UserInfoController.h"
#include "platform/AppHome.h"
#include "platform/UserDefaults.h"
#include "platform/services/PushClient.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "shell/MainController.h"
#include "support/KitMessagingPeers.h"
#include "tests/shell/ShellScreenFixture.h"
#include "widgets/SADock.h"

using namespace platform;
using shelltest::ok;
using shelltest::refused;
using testsupport::PeerReply;
namespace sdk = com::tokalo::sdk;

namespace {

// Three children in two schools; the parent's messaging token is "tok-p".
std::shared_ptr<LogInResult> threeChildren() {
    return LogInResult::loginResultWithDict(Json::parse(R"({"RETURN_CODE": "00", "RETURN_MSG": "操作成功",
        "RESULT": {"userType": "P",
          "parent": {"parentCode": "P1", "parentName": "李建国", "token": "tok-p"},
          "students": [
            {"stuCode": "S1", "school": {"schCode": "SCH1", "schType": "S", "cityCode": "0571"},
             "classes": {"classCode": "C1", "gradeName": "三年级", "nickname": "(1)班", "customPhoto": "c1.jpg"}},
            {"stuCode": "S2", "school": {"schCode": "SCH1", "schType": "S", "cityCode": "0571"},
             "classes": {"classCode": "C2", "gradeName": "一年级", "nickname": "(5)班"}},
            {"stuCode": "S3", "school": {"schCode": "K9", "schType": "K", "cityCode": "0572"},
             "classes": {"classCode": "C3", "gradeName": "大班", "nickname": "星星"}}]}})"));
}

Json contacts(const std::string& teacher, const std::string& parent) {
    return ok(
        {{"teachers",
          Json::array({{{"tchCode", teacher}, {"tchName", "老师" + teacher}, {"headPhoto", "h/" + teacher + ".jpg"}}})},
         {"parents", Json::array({{{"parentCode", parent}, {"parentName", "家长" + parent}}})}});
}

class MessagingHookUpTest : public shelltest::ShellScreenTest {
protected:
    void SetUp() override {
        ShellScreenTest::SetUp();
        // A client of its own, whose transport finds the local navigation peer.
        ASSERT_TRUE(messaging_.start());
    }
    void TearDown() override {
        main_.reset();
        messaging_.stop();
        ShellScreenTest::TearDown();
    }
    void launch() {
        main_ = std::make_shared<MainController>();
        main_->setLoginResult(threeChildren());
        show(main_);
        shelltest::declineTheMusic(ui);
    }
    // Taps 消息: the Message tab's navigation stack and its list screen
    // (both null when either is missing or the screen has no list).
    std::pair<std::shared_ptr<NavigationController>, std::shared_ptr<MessageViewController>> openMessageTab() {
        if (!ui.tap("消息")) return {};
        ui.settle();
        auto nav = std::dynamic_pointer_cast<NavigationController>(main_->childViewControllers().at(1));
        auto tab = nav ? std::dynamic_pointer_cast<MessageViewController>(nav->viewControllers().front()) : nullptr;
        if (!tab || !tab->conversationListView) return {};
        return {nav, tab};
    }
    std::vector<std::string> friends() {
        std::vector<std::string> out;
        for (auto& f : SignedInSession::shared()->allFriends) out.push_back(f->userId + ":" + f->name());
        return out;
    }
    bool markShown() { return !main_->dock->items().at(1)->markView->hidden; }
    // Lets the clock run in small steps (the core's pulls and pacing follow it).
    bool tickUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (until([&] { return done(); }, 0.02)) return true;
            advance(0.05);
        }
        return false;
    }

    testsupport::KitMessagingPeers messaging_;
    std::shared_ptr<MainController> main_;
};

TEST_F(MessagingHookUpTest, ConnectingSyncsTheClassGroupsAndEveryClassGivesItsPeopleEvenWhenOneFails) {
    std::atomic<int> c2Asked{0};
    peer_.setHandler("GETTEACHERCONTACT", [&](const testsupport::PeerRequest& r) {
        std::string classCode = jString(*r.json, "classCode");
        if (classCode == "C1") return PeerReply::json(contacts("T1", "PN2"));
        if (classCode == "C2" && ++c2Asked == 1) return PeerReply::json(refused("01", "系统繁忙"));
        if (classCode == "C2") return PeerReply::json(contacts("T2", "PN3"));
        return PeerReply::json(contacts("T3", "PN4"));
    });
    // Five messages from a teacher wait for the parent.
    for (int i = 0; i < 5; ++i) {
        sdk::DownStreamMessage m;
        m.set_fromuserid("T1");
        m.set_type(sdk::ChannelType(1));
        m.set_objectname("TK:TxtMsg");
        m.set_content("{\"content\":\"n" + std::to_string(i) + "\"}");
        m.set_sendtime(1700000000000 + i);
        m.set_flags(0x31);
        messaging_.tmtp.addMessage("P1", m);
    }
    ASSERT_TRUE(SignedInSession::shared()->parentCode().empty());
    launch();

    // The chain asks every class with the login reply's parent code and
    // goes past the refusal.
    ASSERT_TRUE(until([&] { return friends().size() == 4; })) << testing::PrintToString(friends());
    EXPECT_EQ(friends(), (std::vector<std::string>{"T1:老师T1", "T3:老师T3", "PN2:家长PN2", "PN4:家长PN4"}));
    auto asked = packets("GETTEACHERCONTACT");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], R"({"requestType":"GETTEACHERCONTACT","classCode":"C1","parentCode":"P1"})");
    EXPECT_EQ(SignedInSession::shared()->allFriends[0]->portraitUri, serverBaseURL() + "h/T1.jpg");

    // Connected: groups synced, providers answer, the batch raised the badge
    // by its messages and lit the dot.
    ASSERT_TRUE(until([&] { return SignedInSession::shared()->isTokaloConnect; }));
    ASSERT_TRUE(tickUntil([&] { return Application::shared().applicationIconBadgeNumber == 5; }));
    EXPECT_TRUE(markShown());
    ASSERT_TRUE(until([&] { return messaging_.tmtp.social.groups("P1").size() == 3; }));
    EXPECT_EQ(messaging_.tmtp.social.groups("P1")[0], (std::pair<std::string, std::string>{"C1", "三年级(1)班"}));
    std::shared_ptr<TKUserInfo> user;
    TKKitDataCenter::getUserInfoFromProviderWithUserId("PN4", [&](auto u) { user = u; });
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name(), "家长PN4");
    std::shared_ptr<TKGroup> group;
    TKKitDataCenter::getGroupInfoWithGroupId("C1", [&](auto g) { group = g; });
    ASSERT_TRUE(group);
    EXPECT_EQ(group->portraitUri, serverBaseURL() + "c1.jpg");
    TKKitDataCenter::getGroupInfoWithGroupId("C9", [&](auto g) { group = g; });
    EXPECT_FALSE(group);

    // A portrait tapped in a chat opens the person's profile over it.
    auto& portraitTapped = TKKitDataCenter::shareData()->userPortraitclickBlock;
    ASSERT_TRUE(portraitTapped);
    portraitTapped(main_, TKUserInfo::initWithUserId("TR01", "老师T1", serverBaseURL() + "h/T1.jpg"));
    ui.settle();
    auto profileStack = std::dynamic_pointer_cast<NavigationController>(main_->presentedViewController());
    ASSERT_TRUE(profileStack);
    auto profile = std::dynamic_pointer_cast<UserInfoController>(profileStack->topViewController());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->userId, "TR01");
    EXPECT_EQ(profile->userName, "老师T1");
    EXPECT_EQ(profile->userHeadPhoto, serverBaseURL() + "h/T1.jpg");
    ASSERT_TRUE(replied("FINDBODYINFO", "FINDBODYINFO"));
    EXPECT_EQ(packets("FINDBODYINFO")[0],
              R"({"requestType":"FINDBODYINFO","objCode":"TR01","objType":"T","parentCode":"P1"})");
    main_->dismissViewController(false);

    // Back in the foreground, the refused class is asked again.
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(until([&] { return friends().size() == 6; }));
    EXPECT_EQ(friends()[4], "T2:老师T2");
    EXPECT_EQ(c2Asked, 2);
}

TEST_F(MessagingHookUpTest, PushTagsAreEachCodeOnceThenPARAndOnlyAChangedListIsSavedAgain) {
    peer_.setReply("GETTEACHERCONTACT", PeerReply::json(refused("01", "无")));
    launch();
    EXPECT_EQ(main_->tags, (std::vector<std::string>{"SCH1", "C1", "S", "0571", "C2", "K9", "C3", "K", "0572", "PAR"}));
    EXPECT_EQ(PushClient::shared().alias(), "P1");
    auto saved = UserDefaults::standard().objectForKey(MainController::kSavedPushTagsKey);
    ASSERT_TRUE(saved.is_array());
    EXPECT_EQ(saved.size(), 10u);

    // The same list again: subscribed again, nothing unsubscribed.
    PushClient::shared().reset();
    main_->setPushAliasAndTags();
    for (auto& call : PushClient::shared().calls()) EXPECT_NE(call.operation, "unsubscribeTag") << call.value;

    // A changed saved list: the old tags go first.
    UserDefaults::standard().setObject(MainController::kSavedPushTagsKey, Json::array({"OLD", "PAR"}));
    PushClient::shared().reset();
    main_->setPushAliasAndTags();
    auto calls = PushClient::shared().calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], (PushClient::Call{"unsubscribeTag", "OLD"}));
    EXPECT_EQ(UserDefaults::standard().objectForKey(MainController::kSavedPushTagsKey).size(), 10u);
    // The connect the main screen started ends before the client is stopped.
    EXPECT_TRUE(until([&] { return SignedInSession::shared()->isTokaloConnect; }));
}

// The service refuses the login reply's messaging token (as a token kept
// from an earlier back end would be): the main screen logs in again with
// the signed-in phone and password digest and connects with the fresh token,
// once; a fresh token refused as well is not renewed in a loop.
TEST_F(MessagingHookUpTest, ARefusedMessagingTokenIsReplacedOnceByTheTokenOfAFreshLogin) {
    peer_.setReply("GETTEACHERCONTACT", PeerReply::json(contacts("T1", "PN2")));
    std::atomic<int> logins{0};
    peer_.setHandler("PARENTLOGIN", [&](const testsupport::PeerRequest&) {
        ++logins;
        return PeerReply::json(Json::parse(R"({"RETURN_CODE": "00", "RETURN_MSG": "操作成功",
            "RESULT": {"userType": "P", "parent": {"parentCode": "P1", "token": "tok-fresh"}, "students": []}})"));
    });
    messaging_.tmtp.refuseToken("tok-p", 4);
    messaging_.tmtp.setUserForToken("tok-fresh", "P1");
    SignedInSession::shared()->tel = "13800000000";
    SignedInSession::shared()->passWord = "E10ADC3949BA59ABBE56E057F20F883E";
    launch();
    ASSERT_TRUE(tickUntil([&] { return SignedInSession::shared()->isTokaloConnect; }));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(
        packets("PARENTLOGIN").at(0),
        R"({"requestType":"PARENTLOGIN","mobilePhone":"13800000000","loginPwd":"E10ADC3949BA59ABBE56E057F20F883E","clientType":"IOS","versionCode":"23"})");
    EXPECT_EQ(main_->parent->token, "tok-fresh");
    EXPECT_TRUE(messaging_.tmtp.userConnected("P1"));

    // Both refused: one renewal, then the kit stops trying the token.
    main_.reset();
    TKIM::sharedTKIM()->disconnect(false);
    messaging_.tmtp.refuseToken("tok-p", 4);
    messaging_.tmtp.refuseToken("tok-fresh", 5);
    logins = 0;
    SignedInSession::shared()->isTokaloConnect = false;
    launch();
    ASSERT_TRUE(tickUntil([&] { return logins == 1; }));
    EXPECT_FALSE(tickUntil([&] { return logins > 1 || SignedInSession::shared()->isTokaloConnect; }));
}

}  // namespace

namespace {

// Signed in automatically, the parent opens the Message tab at once, before
// messaging is connected: the conversations an earlier session stored come
// into the tab when the connection is made, with the teacher's name once the
// contacts are in, without leaving the tab.
TEST_F(MessagingHookUpTest, TheMessageTabOpenedBeforeTheConnectionFillsWhenMessagingIsReady) {
    sdk::DownStreamMessage m;
    m.set_fromuserid("T1");
    m.set_type(sdk::ChannelType(1));
    m.set_objectname("TK:TxtMsg");
    m.set_content(R"({"content":"上次的话"})");
    m.set_sendtime(1700000000000);
    m.set_flags(0x31);
    messaging_.tmtp.addMessage("P1", m);
    std::string earlier;
    TKIM::connectWithToken(
        "tok-p", [&](const std::string& user) { earlier = user; }, [](std::int64_t) {});
    ASSERT_TRUE(tickUntil([&] { return !TKIM::sharedTKIM()->getConversationList({1}).empty(); }));
    messaging_.stop();
    ASSERT_TRUE(messaging_.start());

    peer_.setReply("GETTEACHERCONTACT", PeerReply::json(contacts("T1", "PN2")).held());
    launch();
    auto opened = openMessageTab();
    auto nav = opened.first;
    auto tab = opened.second;
    ASSERT_TRUE(nav && tab);
    auto& table = *tab->conversationListView;
    // The row of the earlier text: "name|text", or "(none)".
    auto earlierRow = [&] {
        for (int r = 0; r < table.numberOfRows(0); ++r) {
            auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(table.cellForRow({0, r}));
            if (cell && cell->lastMsgLabel->text == "上次的话")
                return cell->userNameLabel->text + "|" + cell->lastMsgLabel->text;
        }
        return std::string("(none)");
    };
    ASSERT_TRUE(tickUntil([&] { return SignedInSession::shared()->isTokaloConnect; }));
    EXPECT_TRUE(tickUntil([&] { return earlierRow() != "(none)"; }));
    peer_.setReply("GETTEACHERCONTACT", PeerReply::json(contacts("T1", "PN2")));
    peer_.release();
    EXPECT_TRUE(tickUntil([&] { return earlierRow() == "老师T1|上次的话"; })) << earlierRow();
}

// Texts the teacher sends while the parent reads the open chat are read
// when the parent goes back: the Message tab, coming back as the chat
// leaves, shows the row with no count and the tab with no dot, at once
// and after the slide has ended.
TEST_F(MessagingHookUpTest, TextsReadInTheOpenChatAreNotCountedWhenTheMessageTabComesBack) {
    peer_.setReply("GETTEACHERCONTACT", PeerReply::json(contacts("T1", "PN2")));
    launch();
    auto opened = openMessageTab();
    auto nav = opened.first;
    auto tab = opened.second;
    ASSERT_TRUE(nav && tab);
    ASSERT_TRUE(tickUntil([&] { return SignedInSession::shared()->isTokaloConnect; }));
    static std::int64_t sent = 1700000000000;
    auto teacherSays = [&](const std::string& text) {
        sdk::DownStreamMessage m;
        m.set_fromuserid("T1");
        m.set_type(sdk::ChannelType(1));
        m.set_objectname("TK:TxtMsg");
        m.set_content(R"({"content":")" + text + R"("})");
        m.set_sendtime(++sent);
        m.set_flags(0x31);
        messaging_.tmtp.deliverTo("P1", m);
    };
    // The teacher's row: "name|last text|count" ("-": no count shown).
    auto teacherRow = [&] {
        auto& table = *tab->conversationListView;
        for (int r = 0; r < table.numberOfRows(0); ++r) {
            auto cell = std::dynamic_pointer_cast<ConversationListItemCell>(table.cellForRow({0, r}));
            if (!cell || cell->userNameLabel->text != "老师T1") continue;
            std::string badge = cell->bubbleTip && !cell->bubbleTip->hidden ? cell->bubbleTip->text : "-";
            return cell->userNameLabel->text + "|" + cell->lastMsgLabel->text + "|" + badge;
        }
        return std::string("(no row)");
    };
    teacherSays("明天春游");
    ASSERT_TRUE(tickUntil([&] { return teacherRow() == "老师T1|明天春游|1"; })) << teacherRow();
    EXPECT_TRUE(markShown());

    ASSERT_TRUE(ui.tapRow("老师T1"));
    ui.settle();
    auto chat = std::dynamic_pointer_cast<TKChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    teacherSays("带水彩笔");
    teacherSays("八点集合");
    ASSERT_TRUE(tickUntil([&] { return ui.sees("八点集合") && ui.sees("带水彩笔"); })) << ui.dump();

    ASSERT_TRUE(ui.tapBack(*nav));
    ui.run();
    EXPECT_EQ(teacherRow(), "老师T1|八点集合|-") << "as the tab comes back";
    EXPECT_FALSE(markShown()) << "as the tab comes back";
    ui.settle();
    EXPECT_EQ(nav->topViewController(), tab);
    EXPECT_EQ(teacherRow(), "老师T1|八点集合|-");
    EXPECT_FALSE(markShown());
    EXPECT_EQ(TKIM::sharedTKIM()->getTotalUnreadCount(), 0);
}

}  // namespace
