/*
 * Extends the shared class address book for a parent with several children. viewDidLoad takes the
 * children from the login reply and picks the first. rightBarButtonItemPressed opens a small
 * switcher table, served by the same data-source and delegate methods; isOtherTable tells it apart
 * from the contact tables by pointer. Choosing a child sets currentStudent, reloads the contacts
 * and closes the switcher, and portrait taps open a profile through openProfile.
 */
#include "personal/ContactListController.h"

#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerConfig.h"
#include "common/SignedInSession.h"
#include "common/Teacher.h"
#include "personal/UserInfoController.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "widgets/StuInfoCell.h"

using namespace platform;

namespace {
constexpr const char* kStudentCellId = "cellid";
}

void ContactListController::viewDidLoad() {
    // A missing login reply or result leaves the list empty; then no child is chosen and no name
    // button appears.
    if (loginResult && loginResult->result) students = loginResult->result->students;
    if (!students.empty()) currentStudent = students.front();
    // A single child needs no switcher, so the name button exists only for two or more.
    if (students.size() >= 2) {
        nameBtn = make<NameButton>(Rect(0, 0, 70, 30));
        nameBtn->nameLabel->text = students.front()->stuName;
        nameBtn->addTarget(self<ContactListController>(), &ContactListController::rightBarButtonItemPressed,
                           TouchUpInside);
        navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(nameBtn);
    }
    // Runs last, so the shared screen's own loading already finds the first child chosen.
    ClassContactsScreen::viewDidLoad();
}

std::string ContactListController::groupText() const {
    auto classes = currentStudent ? currentStudent->classes : nullptr;
    if (!classes) return "班级群（）";
    // With gradeName G and nickname N this gives "班级群（GN）" until the first switch and "班级群（N）"
    // after it.
    return "班级群（" + (switched_ ? classes->nickname : classes->gradeName + classes->nickname) + "）";
}

std::string ContactListController::groupChatTitle() const {
    auto classes = currentStudent ? currentStudent->classes : nullptr;
    return classes ? classes->gradeName + classes->nickname : std::string();
}

bool ContactListController::voipWith(const Teacher& teacher) const {
    // The call entry in a teacher chat follows the same public flag that masks the number.
    return isPublicNumber(teacher.isShow);
}

void ContactListController::rightBarButtonItemPressed() {
    // A second press closes the open switcher instead of stacking another.
    if (isTableViewOpen) return removeStudentTableView();
    auto root = view();
    studentTableView = make<TableView>(
        Rect(root->bounds().width() - 125, 0, 120, static_cast<double>(students.size()) * kSwitcherRowHeight));
    studentTableView->backgroundColor = Color::clear();
    auto background = make<ImageView>(studentTableView->bounds());
    background->image = Image::named("mk_personkuang");
    studentTableView->backgroundView = background;
    studentTableView->scrollEnabled = false;
    studentTableView->registerCell(kStudentCellId, [] {
        auto cell = make<StuInfoCell>(CellStyle::Default, kStudentCellId);
        cell->selectionStyle = CellSelectionStyle::None;
        return cell;
    });
    studentTableView->dataSource = self<ContactListController>();
    studentTableView->delegate = self<ContactListController>();
    root->addSubview(studentTableView);
    isTableViewOpen = true;
    if (nameBtn) nameBtn->imgView->image = Image::named("mk_up");
}

void ContactListController::removeStudentTableView() {
    if (nameBtn) nameBtn->imgView->image = Image::named("mk_down");
    auto table = studentTableView;
    if (!table) return;
    // The completion clears studentTableView only if it still points at this table, so a switcher
    // reopened during the fade is kept; isTableViewOpen stays true until the fade ends.
    auto closed = guarded<ContactListController>([table](ContactListController& me) {
        if (me.studentTableView == table) me.studentTableView.reset();
        me.isTableViewOpen = false;
    });
    View::animate(
        0.5, [table] { table->alpha = 0; },
        [closed, table](bool) {
            table->removeFromSuperview();
            closed();
        });
}

int ContactListController::numberOfSections(TableView& table) {
    // One section per child with one row in each, so a row's section is the child's index.
    if (isOtherTable(table)) return static_cast<int>(students.size());
    return ClassContactsScreen::numberOfSections(table);
}

int ContactListController::numberOfRows(TableView& table, int section) {
    if (isOtherTable(table)) return 1;
    return ClassContactsScreen::numberOfRows(table, section);
}

std::shared_ptr<TableViewCell> ContactListController::cellForRow(TableView& table, IndexPath ip) {
    if (!isOtherTable(table)) return ClassContactsScreen::cellForRow(table, ip);
    auto cell = std::static_pointer_cast<StuInfoCell>(table.dequeueReusableCell(kStudentCellId));
    auto& child = students.at(static_cast<std::size_t>(ip.section));
    cell->nameLabel->text = child->stuName;
    const std::string address =
        child->headImg.empty() ? "" : CustomMethod::sharedMethod().getUrlPathFromStr(child->headImg).value_or("");
    ImageCache::shared().setImage(cell->HeadportraitImageView, address, "家长");
    cell->backgroundColor = Color::clear();
    return cell;
}

double ContactListController::heightForRow(TableView& table, IndexPath ip) {
    if (isOtherTable(table)) return kSwitcherRowHeight;
    return ClassContactsScreen::heightForRow(table, ip);
}

void ContactListController::didSelectRow(TableView& table, IndexPath ip) {
    if (!isOtherTable(table)) return ClassContactsScreen::didSelectRow(table, ip);
    table.deselectRow(ip, true);
    // Keeps students[] from being read with a section outside the list.
    if (ip.section < 0 || ip.section >= static_cast<int>(students.size())) return;
    // currentStudent changes before refreshView so the new request is for the newly chosen child;
    // the group label is rewritten after switched_ is set.
    currentStudent = students[static_cast<std::size_t>(ip.section)];
    switched_ = true;
    refreshView();
    removeStudentTableView();
    if (nameBtn) nameBtn->nameLabel->text = currentStudent->stuName;
    groupLabel->text = groupText();
}

void ContactListController::openProfile(const std::string& code, const std::string& name,
                                        const std::string& headPhoto) {
    auto profile = make<UserInfoController>();
    profile->userId = code;
    profile->userName = name;
    // headPhoto is treated as a path and appended to the server base address.
    profile->userHeadPhoto = serverBaseURL() + headPhoto;
    profile->parent = SignedInSession::shared()->parent;
    pushNext(profile);
}

void ContactListController::pressavAtarImageView(TeacherCell1& cell) {
    // A row without a teacher opens nothing.
    if (auto teacher = cell.teacher) openProfile(teacher->tchCode, teacher->tchName, teacher->headPhoto);
}

void ContactListController::pressTheAtarImageView(ParentCell& cell) {
    if (auto parent = cell.parent) openProfile(parent->parentCode, parent->parentName, parent->headPhoto);
}
