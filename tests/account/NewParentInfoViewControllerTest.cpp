// The parent's profile form and the read-only parent screen, driven as a
// user would against the application-server peer: the form's rows, the
// checks, the exact "MAINTAINPARENT" upload with its photo, the reply
// paths with their overlay texts and timings, the notification, the date
// picker, the keyboard slides and the photo chosen with the image picker.
#include <gtest/gtest.h>

#include "account/ChangeParentInfoViewController.h"
#include "account/NewParentInfoViewController.h"
#include "common/LogInResult.h"
#include "common/SANavigationController.h"
#include "tests/account/AccountScreenTest.h"
#include "widgets/ChangeParentInfoTableViewCell.h"

using namespace platform;
using namespace accounttest;

namespace {

class NewParentInfoViewControllerTest : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        // A 60 by 60 picture kept in `photo_`. Tests compare the form's image to it by identity
        // and check its width of 60 in the upload.
        photo_ = plainPicture(60, 60, 200);
        // The form sends the signed-in parent's code.
        SignedInSession::shared()->parent = Parent::parentWithDict(Json{{"parentCode", "P-1"}});
        // Every value is set before the screen is shown, because TheFormShowsTheParentsValues
        // expects to find them already in the text fields and rows.
        screen_ = std::make_shared<NewParentInfoViewController>();
        screen_->parertName = "王芳";
        screen_->phoneNumber = "13900000000";
        screen_->Relationship = "妈妈";
        screen_->image = photo_;
        screen_->email = "wf@example.com";
        screen_->address = "长安街1号";
        screen_->birthday = "1985-03-02";
        screen_->idiograph = "好好学习";
        nav_ = show(std::make_shared<SANavigationController>(screen_));
    }
    void TearDown() override {
        // Both screens are dropped before the base tear-down runs, so no screen from this test
        // outlives it.
        nav_.reset();
        screen_.reset();
        AccountScreenTest::TearDown();
    }

    // Returns null if the row is not a `ChangeParentInfoTableViewCell`. The tests dereference the
    // result straight away, so the row must exist in that form.
    std::shared_ptr<ChangeParentInfoTableViewCell> cell(int section, int row) {
        return std::dynamic_pointer_cast<ChangeParentInfoTableViewCell>(
            screen_->myTableView->cellForRow({section, row}));
    }
    // Queues the reply before tapping 保存, so the peer can answer the request the tap sends. It
    // then waits until one more request than before has arrived and the `kParentInfo` reply has
    // been handled.
    void save(PeerReply reply) {
        peer_.queueReply("MAINTAINPARENT", std::move(reply));
        std::size_t before = peer_.requestCount();
        ui.tapRightBarButton(*nav_);
        waitForReplies(before + 1, ZorvoAPIClient::kParentInfo);
    }
    // Counts every DatePicker found in the window. Tests use it to check that only one birthday
    // wheel is shown, or that the wheel has been removed.
    std::size_t datePickers() { return ui.findAll<DatePicker>().size(); }

    std::shared_ptr<Image> photo_;
    std::shared_ptr<NewParentInfoViewController> screen_;
    std::shared_ptr<SANavigationController> nav_;
};

TEST_F(NewParentInfoViewControllerTest, TheFormShowsTheParentsValues) {
    EXPECT_EQ(nav_->navigationBar()->title(), "家长信息");
    EXPECT_EQ(nav_->navigationBar()->rightItem()->title, "保存");
    auto& table = *screen_->myTableView;
    EXPECT_EQ(table.style, TableViewStyle::Grouped);
    EXPECT_EQ(screen_->imageView->image, photo_);
    // The photo sits centred in its 73-high row: (73 - 60) / 2 = 6.5 from the top.
    EXPECT_EQ(screen_->imageView->frame(), Rect(250, 6.5, 60, 60));
    EXPECT_EQ(screen_->signMsgTextField->text, "好好学习");
    EXPECT_EQ(screen_->nameTextField->text, "王芳");
    EXPECT_EQ(screen_->relationTextField->text, "妈妈");
    EXPECT_EQ(cell(1, 2)->detailLabel->text, "1985-03-02");
    EXPECT_EQ(screen_->numberTextField->text, "13900000000");
    EXPECT_EQ(screen_->emailTextField->text, "wf@example.com");
    EXPECT_EQ(screen_->homeAdressTextView->text, "长安街1号");
    EXPECT_EQ(screen_->nameTextField->frame(), Rect(100, 0, 210, 44));
    // The address view is 84 high and starts at y 4, which fills the 88-high row checked below (4
    // + 84 = 88).
    EXPECT_EQ(screen_->homeAdressTextView->frame(), Rect(102, 4, 210, 84));

    const char* titles[] = {"名字", "关系", "生日", "手机号", "EMAIL", "家庭住址"};
    // Section 1 holds these six rows in this order. Section 0 holds the photo row and the
    // signature row.
    for (int row = 0; row < 6; ++row) EXPECT_EQ(cell(1, row)->titleLabel->text, titles[row]);
    EXPECT_EQ(cell(0, 1)->titleLabel->text, "个性签名");
    EXPECT_DOUBLE_EQ(table.rectForRow({0, 0}).height(), 73);
    EXPECT_DOUBLE_EQ(table.rectForRow({1, 5}).height(), 88);
    EXPECT_TRUE(ui.sees("温馨提示:完善信息可以获得购物积分"));
    // The tip is a subview of the table itself.
    EXPECT_EQ(screen_->tipsLabel->superview(), screen_->myTableView.get());
}

