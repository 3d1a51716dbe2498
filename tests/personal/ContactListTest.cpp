// The class address books against the application-server peer: the
// contacts request, what the user sees of teachers and parents, private
// numbers (masked, never called or copied, short numbers too), the action
// row, chats and profiles opened from the rows, the child switcher with its
// replies bound to the child they were asked for, refusals and failures;
// the kindergarten list; the Message tab's add button.
#include "personal/ContactListController.h"

#include <gtest/gtest.h>

#include "common/LogInResult.h"
#include "common/Teacher.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "personal/MessageViewController.h"
#include "personal/SingleContactListController.h"
#include "personal/UserInfoController.h"
#include "platform/services/Pasteboard.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

// Builds one teacher entry as the contacts reply lists it. The photo path is derived from the
// code, and isShow decides whether the number is public ("Y") or masked.
Json teacher(const std::string& code, const std::string& name, const std::string& subject, const std::string& phone,
             const std::string& isShow) {
    return {{"tchCode", code},      {"tchName", name},  {"sbjName", subject},
            {"mobilePhone", phone}, {"isShow", isShow}, {"headPhoto", "upload/head/" + code + ".jpg"}};
}

// The contacts of class C1: a public teacher, a private one, a private one
// with a short number, and two parents.
PeerReply classOneContacts() {
    // TR02 is private with an 11-digit number. TC03 has an empty isShow, which is masked like "N",
    // and a four-digit number. The second parent has no photo.
    return PeerReply::json(
        ok({{"teachers",
             {teacher("TR01", "王芳", "语文", "13900000000", "Y"), teacher("TR02", "刘强", "数学", "13912345678", "N"),
              teacher("TC03", "周敏", "音乐", "8123", "")}},
            {"parents",
             {{{"parentCode", "PN02"}, {"parentName", "陈静"}, {"headPhoto", "upload/head/PN02.jpg"}},
              {{"parentCode", "PN03"}, {"parentName", "赵雷"}}}}}));
}

PeerReply classTwoContacts() {
    // Class C2's reply has one public teacher and an empty parent list, so a stale C1 reply is
    // easy to tell apart from it.
    return PeerReply::json(ok({{"teachers", {teacher("TR09", "张丽", "美术", "13711112222", "Y")}}, {"parents", {}}}));
}

class ContactListTest : public testsupport::SignedInTest {
protected:
    // The screen is released before the data center and pasteboard are reset, so nothing it still
    // holds touches them after the reset.
    void TearDown() override {
        screen.reset();
        TKKitDataCenter::resetForTesting();
        Pasteboard::general().reset();
        SignedInTest::TearDown();
    }

    void openContacts() {
        screen = std::make_shared<ContactListController>();
        screen->setLoginResult(loginResult);
        showInStack(screen);
    }
    // Waits until the given number of contacts requests have been answered, counting from the
    // start of the test.
    bool loaded(std::size_t count = 1) { return replied("GETTEACHERCONTACT", "GETTEACHERCONTACT", count); }

    std::shared_ptr<TeacherCell1> teacherRow(int section) {
        // Row 0 of each section is the teacher's own row. Row 1 exists only while that teacher is
        // expanded, which actionRow relies on.
        return std::dynamic_pointer_cast<TeacherCell1>(screen->myTableView1->cellForRow({section, 0}));
    }
    std::shared_ptr<TeacherCell2> actionRow(int section) {
        return std::dynamic_pointer_cast<TeacherCell2>(screen->myTableView1->cellForRow({section, 1}));
    }
    std::shared_ptr<TKChatViewController> chatOnTop() { return std::dynamic_pointer_cast<TKChatViewController>(top()); }

    std::shared_ptr<ContactListController> screen;
};

