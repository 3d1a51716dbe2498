/*
 * Edits one child's sex, birthday and photo in a grouped table: section 0 is the photo row, and
 * section 1 shows name, sex, birthday, class and school. Taps open a photo sheet, a sex sheet or a
 * bottom date picker, whose results go only into chosenSex, chosenBirthday and the image views.
 * saveStuInfo uploads them through ServerRequests::uploadHeadPhoto. A successful reply writes them
 * into the Student, and back then posts kNotificationPassStuInfo with it.
 */
#include "account/ChangeStuInfoViewController.h"

#include "account/AccountOperations.h"
#include "account/StuInformationTableViewCell.h"
#include "account/detail/AccountSupport.h"
#include "common/Classes.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Dates.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

using namespace platform;

// Maps the stored sex code to its label; actionSheetClickedButton maps the labels back, so "B" and
// "G" are the only codes this form writes.
std::string sexText(const std::string& code) {
    if (code == "B") return "男";
    if (code == "G") return "女";
    return "";
}

void ChangeStuInfoViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    double W = root->bounds().width(), H = root->bounds().height();
    title = "修改信息";
    auto saveItem = BarButtonItem::withTitle("保存", BarButtonStyle::Plain);
    saveItem->setAction(self<ChangeStuInfoViewController>(), &ChangeStuInfoViewController::saveStuInfo);
    navigationItem().rightBarButtonItem = saveItem;

    // A screen opened without a child gets an empty Student, so the reads below and in saveStuInfo
    // have an object to use.
    if (!student) student = std::make_shared<Student>();
    // The order fixes the indexes cellForRow reads: 0 school, 1 class, 2 student code, 3 name, 4
    // sex, 5 birthday.
    detailList = {student->school ? student->school->schoolName : std::string(),
                  student->classes ? student->classes->displayName() : std::string(),
                  student->stuCode,
                  student->stuName,
                  student->sex,
                  student->birthday};
    chosenSex = student->sex;
    chosenBirthday = student->birthday;

    // As high as the view is when it shows (below the bar), not as when it loads.
    myTableView = std::make_shared<TableView>(Rect(0, 0, W, H), TableViewStyle::Grouped);
    myTableView->autoresizingMask = Autoresizing::FlexibleHeight;
    myTableView->backgroundColor = Color::rgb(240, 240, 240);
    myTableView->registerClass<StuInformationTableViewCell>("Cell");
    myTableView->dataSource = self<ChangeStuInfoViewController>();
    myTableView->delegate = self<ChangeStuInfoViewController>();
    root->addSubview(myTableView);

    makeHUD("", root);
    myTableView->reloadData();
}

std::shared_ptr<TableViewCell> ChangeStuInfoViewController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<StuInformationTableViewCell>(table.dequeueReusableCell("Cell", ip));
    cell->selectionStyle = CellSelectionStyle::None;
    if (ip.section == 0) {
        // The photo row removes the cell's title and detail labels and replaces the controller's
        // imgView and label with new ones, so only the views from the latest call are tracked. The
        // 55-point image at C - 70 leaves 15 points on the right.
        cell->title->removeFromSuperview();
        cell->detail->removeFromSuperview();
        if (imgView) imgView->removeFromSuperview();
        if (label) label->removeFromSuperview();
        double C = cell->frame().width();
        imgView = std::make_shared<ImageView>(Rect(C - 70, 9, 55, 55));
        imgView->image = image;
        imgView->clipsToBounds = true;
        imgView->cornerRadius = 5;
        label = std::make_shared<Label>(Rect(10, 0, 150, 70));
        label->backgroundColor = Color::clear();
        label->text = "头像";
        label->textColor = account::hex("#999999");
        cell->contentView()->addSubview(imgView);
        cell->contentView()->addSubview(label);
        return cell;
    }
    // A reused cell may have been the photo row.
    if (!cell->title->superview()) cell->addSubview(cell->title);
    if (!cell->detail->superview()) cell->addSubview(cell->detail);
    if (imgView && imgView->superview() == cell->contentView().get()) imgView->removeFromSuperview();
    if (label && label->superview() == cell->contentView().get()) label->removeFromSuperview();
    // Rows read detailList out of its stored order: row 0 name (3), row 3 class (1), row 4 school
    // (0). Sex and birthday come from the chosen values, so a pending edit survives a reload.
    static const char* const titles[] = {"姓名", "性别", "生日", "班级", "学校"};
    cell->title->text = titles[ip.row];
    switch (ip.row) {
        case 0:
            cell->detail->text = detailList[3];
            break;
        case 1:
            cell->detail->text = sexText(chosenSex);
            // Remembered so the sex sheet's choice can update this cell directly.
            index = ip;
            break;
        case 2:
            cell->detail->text = chosenBirthday;
            break;
        case 3:
            cell->detail->text = detailList[1];
            break;
        default:
            cell->detail->text = detailList[0];
            break;
    }
    return cell;
}