TEST_F(NewParentInfoViewControllerTest, SavingUploadsTheFormAndThePhotoThenPostsTheValues) {
    // `typeInto` adds to the text already there, so the name becomes "王芳丽". Ending the editing
    // copies the field into the property the packet is built from.
    ui.typeInto(*screen_->nameTextField, "丽");
    screen_->nameTextField->resignFirstResponder();
    // The reply's `returnNotify` value becomes the screen's `imagePath` and the notification's
    // "imagePath".
    save(PeerReply::json(ok({{"returnNotify", "upload/head/p1.jpg"}})));

    auto request = peer_.requests().at(0);
    EXPECT_EQ(request.path, "/portalis/upload");
    // The packet is compared as an exact string, so the key order is part of what is checked.
    EXPECT_EQ(request.packet,
              R"({"requestType":"MAINTAINPARENT","parentCode":"P-1","mobilePhone":"13900000000",)"
              R"("relation":"妈妈","parentName":"王芳丽","email":"wf@example.com","address":"长安街1号",)"
              R"("birthday":"1985-03-02","idiograph":"好好学习"})");
    auto sent = sentHeadPhoto(request);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 60);  // the photo as opened

    EXPECT_EQ(ui.hudText(), "提交成功");
    EXPECT_EQ(screen_->imagePath, "upload/head/p1.jpg");
    // The notification is not posted together with the success text. The helper returns what has
    // been posted once the notice has gone.
    auto notes = postedWhenTheNoticeGoes(kNotificationPassParInfo);
    ASSERT_EQ(notes.size(), 1u);
    auto& n = notes[0];
    EXPECT_EQ(*n.info<std::string>("parentName"), "王芳丽");
    EXPECT_EQ(*n.info<std::string>("mobilePhone"), "13900000000");
    EXPECT_EQ(*n.info<std::string>("relation"), "妈妈");
    EXPECT_EQ(*n.info<std::string>("imagePath"), "upload/head/p1.jpg");
    EXPECT_EQ(*n.info<std::string>("birthday"), "1985-03-02");
    EXPECT_EQ(*n.info<std::string>("email"), "wf@example.com");
    EXPECT_EQ(*n.info<std::string>("address"), "长安街1号");
    EXPECT_EQ(*n.info<std::string>("idiograph"), "好好学习");
    // The notification carries the very picture object the form holds, not a copy.
    EXPECT_EQ(*n.info<std::shared_ptr<Image>>("image"), photo_);
    EXPECT_EQ(ui.stack(*nav_), std::vector<std::string>{"NewParentInfoViewController"});  // stays open
}

TEST_F(NewParentInfoViewControllerTest, EmptyOptionalValuesTravelAsTheServersNoneAndEveryKeyStays) {
    // Each optional value is cleared here: email, address, signature and birthday. Each goes out
    // as "111" while its key stays in the packet, and the notification then carries it as an empty
    // string.
    screen_->emailTextField->text.clear();
    screen_->homeAdressTextView->text.clear();
    screen_->signMsgTextField->text.clear();
    screen_->birthday.clear();
    SignedInSession::shared()->parent = nullptr;  // nobody signed in: the empty code
    save(PeerReply::json(ok()));                  // no RESULT, so no photo path
    EXPECT_EQ(packet(0), R"({"requestType":"MAINTAINPARENT","parentCode":"","mobilePhone":"13900000000",)"
                         R"("relation":"妈妈","parentName":"王芳","email":"111","address":"111","birthday":"111",)"
                         R"("idiograph":"111"})");
    EXPECT_EQ(ui.hudText(), "提交成功");
    // The notification comes 0.75 s after the success text appears.
    ui.advance(0.75);
    auto notes = posted(kNotificationPassParInfo);
    ASSERT_EQ(notes.size(), 1u);
    // Nine entries: the eight text values plus "image".
    EXPECT_EQ(notes[0].userInfo.size(), 9u);
    for (const char* key : {"imagePath", "email", "address", "idiograph", "birthday"})
        EXPECT_EQ(*notes[0].info<std::string>(key), "") << key;
}

