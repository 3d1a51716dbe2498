/*
 * Keeps values_ in step with student and feeds the table from it. viewDidLoad builds the grouped
 * table and registers the notification, then fills values_. viewWillAppear and the notification
 * handler refill values_ from student and reload the table. cellForRow pairs kTitles with values_
 * by row index.
 */
#include "account/StuInformationTableViewController.h"

#include "account/ChangeStuInfoViewController.h"
#include "account/StuInformationTableViewCell.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"

using namespace platform;

namespace {
// Six titles, matching numberOfRows and the six entries takeValues makes; row 0 is the photo row.
const char* const kTitles[] = {"头像", "姓名", "性别", "生日", "班级", "学校"};
}

StuInformationTableViewController::~StuInformationTableViewController() {
    // Uses the same this token as the registration in viewDidLoad.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void StuInformationTableViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "学生信息";
    auto change = BarButtonItem::withTitle("修改", BarButtonStyle::Plain);
    change->setAction(self<StuInformationTableViewController>(), &StuInformationTableViewController::changeStuInfo);
    navigationItem().rightBarButtonItem = change;

    tableView = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Grouped);
    tableView->registerClass<StuInformationTableViewCell>("Cell");
    tableView->dataSource = self<StuInformationTableViewController>();
    tableView->delegate = self<StuInformationTableViewController>();
    view()->addSubview(tableView);

    NotificationCenter::defaultCenter().addObserver(kNotificationPassStuInfo,
                                                    guarded(&StuInformationTableViewController::reloadValue), this);
    takeValues();
}

void StuInformationTableViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    takeValues();
    if (tableView) tableView->reloadData();
}

void StuInformationTableViewController::takeValues() {
    // Every entry is reset first, so a null student gives six titled rows with empty values.
    values_.assign(6, std::string());
    if (!student) return;
    // Each title with its own value; the photo row shows no text.
    values_[1] = student->stuName;
    values_[2] = CustomMethod::sharedMethod().convertStr(student->sex);
    values_[3] = student->birthday;
    // A missing class or school shows as empty text.
    values_[4] = student->classes ? student->classes->displayName() : std::string();
    values_[5] = student->school ? student->school->schoolName : std::string();
}

std::shared_ptr<TableViewCell> StuInformationTableViewController::cellForRow(TableView& table, IndexPath ip) {
    // The cast succeeds only because "Cell" was registered with this cell class in viewDidLoad.
    auto cell = std::dynamic_pointer_cast<StuInformationTableViewCell>(table.dequeueReusableCell("Cell", ip));
    cell->selectionStyle = CellSelectionStyle::None;
    cell->title->text = kTitles[ip.row];
    // The size check covers a call before values_ has been filled.
    cell->detail->text = ip.row < static_cast<int>(values_.size()) ? values_[ip.row] : std::string();
    return cell;
}

void StuInformationTableViewController::changeStuInfo() {
    auto form = std::make_shared<ChangeStuInfoViewController>();
    // The form receives the same Student object, so edits made to it there are visible here on the
    // next refill.
    form->student = student;
    pushNext(form);
}

void StuInformationTableViewController::reloadValue(const Notification& notification) {
    // Without a "student" entry the current child stays, and the rows are simply refilled.
    if (auto child = notification.info<std::shared_ptr<Student>>("student")) student = *child;
    takeValues();
    if (tableView) tableView->reloadData();
}
