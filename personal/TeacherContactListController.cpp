/*
 * Drives the older class address book. viewDidLoad lays out the child header and a table, then
 * fetches the class contacts once and fills teachersList and parentList. Sections are numbered
 * teachers first, then parents, so a section below teachersList.size() is a teacher and the others
 * index parentList after that count is subtracted. At most one teacher is expanded at a time:
 * isOpen and selectIndex record which one, and numberOfRows gives that section a second, action
 * row whose buttons report back with the cell's indexPath.
 */
#include "personal/TeacherContactListController.h"

#include "common/Classes.h"
#include "common/ContactInfo.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/PhoneNumber.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKIM.h"
#include "platform/DeviceInfo.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// Reuse identifiers for the three registered cell kinds: teacher card, its action row, and parent
// row.
constexpr const char* kCardTeacherId = "Cell1";
constexpr const char* kCardActionId = "Cell2";
constexpr const char* kCardParentId = "Cell";
}  // namespace

void TeacherContactListController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    title = "班级通讯录";
    const double W = root->bounds().width();
    header = make<UserInfoView>(Rect(0, 0, W, 81));
    if (student) {
        auto classes = student->classes;
        header->nameLabel->text =
            student->stuName + "    " + (classes ? classes->gradeName + classes->nickname : std::string());
        header->schoolLabel->text = student->school ? student->school->schoolName : std::string();
        ImageCache::shared().setImage(
            header->infoView, CustomMethod::sharedMethod().getUrlPathFromStr(student->headImg).value_or(""), "家长");
    }
    root->addSubview(header);
    // The table starts 95 points down, 14 below the 81-point header, and fills the rest of the
    // view.
    myTableView = make<TableView>(Rect(0, 95, W, root->bounds().height() - 95));
    myTableView->separatorStyle = SeparatorStyle::None;
    myTableView->backgroundColor = Color::rgb(240, 240, 240);
    myTableView->registerCell(kCardTeacherId, [] { return make<TeacherCell1>(CellStyle::Default, kCardTeacherId); });
    myTableView->registerCell(kCardActionId, [] { return make<TeacherCell2>(CellStyle::Default, kCardActionId); });
    myTableView->registerCell(kCardParentId, [] { return make<ParentCell>(CellStyle::Default, kCardParentId); });
    myTableView->dataSource = self<TeacherContactListController>();
    myTableView->delegate = self<TeacherContactListController>();
    root->addSubview(myTableView);
    makeHUD("", root);

    showProgress("正在努力加载数据...");
    ServerRequests::send(
        op::GETTEACHERCONTACT{.classCode = classCode, .parentCode = SignedInSession::shared()->parentCode()},
        guarded<TeacherContactListController>(
            [](TeacherContactListController& me, const ResultOf<op::GETTEACHERCONTACT>& reply) {
                // Failures return before the lists are touched, so earlier contents stay.
                if (reply.networkFailure()) return me.showMessage(kNetworkFailure, 0.5);
                if (!reply.succeeded()) return me.showMessage(reply.message, 0.5);
                const auto& info = reply.model();
                me.hideProgress();
                // A list missing from the reply becomes empty and gives no sections of that kind.
                me.teachersList = info->teachers.value_or(std::vector<std::shared_ptr<Teacher>>{});
                me.parentList = info->parents.value_or(std::vector<std::shared_ptr<Parent>>{});
                // Any expansion is reset, because the same section numbers may now belong to
                // different teachers.
                me.isOpen = false;
                me.selectIndex.reset();
                me.myTableView->reloadData();
            }));
}

std::shared_ptr<Teacher> TeacherContactListController::teacherAt(int section) const {
    // Out-of-range sections, every parent section among them, give null, which is how callers tell
    // a teacher from a parent.
    if (section < 0 || section >= static_cast<int>(teachersList.size())) return nullptr;
    return teachersList[static_cast<std::size_t>(section)];
}

int TeacherContactListController::numberOfSections(TableView&) {
    return static_cast<int>(teachersList.size() + parentList.size());
}

int TeacherContactListController::numberOfRows(TableView&, int section) {
    // Only the expanded teacher's section has two rows; every other section, parents included, has
    // one.
    return isOpen && selectIndex && selectIndex->section == section ? 2 : 1;
}