TEST_F(ContactListTest, TheFirstChildsClassIsAskedAndItsTeachersShownWithPrivateNumbersMasked) {
    // The reply is held back, so the progress text can be checked while the request is still
    // waiting.
    peer.queueReply("GETTEACHERCONTACT", classOneContacts().held());
    openContacts();
    ASSERT_TRUE(peer.waitForHeld(1));
    EXPECT_EQ(ui.hudText(), "努力获取数据中...");
    peer.release();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(packets("GETTEACHERCONTACT"),
              std::vector<std::string>{R"({"requestType":"GETTEACHERCONTACT","classCode":"C1","parentCode":"P1"})"});
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_EQ(screen->title, "通讯录");
    EXPECT_TRUE(ui.sees("班级群（三年级(1)班）"));
    EXPECT_EQ(screen->mySegmentedControl->titleForSegment(0), "老师");
    EXPECT_EQ(screen->mySegmentedControl->titleForSegment(1), "家长");
    // One section per teacher. The parents table is built only when its segment is chosen, so it
    // does not exist yet.
    ASSERT_EQ(screen->myTableView1->numberOfSections(), 3);
    EXPECT_EQ(screen->myTableView2, nullptr);

    struct Case {
        int section;
        const char* subject;
        const char* name;
        const char* number;
    };
    const Case cases[] = {
        {0, "语文", "王芳", "13900000000"},
        {1, "数学", "刘强", "139*****678"},
        // A private number too short to keep any digit is masked whole.
        {2, "音乐", "周敏", "****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = teacherRow(c.section);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->courseLabel->text, c.subject);
        EXPECT_EQ(row->tchNameLabel->text, c.name);
        EXPECT_EQ(row->mobilePhoneLabel->text, c.number);
    }
    EXPECT_FALSE(ui.sees("13912345678"));
}

TEST_F(ContactListTest, MaskingNeverFailsWhateverTheNumber) {
    struct Case {
        const char* number;
        const char* isShow;
        const char* shown;
    };
    // Private numbers keep the first three and the last three characters around five stars, for
    // example 13912345678 becomes 139*****678. With 8 characters nothing is left for the tail, so
    // 12345678 becomes 123*****. With 7 or fewer, every character becomes a star. Empty stays
    // empty, and ten non-digit characters become five stars.
    const Case cases[] = {
        {"13912345678", "Y", "13912345678"},    {"13912345678", "N", "139*****678"}, {"13912345678", "", "139*****678"},
        {"12345678", "N", "123*****"},          {"1234567", "N", "*******"},         {"", "N", ""},
        {"电话一二三四五六七八", "N", "*****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(maskedPhoneNumber(c.number, c.isShow), c.shown);
    }
}

TEST_F(ContactListTest, APublicNumberIsCalledAndCopiedAPrivateOneNeverAndTheChatOffersACallOnlyForAPublicNumber) {
    peer.queueReply("GETTEACHERCONTACT", classOneContacts());
    openContacts();
    ASSERT_TRUE(loaded());

    // The public teacher's action row.
    ui.tapRow(*screen->myTableView1, {0, 0});
    auto actions = actionRow(0);
    ASSERT_NE(actions, nullptr);
    // Expanding a teacher swaps its arrow image.
    EXPECT_EQ(teacherRow(0)->arrowImageView->image->name(), "下箭头.png");
    // What the row shows, whole.
    using Lines = std::vector<std::string>;
    // displayedLines checks that each label fits on a single line with nothing cut off.
    EXPECT_EQ(actions->telBtn->contentLabel->displayedLines(), Lines{"打电话"});
    EXPECT_EQ(actions->messageBtn->contentLabel->displayedLines(), Lines{"发消息"});
    EXPECT_EQ(actions->fuzhiBtn->contentLabel->displayedLines(), Lines{"复制号码"});
    ui.tap(actions->telBtn);
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"tel:13900000000"});
    ui.tap(actions->fuzhiBtn);
    EXPECT_EQ(Pasteboard::general().string(), "13900000000");

    // Another teacher: the action row moves there in one tap.
    Pasteboard::general().reset();
    ui.tapRow(*screen->myTableView1, {1, 0});
    // Opening the second teacher collapses the first one in the same tap, so only one action row
    // is shown at a time.
    EXPECT_EQ(screen->myTableView1->numberOfRows(0), 1);
    ASSERT_EQ(screen->myTableView1->numberOfRows(1), 2);
    actions = actionRow(1);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->telBtn->contentLabel->text, "未公开");
    EXPECT_EQ(actions->fuzhiBtn->contentLabel->text, "未公开");
    // For a private number the buttons read as not public and the call button takes no touches.
    EXPECT_FALSE(actions->telBtn->acceptsTouches());
    // Even a call that reaches the screen is refused for a private number.
    actions->touchTelBtn();
    actions->touchFuzhiBtn();
    ui.run();
    EXPECT_EQ(Application::shared().openedURLs().size(), 1u);
    EXPECT_FALSE(Pasteboard::general().string().has_value());

    ui.tap(actions->messageBtn);
    ui.settle();
    auto chat = chatOnTop();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->currentTarget, "TR02");
    EXPECT_EQ(chat->currentTargetName, "刘强");
    // A chat opened from a private teacher is expected to offer no call, while the public
    // teacher's chat below does.
    EXPECT_FALSE(chat->enableVoIP);
    ui.tapBack(*nav);
    ui.settle();

    // Tapping the expanded teacher collapses it.
    ui.tapRow(*screen->myTableView1, {1, 0});
    EXPECT_EQ(screen->myTableView1->numberOfRows(1), 1);
    EXPECT_FALSE(screen->isOpen);
    ui.tapRow(*screen->myTableView1, {0, 0});
    ui.tap(actionRow(0)->messageBtn);
    ui.settle();
    ASSERT_NE(chatOnTop(), nullptr);
    EXPECT_EQ(chatOnTop()->currentTarget, "TR01");
    EXPECT_TRUE(chatOnTop()->enableVoIP);
}