TEST_F(NewParentInfoViewControllerTest, TheChecksStopASaveWithAnAlert) {
    struct Case {
        // A pointer to member lets a single loop empty each checked field in turn.
        std::shared_ptr<TextField> NewParentInfoViewController::*field;
        const char* message;
    } cases[] = {{&NewParentInfoViewController::nameTextField, "请输入名字"},
                 {&NewParentInfoViewController::relationTextField, "请输入关系"},
                 {&NewParentInfoViewController::numberTextField, "请输入手机号"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto field = (*screen_).*(c.field);
        std::string kept = field->text;
        // Only one field is empty per case, and it is restored afterwards, so each alert comes
        // from that field alone.
        field->text.clear();
        ui.tapRightBarButton(*nav_);
        auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "提示");
        EXPECT_EQ(alert->message, c.message);
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"确定"});
        ui.pressAlertButton("确定");
        // A failed check stops the save before any progress overlay is shown.
        EXPECT_FALSE(screen_->HUD->isShowing());
        field->text = kept;
    }
    // Gives any request that slipped out time to reach the peer, so the zero count below means
    // something.
    runUntil([] { return false; }, 0.05);
    EXPECT_EQ(peer_.requestCount(), 0u);

    // Blanks are content.
    screen_->nameTextField->text = "  ";
    // Two spaces pass the name check and are sent unchanged.
    save(PeerReply::json(ok()));
    EXPECT_NE(packet(0).find(R"("parentName":"  ")"), std::string::npos) << packet(0);
}