void ChangeStuInfoViewController::didSelectRow(TableView&, IndexPath ip) {
    // Any tap first removes an open date picker, so a second tap on the birthday row replaces the
    // picker instead of stacking another.
    removeDatePicker();
    auto self_ = self<ChangeStuInfoViewController>();
    if (ip.section == 0) {
        actionSheet = account::showPhotoSheet(self_, view(), kPhotoSheetTag);
    } else if (ip.row == 1) {
        // This sheet is not given kPhotoSheetTag, which is how actionSheetClickedButton tells it
        // from the photo sheet.
        actionSheet =
            std::make_shared<ActionSheet>("", self_, "取消", std::nullopt, std::vector<std::string>{"男", "女"});
        actionSheet->showInView(view());
    } else if (ip.row == 2) {
        double W = view()->bounds().width(), H = view()->bounds().height();
        // A 200-point picker pinned to the bottom of the view. Each value change calls sure, and
        // path records the birthday row for it.
        datePicker = account::makeDatePicker(Rect(0, H - 200, W, 200), Color::whiteColor());
        // The wheel starts at the birthday shown (today only when there is none).
        if (auto shown = parseDate(chosenBirthday, "yyyy-MM-dd")) datePicker->date = *shown;
        datePicker->addTarget(self_, &ChangeStuInfoViewController::sure, ValueChanged);
        view()->addSubview(datePicker);
        path = ip;
    }
}

void ChangeStuInfoViewController::actionSheetClickedButton(ActionSheet& sheet, int buttonIndex) {
    if (sheet.tag == kPhotoSheetTag) {
        auto source = account::photoSource(sheet, buttonIndex);
        if (!source) return;
        if (*source == ImagePickerSourceType::Camera)
            snapImage();
        else
            pickImage();
        return;
    }
    std::string choice = sheet.buttonTitleAtIndex(buttonIndex);
    // Any other title, such as 取消, changes nothing. Otherwise 男 becomes "B" and 女 becomes "G", and
    // the sex cell is updated in place without reloading the table.
    if (choice != "男" && choice != "女") return;
    chosenSex = choice == "男" ? "B" : "G";
    if (auto cell = std::dynamic_pointer_cast<StuInformationTableViewCell>(myTableView->cellForRow(index)))
        cell->detail->text = choice;
}

void ChangeStuInfoViewController::sure() {
    if (!datePicker) return;
    // Each wheel change is stored at once as yyyy-MM-dd text, the same format didSelectRow parses
    // to start the wheel, and written into the birthday cell when the table returns it.
    date = formatDate(datePicker->date, "yyyy-MM-dd");
    if (auto cell = std::dynamic_pointer_cast<StuInformationTableViewCell>(myTableView->cellForRow(path)))
        cell->detail->text = date;
    chosenBirthday = date;
}