TEST_F(ContactListTest, ParentsRowsOpenTheirChatsAndPortraitsOpenTheProfile) {
    peer.queueReply("GETTEACHERCONTACT", classOneContacts());
    openContacts();
    ASSERT_TRUE(loaded());
    // Choosing the parents segment builds the second table and drops the first one.
    screen->mySegmentedControl->simulateSelect(1);
    ui.run();
    ASSERT_NE(screen->myTableView2, nullptr);
    EXPECT_EQ(screen->myTableView1, nullptr);
    EXPECT_TRUE(ui.sees("陈静（学生家长）"));
    EXPECT_TRUE(ui.sees("赵雷（学生家长）"));

    ui.tapRow("陈静（学生家长）");
    ui.settle();
    ASSERT_NE(chatOnTop(), nullptr);
    EXPECT_EQ(chatOnTop()->currentTarget, "PN02");
    // A parent's chat uses conversation type 1.
    EXPECT_EQ(chatOnTop()->conversationType, 1u);
    ui.tapBack(*nav);
    ui.settle();

    // Tapping a portrait asks for the profile details with objType P and resolves the photo path
    // against the peer's base URL.
    peer.setReply("FINDBODYINFO", PeerReply::json(ok({{"relObj", "陈小华"}})));
    auto parentRow = std::dynamic_pointer_cast<ParentCell>(screen->myTableView2->cellForRow({0, 0}));
    ASSERT_NE(parentRow, nullptr);
    ui.tap(parentRow->avatarImageView);
    ui.settle();
    auto profile = std::dynamic_pointer_cast<UserInfoController>(top());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->userId, "PN02");
    EXPECT_EQ(profile->userName, "陈静");
    EXPECT_EQ(profile->userHeadPhoto, peer.baseURL() + "upload/head/PN02.jpg");
    ASSERT_TRUE(replied("FINDBODYINFO", "FINDBODYINFO"));
    EXPECT_EQ(packets("FINDBODYINFO")[0],
              R"({"requestType":"FINDBODYINFO","objCode":"PN02","objType":"P","parentCode":"P1"})");
    nav->popViewController(true);
    ui.settle();

    // Back on the teachers: the table is built again; the class group chat opens from its row.
    screen->mySegmentedControl->simulateSelect(0);
    ui.run();
    ASSERT_NE(screen->myTableView1, nullptr);
    ui.tap(teacherRow(0)->avatarImageView);
    ui.settle();
    ASSERT_NE(std::dynamic_pointer_cast<UserInfoController>(top()), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<UserInfoController>(top())->userId, "TR01");
    nav->popViewController(true);
    ui.settle();
    ui.tap(screen->groupView);
    ui.settle();
    auto group = chatOnTop();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->currentTarget, "C1");
    // The class group chat targets the class code with conversation type 3, and has neither calls
    // nor an unread badge.
    EXPECT_EQ(group->conversationType, 3u);
    EXPECT_EQ(group->currentTargetName, "三年级(1)班");
    EXPECT_FALSE(group->enableVoIP);
    EXPECT_FALSE(group->enableUnreadBadge);
}

