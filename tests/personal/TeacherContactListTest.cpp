// The earlier class address book and the teacher card row, which the
// application does not open: the request, the child header, teachers then
// parents in one list, a private number masked and never called, a device
// without a telephone, and a network failure that leaves no overlay up.
#include "personal/TeacherContactListController.h"

#include <gtest/gtest.h>

#include "common/LogInResult.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/DeviceInfo.h"
#include "support/SignedInTest.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;

namespace {

// TearDown resets the device model and the messaging kit's data centre because the tests set a
// hardware model and open a chat.
class TeacherContactListTest : public testsupport::SignedInTest {
protected:
    void TearDown() override {
        screen.reset();
        DeviceInfo::reset();
        TKKitDataCenter::resetForTesting();
        SignedInTest::TearDown();
    }
    // Opening the screen sends GETTEACHERCONTACT for class C1, using the fixture's school child as
    // the student.
    void open() {
        screen = std::make_shared<TeacherContactListController>();
        screen->classCode = "C1";
        screen->student = schoolKid;
        showInStack(screen);
    }
    std::shared_ptr<TeacherContactListController> screen;
};

// TR01 has isShow Y, while TR02 has no isShow; the test expects TR02's number masked and never
// dialled. One parent, PN02, follows the teachers.
PeerReply twoTeachersOneParent() {
    return PeerReply::json(
        ok({{"teachers",
             {{{"tchCode", "TR01"},
               {"tchName", "王芳"},
               {"sbjName", "语文"},
               {"mobilePhone", "13900000000"},
               {"isShow", "Y"}},
              {{"tchCode", "TR02"}, {"tchName", "刘强"}, {"sbjName", "数学"}, {"mobilePhone", "13912345678"}}}},
            {"parents", {{{"parentCode", "PN02"}, {"parentName", "陈静"}}}}}));
}

TEST_F(TeacherContactListTest, TeachersThenParentsWithPrivateNumbersMaskedAndNeverCalled) {
    DeviceInfo::setHardwareMachine("iPhone6,1");
    peer.queueReply("GETTEACHERCONTACT", twoTeachersOneParent());
    open();
    ASSERT_TRUE(replied("GETTEACHERCONTACT", "GETTEACHERCONTACT"));
    EXPECT_EQ(packets("GETTEACHERCONTACT")[0],
              R"({"requestType":"GETTEACHERCONTACT","classCode":"C1","parentCode":"P1"})");
    EXPECT_EQ(screen->title, "班级通讯录");
    EXPECT_EQ(screen->header->nameLabel->text, "李小明    三年级(1)班");
    EXPECT_EQ(screen->header->schoolLabel->text, "阳光小学");
    ASSERT_EQ(screen->myTableView->numberOfSections(), 3);
    EXPECT_TRUE(ui.sees("陈静（学生家长）"));
    EXPECT_TRUE(ui.sees("139*****678"));
    EXPECT_FALSE(ui.sees("13912345678"));

    // Tapping the teacher at section 1, row 0 inserts an action row below it at row 1. Calling
    // from that row opens no URL.
    ui.tapRow(*screen->myTableView, {1, 0});
    auto actions = std::dynamic_pointer_cast<TeacherCell2>(screen->myTableView->cellForRow({1, 1}));
    ASSERT_NE(actions, nullptr);
    actions->touchTelBtn();
    EXPECT_TRUE(Application::shared().openedURLs().empty());
    // Another teacher: the action row moves there.
    ui.tapRow(*screen->myTableView, {0, 0});
    EXPECT_EQ(screen->myTableView->numberOfRows(1), 1);
    actions = std::dynamic_pointer_cast<TeacherCell2>(screen->myTableView->cellForRow({0, 1}));
    ASSERT_NE(actions, nullptr);
    ui.tap(actions->telBtn);
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"tel:13900000000"});
    ui.tap(actions->messageBtn);
    ui.settle();
    auto chat = std::dynamic_pointer_cast<TKChatViewController>(top());
    ASSERT_NE(chat, nullptr);
    // Messaging from the actions opens a chat whose target is the teacher's code.
    EXPECT_EQ(chat->currentTarget, "TR01");

    // A device without a telephone.
    nav->popViewController(false);
    DeviceInfo::setHardwareMachine("iPad2,1");
    ui.tap(actions->telBtn);
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "该设备没有电话功能" [知道了])");
    // The count stays at the one URL opened before the device lost its telephone.
    EXPECT_EQ(Application::shared().openedURLs().size(), 1u);
}

TEST_F(TeacherContactListTest, ANetworkFailureIsShownAndLeavesNoOverlay) {
    peer.queueReply("GETTEACHERCONTACT", PeerReply::close());
    open();
    ASSERT_TRUE(replied("GETTEACHERCONTACT", "GETTEACHERCONTACT"));
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    // The HUD clears within 0.6 seconds of clock, so nothing stays over the list.
    ui.advance(0.6);
    EXPECT_EQ(ui.hudText(), "");
}

TEST_F(TeacherContactListTest, TheCardRowTellsItsDelegateOfCallAndMessage) {
    // Records which delegate method each button reaches, in order.
    struct Recorder : TeacherCellDelegate {
        std::vector<std::string> taps;
        void pressTelBtn(TeacherCell&) override { taps.push_back("tel"); }
        void pressMsgBtn(TeacherCell&) override { taps.push_back("msg"); }
    };
    auto recorder = std::make_shared<Recorder>();
    // The card is built on its own, outside any table.
    TeacherCell card(CellStyle::Default, "card");
    card.delegate = recorder;
    EXPECT_EQ(card.telBtn->contentLabel->text, "打电话");
    EXPECT_TRUE(card.telBtn->simulateTap());
    EXPECT_TRUE(card.msgBtn->simulateTap());
    EXPECT_EQ(recorder->taps, (std::vector<std::string>{"tel", "msg"}));
    // Without a delegate a tap does nothing.
    card.delegate.reset();
    // The tap still reports success, but with no delegate the recorder gains nothing.
    EXPECT_TRUE(card.telBtn->simulateTap());
    EXPECT_EQ(recorder->taps.size(), 2u);
}

}  // namespace
