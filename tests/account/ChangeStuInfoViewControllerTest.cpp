// The child form and the read-only child list, driven as a user would
// against the application-server peer: the rows, the sex sheet and the
// birthday wheel, the checks, the exact "MAINTAINSTUDENT" upload, the reply
// paths with their overlay texts and timings, what the child keeps, and the
// notification to the Home tab.
#include <gtest/gtest.h>

#include "account/ChangeStuInfoViewController.h"
#include "account/NewParentInfoViewController.h"
#include "account/StuInformationTableViewCell.h"
#include "account/StuInformationTableViewController.h"
#include "common/Classes.h"
#include "common/LogInResult.h"
#include "common/SANavigationController.h"
#include "platform/Json.h"
#include "tests/account/AccountScreenTest.h"
#include "tests/app/FrameCheck.h"

using namespace platform;
using namespace accounttest;

namespace {

// Builds the sample child. When decoding leaves no class record, one is filled in with the same
// grade and class name, so the class row still reads "三年级(2)班".
std::shared_ptr<Student> makeChild() {
    auto child = Student::studentWithDict(Json::parse(R"({
        "stuCode": "S-1", "stuName": "王小明", "sex": "B", "birthday": "2010-05-01",
        "headImg": "upload/old.jpg",
        "school": {"schCode": "SC1", "schoolName": "实验小学"},
        "classes": {"classCode": "C1", "gradeName": "三年级", "nickname": "(2)班"}})"));
    if (!child->classes) {  // the class record is decoded by its own library
        child->classes = std::make_shared<Classes>();
        child->classes->gradeName = "三年级";
        child->classes->nickname = "(2)班";
    }
    return child;
}

class ChangeStuInfoViewControllerTest : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        child_ = makeChild();
        photo_ = plainPicture(80, 80, 30);
    }
    // Releases the screen and its navigation before the fixture's own teardown runs.
    void TearDown() override {
        nav_.reset();
        screen_.reset();
        AccountScreenTest::TearDown();
    }
    // The photo is handed to the screen directly, so tests can check the photo row and the
    // uploaded file against it.
    void open() {
        screen_ = std::make_shared<ChangeStuInfoViewController>();
        screen_->student = child_;
        screen_->image = photo_;
        nav_ = show(std::make_shared<SANavigationController>(screen_));
    }
    // Returns a row of section 1, which holds the text rows; section 0 holds the photo row.
    std::shared_ptr<StuInformationTableViewCell> row(int r) {
        return std::dynamic_pointer_cast<StuInformationTableViewCell>(screen_->myTableView->cellForRow({1, r}));
    }
    // Counts the requests before the tap so it waits for exactly one more, and for the kParentInfo
    // key to end, which is the key the child save waits on.
    void save(PeerReply reply) {
        peer_.queueReply("MAINTAINSTUDENT", std::move(reply));
        std::size_t before = peer_.requestCount();
        ui.tapRightBarButton(*nav_);
        waitForReplies(before + 1, ZorvoAPIClient::kParentInfo);
    }
    // Row 1 of section 1 opens the sex sheet, and the choice is pressed by its title.
    void chooseSex(const std::string& choice) {
        ui.tapRow(*screen_->myTableView, {1, 1});
        ui.pressAlertButton(choice);
    }

    std::shared_ptr<Student> child_;
    std::shared_ptr<Image> photo_;
    std::shared_ptr<ChangeStuInfoViewController> screen_;
    std::shared_ptr<SANavigationController> nav_;
};

TEST_F(ChangeStuInfoViewControllerTest, TheFormShowsTheChild) {
    open();
    EXPECT_EQ(nav_->navigationBar()->title(), "修改信息");
    EXPECT_EQ(nav_->navigationBar()->rightItem()->title, "保存");
    // detailList keeps its own order (school, class, code, name, sex, birthday), which differs
    // from the rows' order. The sex stays "B" in it while the row reads "男".
    EXPECT_EQ(screen_->detailList,
              (std::vector<std::string>{"实验小学", "三年级(2)班", "S-1", "王小明", "B", "2010-05-01"}));
    const char* titles[] = {"姓名", "性别", "生日", "班级", "学校"};
    // The class row names the grade too ("(2)班" alone was shown).
    const char* values[] = {"王小明", "男", "2010-05-01", "三年级(2)班", "实验小学"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(row(r)->title->text, titles[r]);
        EXPECT_EQ(row(r)->detail->text, values[r]);
        EXPECT_EQ(row(r)->selectionStyle, CellSelectionStyle::None);
    }
    EXPECT_EQ(screen_->imgView->image, photo_);
    EXPECT_EQ(screen_->imgView->frame(), Rect(250, 9, 55, 55));
    EXPECT_EQ(screen_->label->text, "头像");
    // The photo row is 73 points high, and the name row's detail label spans 210 points from x
    // 100.
    EXPECT_DOUBLE_EQ(screen_->myTableView->rectForRow({0, 0}).height(), 73);
    EXPECT_EQ(row(0)->detail->frame(), Rect(100, 0, 210, 44));
}