TEST_F(ContactListTest, AChildSwitchAsksTheOtherClassAndNeverShowsThePreviousChildsClass) {
    // Both replies are held, so the order of arrival can be controlled. The first request is for
    // C1 and the second, made after the switch, is for C2.
    peer.queueReply("GETTEACHERCONTACT", classOneContacts().held());
    peer.queueReply("GETTEACHERCONTACT", classTwoContacts().held());
    openContacts();
    ASSERT_TRUE(peer.waitForHeld(1));
    // The switcher lists both children, 50 points each.
    ASSERT_NE(screen->nameBtn, nullptr);
    EXPECT_EQ(screen->nameBtn->nameLabel->text, "李小明");
    ui.tap(screen->nameBtn);
    ASSERT_NE(screen->studentTableView, nullptr);
    // Each child row is 50 points high, so two children give a 100-point list.
    EXPECT_EQ(screen->studentTableView->frame().height(), 100);
    ui.tapRow(*screen->studentTableView, {1, 0});
    ui.settle();
    EXPECT_EQ(screen->studentTableView, nullptr);
    EXPECT_EQ(screen->nameBtn->nameLabel->text, "李小红");
    // The group title follows the new child at once, before that child's contacts arrive.
    EXPECT_TRUE(ui.sees("班级群（星星）"));

    // The first class's reply comes while the second child is shown: it is not shown.
    peer.release();
    // Waits until the C1 reply has been delivered and only the C2 reply is still held.
    ASSERT_TRUE(until([&] { return packets("GETTEACHERCONTACT").size() == 2 && peer.heldCount() == 1; }));
    ui.run();
    // The late C1 reply belongs to the previous child, so it must build no table.
    EXPECT_FALSE(ui.sees("王芳"));
    EXPECT_EQ(screen->myTableView1, nullptr);
    peer.release();
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(packets("GETTEACHERCONTACT")[1],
              R"({"requestType":"GETTEACHERCONTACT","classCode":"C2","parentCode":"P1"})");
    ASSERT_NE(screen->myTableView1, nullptr);
    // Only the C2 reply fills the list: one section for its only teacher.
    EXPECT_EQ(screen->myTableView1->numberOfSections(), 1);
    EXPECT_EQ(teacherRow(0)->tchNameLabel->text, "张丽");
    EXPECT_EQ(ui.hudText(), "");
}