void ChangeStuInfoViewController::removeDatePicker() {
    if (datePicker) datePicker->removeFromSuperview();
    datePicker.reset();
}

void ChangeStuInfoViewController::scrollViewDidEndDragging(ScrollView&, bool) {
    removeDatePicker();
}

void ChangeStuInfoViewController::snapImage() {
    account::presentPicker(*this, self<ChangeStuInfoViewController>(), ImagePickerSourceType::Camera);
}

void ChangeStuInfoViewController::pickImage() {
    account::presentPicker(*this, self<ChangeStuInfoViewController>(), ImagePickerSourceType::PhotoLibrary);
}

std::shared_ptr<Image> ChangeStuInfoViewController::imageWithImageSimple(const std::shared_ptr<Image>& picture,
                                                                         Size newSize) {
    return account::scaledToWidth(picture, newSize);
}

void ChangeStuInfoViewController::imagePickerControllerDidFinishPicking(ImagePickerController& picker,
                                                                        const ImagePickerInfo& info) {
    // The scaled photo goes into both image and the current imgView, so saveStuInfo uploads it
    // whichever of the two it reads.
    account::takePickedPhoto(picker, info,
                             guarded<ChangeStuInfoViewController>(
                                 [](ChangeStuInfoViewController& screen, const std::shared_ptr<Image>& scaled) {
                                     screen.image = scaled;
                                     if (screen.imgView) screen.imgView->image = scaled;
                                 }));
}

void ChangeStuInfoViewController::saveStuInfo() {
    removeDatePicker();
    // Sex is checked first, so when both are missing the message asks for the sex.
    if (chosenSex.empty() || chosenBirthday.empty()) {
        showMessage(chosenSex.empty() ? "请选择性别" : "请选择生日", 1.0);
        return;
    }
    showProgress("正在提交数据...");
    // The row's image view is preferred because it holds the latest pick; before the photo row has
    // been drawn, only image is set.
    auto photo = imgView ? imgView->image : image;

    // The reply applies to the child and the values this request carried,
    // also without the screen.
    std::weak_ptr<ChangeStuInfoViewController> weak = self<ChangeStuInfoViewController>();
    std::shared_ptr<Student> child = student;
    std::string sex = chosenSex, birthday = chosenBirthday;
    ServerRequests::uploadHeadPhoto(
        op::MAINTAINSTUDENT{.studentCode = student->stuCode, .studentSex = sex, .birthday = birthday}, photo,
        [weak, child, sex, birthday](const ResultOf<op::MAINTAINSTUDENT>& r) {
            auto screen = weak.lock();
            if (r.networkFailure()) {
                if (screen) screen->showMessage(kNetworkFailure);
                return;
            }
            if (!r.succeeded()) {
                if (screen) screen->showMessage(r.message, 1.0);
                return;
            }
            // Written only after success, and into the captured child, so a screen closed in the
            // meantime still updates the shared Student.
            child->sex = sex;
            child->birthday = birthday;
            // A reply without a photo path leaves the child's photo as it was.
            const std::string& path = r.model();
            if (!path.empty()) child->headImg = path;
            // Without the screen there is nothing to show. Otherwise the HUD switches to text and
            // back runs 0.75 s later.
            if (!screen) return;
            screen->HUD->mode = HUDMode::Text;
            screen->HUD->labelText = "提交成功";
            callAfter(0.75, screen->guarded(&ChangeStuInfoViewController::back));
        });
}

void ChangeStuInfoViewController::back() {
    hideProgress();
    NotificationCenter::defaultCenter().post(
        kNotificationPassStuInfo, std::shared_ptr<ViewController>(shared_from_this()), {{"student", student}});
}

std::shared_ptr<ChangeStuInfoViewController> ChangeStuInfoViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<ChangeStuInfoViewController>();
    // A null child here is replaced by an empty Student in viewDidLoad.
    screen->student = context.child;
    screen->image = context.image;
    return screen;
}