TEST_F(ChangeStuInfoViewControllerTest, SavingSendsTheChoicesAndTheChildTakesThemWithTheNewPhotoPath) {
    open();
    chooseSex("女");
    EXPECT_EQ(row(1)->detail->text, "女");
    EXPECT_EQ(child_->sex, "B");  // not before the server has it
    // The accepted reply's returnNotify becomes the child's new photo path.
    save(PeerReply::json(ok({{"returnNotify", "upload/new.jpg"}})));

    auto request = peer_.requests().at(0);
    EXPECT_EQ(request.path, "/portalis/upload");
    // The packet carries "G" for the chosen "女" along with the unchanged birthday; the photo goes
    // as a separate file, outside the JSON.
    EXPECT_EQ(request.packet,
              R"({"requestType":"MAINTAINSTUDENT","studentCode":"S-1","studentSex":"G","birthday":"2010-05-01"})");
    auto sent = sentHeadPhoto(request);
    ASSERT_TRUE(sent);
    // The 80-pixel-wide photo given to the screen is sent 80 pixels wide.
    EXPECT_EQ(sent->pixelWidth(), 80);

    EXPECT_EQ(ui.hudText(), "提交成功");
    EXPECT_EQ(child_->sex, "G");
    EXPECT_EQ(child_->headImg, "upload/new.jpg");
    // The notification waits for the 0.75 s notice to go. It carries one entry, "student", and
    // that entry is the child object itself.
    auto notes = postedWhenTheNoticeGoes(kNotificationPassStuInfo);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(*notes[0].info<std::shared_ptr<Student>>("student"), child_);
    EXPECT_EQ(notes[0].userInfo.size(), 1u);
}

TEST_F(ChangeStuInfoViewControllerTest, ChoicesLeftUnsavedDoNotChangeTheChild) {
    open();
    chooseSex("女");
    ui.tapRow(*screen_->myTableView, {1, 2});
    // The wheel starts at the saved birthday, not at today.
    EXPECT_EQ(formatDate(screen_->datePicker->date, "yyyy-MM-dd"), "2010-05-01");
    // simulatePick stands in for the user's turn of the wheel, and ui.run lets the change reach
    // the row.
    screen_->datePicker->simulatePick(*parseDate("2011-01-02", "yyyy-MM-dd"));
    ui.run();
    EXPECT_EQ(row(2)->detail->text, "2011-01-02");
    // Opened again, it starts at the date picked.
    ui.tapRow(*screen_->myTableView, {1, 2});
    EXPECT_EQ(formatDate(screen_->datePicker->date, "yyyy-MM-dd"), "2011-01-02");
    // Dropping the screen without saving and clearing the window's root leave the child's sex and
    // birthday as they were.
    nav_.reset();
    screen_.reset();
    window_->setRootViewController(nullptr);
    ui.run();
    EXPECT_EQ(child_->sex, "B");
    EXPECT_EQ(child_->birthday, "2010-05-01");
}

TEST_F(ChangeStuInfoViewControllerTest, RefusalsAndFailuresKeepTheChildAndTheFormsChoices) {
    open();
    chooseSex("女");
    struct Case {
        const char* name;
        PeerReply reply;
        const char* shown;
        double seconds;
    } cases[] = {{"refused", PeerReply::json(refused("学生不存在")), "学生不存在", 1.0},
                 {"network", PeerReply::close(), "网络连接失败", 0.75}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        save(c.reply);
        EXPECT_EQ(ui.hudText(), c.shown);
        // Advancing to 0.05 s before the case's time and then past it shows the text lasts exactly
        // that long: 1 s for a refusal, 0.75 s for a network failure.
        ui.advance(c.seconds - 0.05);
        EXPECT_TRUE(screen_->HUD->isShowing());
        ui.advance(0.05);
        EXPECT_FALSE(screen_->HUD->isShowing());
        // Neither the child's sex nor its photo path changes, while the form keeps "女" for another
        // try.
        EXPECT_EQ(child_->sex, "B");
        EXPECT_EQ(child_->headImg, "upload/old.jpg");
        EXPECT_EQ(row(1)->detail->text, "女");
    }
    EXPECT_TRUE(posted(kNotificationPassStuInfo).empty());
    save(PeerReply::json(ok({{"returnNotify", "upload/n.jpg"}})));  // the same choices go again
    // packet(2) is the third request, coming after the refused one and the failed one.
    EXPECT_NE(packet(2).find(R"("studentSex":"G")"), std::string::npos) << packet(2);
    EXPECT_EQ(child_->sex, "G");
}