TEST_F(NewParentInfoViewControllerTest, RefusalsAndNetworkFailuresShowTheirTextAndPostNothing) {
    struct Case {
        const char* name;
        PeerReply reply;
        const char* shown;
        double seconds;
    } cases[] = {{"refused", PeerReply::json(refused("手机号格式不正确")), "手机号格式不正确", 1.0},
                 {"network", PeerReply::close(), "网络连接失败", 0.75},
                 {"server error page", PeerReply::html(), "", 1.0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        save(c.reply);
        // If no overlay exists, Indeterminate is used, so the expectation fails instead of
        // dereferencing null.
        EXPECT_EQ(ui.hud() ? ui.hud()->mode : HUDMode::Indeterminate, HUDMode::Text);
        EXPECT_EQ(ui.hudText(), c.shown);
        // Stops 0.05 s before the end and then at the end, so the overlay's exact length is
        // checked. For the refused case it is still shown at 0.95 s and gone at 1.0 s.
        ui.advance(c.seconds - 0.05);
        EXPECT_TRUE(screen_->HUD->isShowing());
        ui.advance(0.05);
        EXPECT_FALSE(screen_->HUD->isShowing());
        EXPECT_EQ(screen_->nameTextField->text, "王芳");  // the input stays
    }
    ui.advance(2);
    // None of the three failures posts the notification, even 2 s later.
    EXPECT_TRUE(posted(kNotificationPassParInfo).empty());
}

TEST_F(NewParentInfoViewControllerTest, TheBirthdayWheelFollowsTheRowAndGoesWithTheNextRow) {
    ui.tapRow("生日");
    // A second tap on the row adds no second wheel.
    ui.tapRow("生日");
    ASSERT_EQ(datePickers(), 1u);
    auto picker = screen_->datePicker;
    // At the bottom of the view, which starts below the bar (568 - 64 high).
    EXPECT_EQ(picker->frame(), Rect(0, 504 - 200, 320, 200));
    EXPECT_EQ(picker->datePickerMode, DatePickerMode::Date);
    EXPECT_DOUBLE_EQ(picker->date, now());

    // `parseDate` gives an optional time, dereferenced here because the date is known to parse.
    double day = *parseDate("2001-09-10", "yyyy-MM-dd");
    picker->simulatePick(day);
    ui.run();
    EXPECT_EQ(cell(1, 2)->detailLabel->text, "2001-09-10");
    EXPECT_EQ(screen_->birthday, "2001-09-10");
    // One day later (86400 s) shows as "2001-09-11", so the row follows every change of the wheel,
    // not only the first.
    picker->simulatePick(day + 86400);
    ui.run();
    EXPECT_EQ(cell(1, 2)->detailLabel->text, "2001-09-11");

    // Tapping another row removes the wheel. The last picked day stays and is sent.
    ui.tapRow(*screen_->myTableView, {1, 0});
    EXPECT_EQ(datePickers(), 0u);
    save(PeerReply::json(ok()));
    EXPECT_NE(packet(0).find(R"("birthday":"2001-09-11")"), std::string::npos) << packet(0);
}

TEST_F(NewParentInfoViewControllerTest, EditingSlidesTheFormUpAndADragBringsItBack) {
    struct Case {
        const char* name;
        std::function<void()> begin;
        double y;
    } cases[] = {
        {"email", [&] { screen_->emailTextField->becomeFirstResponder(); }, -125},
        {"address", [&] { screen_->homeAdressTextView->becomeFirstResponder(); }, -175},
        {"name", [&] { screen_->nameTextField->becomeFirstResponder(); }, -80},
        {"signature", [&] { screen_->signMsgTextField->becomeFirstResponder(); }, -80},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.tapRow("生日");
        c.begin();
        ui.run();
        EXPECT_EQ(screen_->myTableView->frame(), Rect(0, c.y, 320, 504));  // the view below the bar
        EXPECT_EQ(datePickers(), 0u);
        // The slide is the most recently recorded animation, and it lasts 0.25 s.
        EXPECT_DOUBLE_EQ(View::animations().back().duration, 0.25);
        // A drag of 10 points puts the table back at y 0 and also dismisses the keyboard.
        screen_->myTableView->drag({0, 10});
        ui.run();
        EXPECT_EQ(screen_->myTableView->frame(), Rect(0, 0, 320, 504));
        EXPECT_FALSE(Keyboard::isShown());
    }
}

TEST_F(NewParentInfoViewControllerTest, TypedTextReachesItsPropertyWhenEditingEnds) {
    ui.typeInto(*screen_->emailTextField, ".cn");
    ui.typeInto(*screen_->homeAdressTextView, "2室");
    // Touching the background ends editing. Only then are the typed texts copied into `email` and
    // `address`.
    screen_->touchesBegan();
    EXPECT_EQ(screen_->email, "wf@example.com.cn");
    EXPECT_EQ(screen_->address, "长安街1号2室");
    // Rebuilt rows keep what was typed.
    screen_->myTableView->reloadData();
    ui.run();
    EXPECT_EQ(screen_->emailTextField->text, "wf@example.com.cn");
    EXPECT_EQ(screen_->homeAdressTextView->text, "长安街1号2室");
    // Reloading leaves the birthday row as it was too.
    EXPECT_EQ(cell(1, 2)->detailLabel->text, "1985-03-02");
}

TEST_F(NewParentInfoViewControllerTest, APhotoFromTheLibraryIsScaledShownAndUploaded) {
    for (bool camera : {true, false}) {
        SCOPED_TRACE(camera ? "with camera" : "without camera");
        // The action sheet offers 拍照上传 only when the camera is available.
        ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType::Camera, camera);
        ui.tapRow(*screen_->myTableView, {0, 0});
        auto sheet = std::dynamic_pointer_cast<ActionSheet>(ui.alert());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title, "上传头像");
        EXPECT_EQ(sheet->actionSheetStyle, ActionSheetStyle::BlackOpaque);
        auto expected = camera ? std::vector<std::string>{"拍照上传", "从相册上传", "取消"}
                               : std::vector<std::string>{"从相册上传", "取消"};
        EXPECT_EQ(sheet->buttonTitles(), expected);
        // Cancelling the sheet presents no image picker at all.
        ui.pressAlertButton("取消");
        ui.settle();
        EXPECT_FALSE(ImagePickerController::topmost());
    }

    ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType::Camera, true);
    ui.tapRow(*screen_->myTableView, {0, 0});
    ui.pressAlertButton("拍照上传");
    ui.settle();
    auto picker = ImagePickerController::topmost();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType, ImagePickerSourceType::Camera);
    // Cancelling the camera picker keeps the photo that was there.
    picker->simulateCancel();
    ui.settle();
    EXPECT_FALSE(ImagePickerController::topmost());
    EXPECT_EQ(screen_->imageView->image, photo_);

    ui.tapRow(*screen_->myTableView, {0, 0});
    ui.pressAlertButton("从相册上传");
    ui.settle();
    picker = ImagePickerController::topmost();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType, ImagePickerSourceType::PhotoLibrary);
    EXPECT_FALSE(picker->allowsEditing);
    // A 400 by 300 pick comes out 100 by 75: the width becomes 100 and the height keeps the 4:3
    // shape.
    picker->simulatePick(plainPicture(400, 300, 90));
    EXPECT_EQ(screen_->imageView->image, photo_);  // until the picker has gone
    ui.settle();
    EXPECT_FALSE(ImagePickerController::topmost());
    ASSERT_TRUE(screen_->imageView->image);
    EXPECT_EQ(screen_->imageView->image->pixelWidth(), 100);
    EXPECT_EQ(screen_->imageView->image->pixelHeight(), 75);
    // The screen's `image` is the same object as the shown one, so the scaled picture is what a
    // save uploads.
    EXPECT_EQ(screen_->image, screen_->imageView->image);

    save(PeerReply::json(ok()));
    // The first file attachment of the request is decoded as a JPEG.
    auto sent = Image::decodeJpeg(peer_.requests().at(0).files.at(0).data);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->pixelWidth(), 100);
    EXPECT_EQ(sent->pixelHeight(), 75);
}