std::shared_ptr<TableViewCell> TeacherContactListController::cellForRow(TableView& table, IndexPath ip) {
    if (auto teacher = teacherAt(ip.section)) {
        // Row 1 exists only under the expanded teacher, so it is always the action row.
        if (ip.row == 1) {
            auto cell = std::static_pointer_cast<TeacherCell2>(table.dequeueReusableCell(kCardActionId));
            cell->mobilePhone = teacher->mobilePhone;
            cell->indexPath = ip;
            cell->setTchPhoneIsShow(teacher->isShow);
            cell->delegate = self<TeacherContactListController>();
            return cell;
        }
        auto cell = std::static_pointer_cast<TeacherCell1>(table.dequeueReusableCell(kCardTeacherId));
        cell->setTeacher(teacher);
        cell->indexPath = ip;
        // The arrow points up only on the row that selectIndex names while the list is open.
        cell->changeArrowWithUp(isOpen && selectIndex == ip);
        return cell;
    }
    auto cell = std::static_pointer_cast<ParentCell>(table.dequeueReusableCell(kCardParentId));
    // teacherAt gave null, so the section is at least teachersList.size(); with 3 teachers,
    // section 5 is parent 2.
    const auto index = static_cast<std::size_t>(ip.section) - teachersList.size();
    auto parent = index < parentList.size() ? parentList[index] : nullptr;
    cell->nameLabel->text = (parent ? parent->parentName : std::string()) + "（学生家长）";
    cell->parent = parent;
    cell->selectionStyle = CellSelectionStyle::None;
    return cell;
}

double TeacherContactListController::heightForRow(TableView&, IndexPath ip) {
    return ip.row == 1 ? TeacherCell2::kHeight : TeacherCell1::kHeight;
}

double TeacherContactListController::heightForHeader(TableView&, int section) {
    // A 15-point gap sits above the first parent section only, such as section 3 with 3 teachers,
    // and none appears when there are no parents.
    return !parentList.empty() && section == static_cast<int>(teachersList.size()) ? 15 : 0;
}

void TeacherContactListController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    if (!teacherAt(ip.section)) {
        const auto index = static_cast<std::size_t>(ip.section) - teachersList.size();
        if (index >= parentList.size()) return;
        auto& parent = parentList[index];
        auto chat = TKIM::sharedTKIM()->createPrivateChat(parent->parentCode, parent->parentName, nullptr);
        pushNext(chat);
        return;
    }
    // A tap on the action row itself does nothing; its buttons act instead.
    if (ip.row != 0) return;
    // One teacher expanded at a time: the old action row goes, the tapped teacher's comes.
    if (isOpen && selectIndex) {
        const IndexPath old = *selectIndex;
        isOpen = false;
        selectIndex.reset();
        // The state is cleared before deleteRows, so numberOfRows already reports one row for the
        // old section when the table checks.
        table.deleteRows({{old.section, 1}}, RowAnimation::Top);
        if (auto cell = std::dynamic_pointer_cast<TeacherCell1>(table.cellForRow(old))) cell->changeArrowWithUp(false);
        // Tapping the teacher that is already expanded only collapses it.
        if (old == ip) return;
    }
    isOpen = true;
    selectIndex = ip;
    // The state is set before insertRows, so numberOfRows reports two rows for this section.
    table.insertRows({{ip.section, 1}}, RowAnimation::Top);
    if (auto cell = std::dynamic_pointer_cast<TeacherCell1>(table.cellForRow(ip))) cell->changeArrowWithUp(true);
    table.scrollToRow(ip, ScrollPosition::Top, true);
}

void TeacherContactListController::pressTelBtn(TeacherCell2& cell, const std::string&) {
    // A device whose hardware name lacks "iPhone" gets an alert instead of a call.
    if (DeviceInfo::hardwareMachine().find("iPhone") == std::string::npos) {
        std::make_shared<AlertView>("提示", "该设备没有电话功能", std::weak_ptr<AlertViewDelegate>(), "知道了")->show();
        return;
    }
    auto teacher = teacherAt(cell.indexPath.section);
    // The number comes from the teacher model, not from the argument, and a private number is
    // never dialled.
    if (!teacher || !isPublicNumber(teacher->isShow)) return;
    const std::string number = phoneNumberOf(teacher->mobilePhone);
    if (!number.empty()) Application::shared().openURL("tel:" + number);
}

void TeacherContactListController::pressMessageBtn(TeacherCell2& cell) {
    auto teacher = teacherAt(cell.indexPath.section);
    if (!teacher) return;
    auto chat = TKIM::sharedTKIM()->createPrivateChat(teacher->tchCode, teacher->tchName, nullptr);
    pushNext(chat);
}

void TeacherContactListController::pressFuzhiBtn(TeacherCell2& cell, const std::string&) {
    auto teacher = teacherAt(cell.indexPath.section);
    // Copies the raw mobilePhone only for a public number; otherwise nothing happens.
    if (teacher && isPublicNumber(teacher->isShow)) Pasteboard::general().setString(teacher->mobilePhone);
}