TEST_F(ChangeStuInfoViewControllerTest, AnAcceptedSaveWithoutAPhotoPathKeepsThePhoto) {
    open();
    save(PeerReply::json(ok()));
    EXPECT_EQ(ui.hudText(), "提交成功");
    EXPECT_EQ(child_->headImg, "upload/old.jpg");
}

TEST_F(ChangeStuInfoViewControllerTest, TheChecksNeedASexAndABirthday) {
    struct Case {
        const char* sex;
        const char* birthday;
        const char* message;
    } cases[] = {{"", "2010-05-01", "请选择性别"}, {"", "", "请选择性别"}, {"G", "", "请选择生日"}};
    // A missing sex is reported first even when the birthday is missing too; the birthday message
    // shows only once a sex is set.
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        child_->sex = c.sex;
        child_->birthday = c.birthday;
        // Each case opens a new screen on the changed child, so the last screen left has sex "G"
        // and no birthday.
        open();
        ui.tapRightBarButton(*nav_);
        EXPECT_EQ(ui.hudText(), c.message);
        EXPECT_EQ(screen_->HUD->mode, HUDMode::Text);
        // Each message is a text notice that is gone after 1 s.
        ui.advance(1.0);
        EXPECT_EQ(ui.hudText(), "");
    }
    // Runs the loop 0.05 s with nothing to wait for, so a request sent late would still be
    // counted.
    runUntil([] { return false; }, 0.05);
    EXPECT_EQ(peer_.requestCount(), 0u);

    // A child without a birthday can be saved once a date is picked; the wheel starts today.
    ui.tapRow(*screen_->myTableView, {1, 2});
    // A second tap on the birthday row still leaves just one wheel.
    ui.tapRow(*screen_->myTableView, {1, 2});
    ASSERT_EQ(ui.findAll<DatePicker>().size(), 1u);
    auto wheel = screen_->datePicker;
    EXPECT_EQ(wheel->frame(), Rect(0, 504 - 200, 320, 200));  // the bottom of the view below the bar
    EXPECT_EQ(wheel->backgroundColor, Color::whiteColor());
    EXPECT_DOUBLE_EQ(wheel->date, now());
    wheel->simulatePick(*parseDate("2012-12-12", "yyyy-MM-dd"));
    ui.run();
    save(PeerReply::json(ok()));
    // The accepted save takes the wheel away.
    EXPECT_TRUE(ui.findAll<DatePicker>().empty());
    EXPECT_EQ(packet(0),
              R"({"requestType":"MAINTAINSTUDENT","studentCode":"S-1","studentSex":"G","birthday":"2012-12-12"})");
}

TEST_F(ChangeStuInfoViewControllerTest, UnknownSexShowsNothingAndMissingCodesStillSendEveryField) {
    child_->sex = "X";
    child_->stuCode.clear();
    open();
    // A sex other than "B" or "G" shows an empty row but is sent unchanged, and an empty student
    // code still goes as an empty field.
    EXPECT_EQ(row(1)->detail->text, "");
    save(PeerReply::json(ok()));
    EXPECT_EQ(packet(0),
              R"({"requestType":"MAINTAINSTUDENT","studentCode":"","studentSex":"X","birthday":"2010-05-01"})");
}

TEST_F(ChangeStuInfoViewControllerTest, APickedPhotoIsScaledAndUploaded) {
    // With no camera, the photo sheet offers only the library and cancel.
    ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType::Camera, false);
    open();
    ui.tapRow(*screen_->myTableView, {0, 0});
    auto sheet = std::dynamic_pointer_cast<ActionSheet>(ui.alert());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag, ChangeStuInfoViewController::kPhotoSheetTag);
    EXPECT_EQ(sheet->title, "上传头像");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"从相册上传", "取消"}));
    ui.pressAlertButton(0);
    ui.settle();
    auto picker = ImagePickerController::topmost();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType, ImagePickerSourceType::PhotoLibrary);
    picker->simulatePick(plainPicture(200, 100, 90));
    ui.settle();
    ASSERT_TRUE(screen_->imgView->image);
    // The 200×100 pick comes out 100×50 on the screen, and that 100-pixel width is also what is
    // uploaded.
    EXPECT_EQ(screen_->imgView->image->pixelWidth(), 100);
    EXPECT_EQ(screen_->imgView->image->pixelHeight(), 50);
    EXPECT_EQ(child_->headImg, "upload/old.jpg");  // only a save changes the path
    save(PeerReply::json(ok({{"returnNotify", "upload/p.jpg"}})));
    auto sent = Image::decodeJpeg(peer_.requests().at(0).files.at(0).data);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 100);
    EXPECT_EQ(child_->headImg, "upload/p.jpg");
}