TEST_F(NewParentInfoViewControllerTest, ScalingKeepsTheAspectAndLeavesAPictureWithoutWidthAlone) {
    // The 100 by 100 size does not bound the height. A 50 by 200 picture becomes 100 wide and 200
    // × 100 / 50 = 400 high, at scale 1.
    auto tall = NewParentInfoViewController::imageWithImageSimple(plainPicture(50, 200, 90), Size{100, 100});
    EXPECT_EQ(tall->pixelWidth(), 100);
    EXPECT_EQ(tall->pixelHeight(), 400);
    EXPECT_DOUBLE_EQ(tall->scale(), 1.0);
    // A null picture gives back null.
    EXPECT_EQ(NewParentInfoViewController::imageWithImageSimple(nullptr, Size{100, 100}), nullptr);
}

class ChangeParentInfoViewControllerTest : public AccountScreenTest {};

// The read-only screen shows the values, and its right button opens the form with those values. A
// `kNotificationPassParInfo` post updates the screen while the form is on top.
TEST_F(ChangeParentInfoViewControllerTest, ShowsTheParentOpensTheFormAndFollowsSaves) {
    auto photo = plainPicture(30, 30, 90);
    auto screen = std::make_shared<ChangeParentInfoViewController>();
    screen->parertName = "王芳";
    screen->phoneNumber = "13900000000";
    screen->Relationship = "妈妈";
    screen->image = photo;
    auto nav = show(std::make_shared<SANavigationController>(screen));

    EXPECT_EQ(nav->navigationBar()->title(), "家长信息");
    for (const char* text : {"头像", "名字", "王芳", "手机号", "13900000000", "称谓", "妈妈"})
        EXPECT_TRUE(ui.sees(text)) << text;
    EXPECT_DOUBLE_EQ(screen->myTableView->rectForRow({0, 0}).height(), 80);
    ui.tapRow("王芳");
    // Tapping a row leaves no row selected.
    EXPECT_FALSE(screen->myTableView->indexPathForSelectedRow());

    ui.tapRightBarButton(*nav);
    ui.settle();
    auto form = std::dynamic_pointer_cast<NewParentInfoViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->parertName, "王芳");
    EXPECT_EQ(form->phoneNumber, "13900000000");
    EXPECT_EQ(form->Relationship, "妈妈");
    EXPECT_EQ(form->image, photo);

    auto newPhoto = plainPicture(20, 20, 90);
    // Only four keys are posted here, and the screen takes all four without the other keys.
    NotificationCenter::defaultCenter().post(kNotificationPassParInfo, {},
                                             {{"parentName", std::string("李丽")},
                                              {"mobilePhone", std::string("13700000000")},
                                              {"relation", std::string("奶奶")},
                                              {"image", newPhoto}});
    EXPECT_EQ(screen->parertName, "李丽");
    EXPECT_EQ(screen->phoneNumber, "13700000000");
    EXPECT_EQ(screen->Relationship, "奶奶");
    EXPECT_EQ(screen->image, newPhoto);
    // The popped screen shows the posted values once it is on top again.
    nav->popViewController(false);
    ui.settle();
    EXPECT_TRUE(ui.sees("李丽"));
    EXPECT_TRUE(ui.sees("奶奶"));
}

}  // namespace