TEST_F(ContactListTest, ARefusalOrANetworkFailureEmptiesTheListsAndShowsItsTextForHalfASecond) {
    struct Case {
        const char* name;
        PeerReply reply;
        const char* text;
    };
    const Case cases[] = {
        {"refused", PeerReply::json(refused("班级不存在")), "班级不存在"},
        {"connection closed", PeerReply::close(), "网络连接失败"},
    };
    // Each case first loads C1 successfully, then makes a child switch that fails, so the failure
    // must clear lists that were already shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearRecords();
        peer.queueReply("GETTEACHERCONTACT", classOneContacts());
        openContacts();
        ASSERT_TRUE(loaded());
        ASSERT_NE(screen->myTableView1, nullptr);
        // A child switch that fails.
        peer.queueReply("GETTEACHERCONTACT", c.reply);
        ui.tap(screen->nameBtn);
        ui.tapRow(*screen->studentTableView, {1, 0});
        ASSERT_TRUE(loaded(2));
        EXPECT_EQ(ui.hudText(), c.text);
        EXPECT_EQ(screen->myTableView1, nullptr);
        // Both the table and the stored teacher list are cleared, so no old contacts remain behind
        // the message.
        EXPECT_FALSE(screen->teachersList.has_value());
        // 0.6 seconds is past the half second the message stays on screen.
        ui.advance(0.6);
        EXPECT_EQ(ui.hudText(), "");
    }
}

TEST_F(ContactListTest, TheKindergartenListShowsItsChildsClassWithNumbersMaskedAndPortraitsOpeningNothing) {
    peer.queueReply("GETTEACHERCONTACT", classOneContacts());
    // The kindergarten list takes its child from the route context, so the request uses that
    // child's class C2, not the first child's class.
    RouteContext context;
    context.loginResult = loginResult;
    context.child = kindergartenKid;
    auto single = SingleContactListController::withRoute(context);
    showInStack(single);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(packets("GETTEACHERCONTACT")[0],
              R"({"requestType":"GETTEACHERCONTACT","classCode":"C2","parentCode":"P1"})");
    EXPECT_TRUE(ui.sees("班级群（星星）"));
    EXPECT_EQ(nav->topViewController()->navigationItem().rightBarButtonItem, nullptr);
    // Section 1 holds TR02 here, so the masked number shows that this list masks as well.
    auto row = std::dynamic_pointer_cast<TeacherCell1>(single->myTableView1->cellForRow({1, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mobilePhoneLabel->text, "139*****678");
    ui.tap(row->avatarImageView);
    ui.settle();
    // A portrait tap on this list pushes nothing, and the list stays on top.
    EXPECT_EQ(top(), single);

    ui.tapRow(*single->myTableView1, {1, 0});
    auto actions = std::dynamic_pointer_cast<TeacherCell2>(single->myTableView1->cellForRow({1, 1}));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->telBtn->contentLabel->text, "未公开");
    actions->touchTelBtn();
    EXPECT_TRUE(Application::shared().openedURLs().empty());
    ui.tap(actions->messageBtn);
    ui.settle();
    ASSERT_NE(chatOnTop(), nullptr);
    // Unlike the class list, a chat opened here with a private teacher is expected to offer calls.
    EXPECT_TRUE(chatOnTop()->enableVoIP);
    ui.tapBack(*nav);
    ui.settle();
    ui.tap(single->groupView);
    ui.settle();
    ASSERT_NE(chatOnTop(), nullptr);
    EXPECT_EQ(chatOnTop()->currentTargetName, "星星");
}

TEST_F(ContactListTest, TheMessageTabsAddButtonOpensTheClassContactsOnlyWithChildren) {
    // The same tap is tried with a login that lists no children and with one that does. Only the
    // second opens the contacts screen.
    for (bool children : {false, true}) {
        SCOPED_TRACE(children ? "children" : "no children");
        peer.clearRecords();
        peer.setReply("GETTEACHERCONTACT", classOneContacts());
        auto tab = std::make_shared<MessageViewController>();
        tab->setLogInResult(children ? loginResult
                                     : LogInResult::loginResultWithDict(testsupport::familyLoginReply(Json::array())));
        showInStack(tab);
        tab->rightBarButtonItemPressed();
        ui.settle();
        if (!children) {
            EXPECT_EQ(top(), tab);
            continue;
        }
        auto contacts = std::dynamic_pointer_cast<ContactListController>(top());
        ASSERT_NE(contacts, nullptr);
        ASSERT_TRUE(loaded());
        EXPECT_TRUE(ui.sees("王芳"));
    }
}

}  // namespace