TEST_F(ChangeStuInfoViewControllerTest, AParentSaveOnTheWireMakesTheChildSaveWaitAndEachGetsItsOwnReply) {
    open();
    auto parentForm = std::make_shared<NewParentInfoViewController>();
    parentForm->parertName = "王芳";
    parentForm->Relationship = "妈妈";
    parentForm->phoneNumber = "139";
    parentForm->view();
    // The parent's refused reply is held at the peer, so the parent save is still on the wire when
    // the child save is tapped.
    peer_.queueReply("MAINTAINPARENT", PeerReply::json(refused("家长保存失败")).held());
    peer_.queueReply("MAINTAINSTUDENT", PeerReply::json(ok({{"returnNotify", "upload/c.jpg"}})));
    parentForm->save();
    ASSERT_TRUE(peer_.waitForHeld(1));
    ui.tapRightBarButton(*nav_);
    runUntil([] { return false; }, 0.1);
    EXPECT_EQ(peer_.requestCount(), 1u);  // the child save waits for the key
    peer_.release();
    // Once the hold is released, both requests are counted and the second is the child's. Each
    // form then shows its own reply: the refusal on the parent form's overlay, the success on the
    // child's.
    waitForReplies(2, ZorvoAPIClient::kParentInfo);
    EXPECT_EQ(peer_.requests().at(1).requestType, "MAINTAINSTUDENT");
    EXPECT_EQ(ui.hudText(), "提交成功");
    EXPECT_EQ(parentForm->HUD->labelText, "家长保存失败");
    EXPECT_EQ(child_->headImg, "upload/c.jpg");
}

// The child's and the parent's forms take what the bar leaves: the form
// lies whole on the screen, and scrolled to its end it shows its last row
// whole (the parent's form scrolls: its last rows and tip lie lower).
TEST_F(ChangeStuInfoViewControllerTest, BothFormsLieWholeBelowTheBar) {
    open();
    auto parentForm = std::make_shared<NewParentInfoViewController>();
    parentForm->parertName = "王芳";
    parentForm->phoneNumber = "13900000000";
    parentForm->Relationship = "妈妈";
    // The same checks run first on the child's form as opened, then on the parent's form pushed
    // above it.
    for (bool parent : {false, true}) {
        SCOPED_TRACE(parent ? "parent's form" : "child's form");
        if (parent) {
            nav_->pushViewController(parentForm, false);
            ui.settle();
        }
        auto& table = parent ? *parentForm->myTableView : *screen_->myTableView;
        EXPECT_TRUE(ui.seesWhole(table)) << ::testing::PrintToString(table.convertRect(table.bounds(), window_.get()));
        // Each frame fault the window has is reported as a failure of its own.
        for (auto& fault : apptest::frameFaults(*window_)) ADD_FAILURE() << fault;
    }
}

class StuInformationTableViewControllerTest : public AccountScreenTest {};

TEST_F(StuInformationTableViewControllerTest, EachTitleShowsItsOwnValueAndFollowsSaves) {
    auto child = makeChild();
    auto list = std::make_shared<StuInformationTableViewController>();
    list->student = child;
    auto nav = show(std::make_shared<SANavigationController>(list));
    EXPECT_EQ(nav->navigationBar()->title(), "学生信息");
    const char* titles[] = {"头像", "姓名", "性别", "生日", "班级", "学校"};
    const char* values[] = {"", "王小明", "男", "2010-05-01", "三年级(2)班", "实验小学"};
    // Six rows, the photo row first with no text, each 48 points high; the sex "B" reads "男".
    for (int r = 0; r < 6; ++r) {
        auto cell = std::dynamic_pointer_cast<StuInformationTableViewCell>(list->tableView->cellForRow({0, r}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->title->text, titles[r]);
        EXPECT_EQ(cell->detail->text, values[r]) << titles[r];
        EXPECT_DOUBLE_EQ(list->tableView->rectForRow({0, r}).height(), 48);
    }

    ui.tapRightBarButton(*nav);
    ui.settle();
    auto form = std::dynamic_pointer_cast<ChangeStuInfoViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->student, child);

    // A different child posted under the same notification name replaces what the list shows, as
    // seen once the form is popped.
    auto other = makeChild();
    other->stuName = "王小红";
    other->sex = "G";
    NotificationCenter::defaultCenter().post(kNotificationPassStuInfo, {}, {{"student", other}});
    nav->popViewController(false);
    ui.settle();
    EXPECT_TRUE(ui.sees("王小红"));
    EXPECT_TRUE(ui.sees("女"));
}

}  // namespace
