/*
 * The class contacts screen. A group-chat row sits on top, with a two-segment switch below it
 * between the teacher list and the parent list; each list gets its own table, created when first
 * shown. getData asks the server for the current student's class contacts, and onContacts stores
 * both lists and calls initUI. initUI shows the table for segmentIndex and removes the other. In
 * the teacher table each teacher is a section: row 0 is the teacher, and row 1, an action row for
 * calling, messaging and copying, is inserted when that section is expanded. isOpen, selectIndex
 * and tapped_ track the expansion across taps. Tapping a parent opens a private chat.
 */
#include "personal/ClassContactsScreen.h"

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
#include "platform/services/Pasteboard.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

constexpr const char* kTeacherCellId = "Cell1";
constexpr const char* kActionCellId = "Cell2";
constexpr const char* kParentCellId = "Cell";

// An address the helper cannot turn into a URL becomes empty text.
std::string portraitAddress(const std::string& path) {
    return CustomMethod::sharedMethod().getUrlPathFromStr(path).value_or(std::string());
}

}  // namespace

void ClassContactsScreen::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::rgb(240, 240, 240);
    title = "通讯录";
    initGroup();
    const double W = root->bounds().width();
    mySegmentedControl = make<SegmentedControl>(std::vector<std::string>{"老师", "家长"},
                                                Rect((W - 230) / 2, kGroupRowHeight + 20, 230, 30));
    mySegmentedControl->tintColor = CustomMethod::sharedMethod().colorWithHexString("97d16c");
    mySegmentedControl->selectedSegmentIndex = 0;
    // segmentIndex mirrors the control and is what initUI reads.
    segmentIndex = 0;
    mySegmentedControl->addTarget(self<ClassContactsScreen>(), &ClassContactsScreen::controlPressed, ValueChanged);
    root->addSubview(mySegmentedControl);
    // The overlay exists before any table, so makeTable can raise it above the lists.
    makeHUD("", root);
    getData();
}

void ClassContactsScreen::initGroup() {
    auto root = view();
    // The group row sits 10 points down and opens the class group chat when tapped.
    groupView = make<Control>(Rect(0, 10, root->bounds().width(), kGroupRowHeight));
    groupView->backgroundColor = Color::whiteColor();
    groupView->addTarget(self<ClassContactsScreen>(), &ClassContactsScreen::toChat, TouchUpInside);
    auto picture = make<ImageView>(Rect(15, 10, 40, 40));
    picture->image = Image::named("用户2.png");
    groupView->addSubview(picture);
    groupLabel = make<Label>(Rect(70, 10, root->bounds().width() - 80, 40));
    groupLabel->backgroundColor = Color::clear();
    groupLabel->font = Font::system(14);
    groupLabel->text = groupText();
    groupView->addSubview(groupLabel);
    root->addSubview(groupView);
}

std::string ClassContactsScreen::classCode() const {
    // Empty when no student or no class is set.
    return currentStudent && currentStudent->classes ? currentStudent->classes->classCode : std::string();
}

void ClassContactsScreen::getData() {
    showProgress(kLoading);
    // The lambda holds only a weak reference to the student, and onContacts compares it with the
    // student shown when the reply arrives.
    std::weak_ptr<Student> askedFor = currentStudent;
    ServerRequests::send(
        op::GETTEACHERCONTACT{.classCode = classCode(), .parentCode = SignedInSession::shared()->parentCode()},
        guarded<ClassContactsScreen>([askedFor](ClassContactsScreen& me, const ResultOf<op::GETTEACHERCONTACT>& reply) {
            // An expired student locks to null, which matches only when no student is current
            // either.
            me.onContacts(askedFor.lock(), reply);
        }));
}

void ClassContactsScreen::onContacts(const std::shared_ptr<Student>& askedFor,
                                     const ResultOf<op::GETTEACHERCONTACT>& reply) {
    // The contacts of a child no longer shown: the newer request's reply follows.
    if (askedFor != currentStudent) return;
    if (reply.succeeded()) {
        const auto& info = reply.model();
        hideProgress();
        // A missing list in the reply becomes an empty one.
        teachersList = info->teachers.value_or(std::vector<std::shared_ptr<Teacher>>{});
        parentList = info->parents.value_or(std::vector<std::shared_ptr<Parent>>{});
        // Collapses an expansion that points past the new teacher list. For example, section 5 is
        // dropped when only 3 teachers come back.
        if (selectIndex && selectIndex->section >= static_cast<int>(teachersList->size())) {
            isOpen = false;
            selectIndex.reset();
        }
        initUI();
        return;
    }
    // On failure both tables and lists are dropped so no stale contacts stay on screen. The text
    // shown is kNetworkFailure for a network failure, otherwise the server's message.
    removeTables();
    teachersList.reset();
    parentList.reset();
    showMessage(reply.networkFailure() ? kNetworkFailure : reply.message, kFailureSeconds);
}

void ClassContactsScreen::removeTables() {
    // Iterates over pointers to the members so that reset clears the members themselves.
    for (auto* table : {&myTableView1, &myTableView2}) {
        if (*table) (*table)->removeFromSuperview();
        table->reset();
    }
}

std::shared_ptr<TableView> ClassContactsScreen::makeTable() {
    auto root = view();
    // The tables start 60 points below the group row, under the switch, which ends 50 points below
    // it.
    const double top = kGroupRowHeight + 60;
    auto table = make<TableView>(Rect(0, top, root->bounds().width(), root->bounds().height() - top));
    table->separatorStyle = SeparatorStyle::None;
    table->backgroundColor = Color::clear();
    // cellForRow casts each dequeued cell by its identifier, so each identifier must keep making
    // its own class.
    table->registerCell(kTeacherCellId, [] { return make<TeacherCell1>(CellStyle::Default, kTeacherCellId); });
    table->registerCell(kActionCellId, [] { return make<TeacherCell2>(CellStyle::Default, kActionCellId); });
    table->registerCell(kParentCellId, [] { return make<ParentCell>(CellStyle::Default, kParentCellId); });
    table->dataSource = self<ClassContactsScreen>();
    table->delegate = self<ClassContactsScreen>();
    root->addSubview(table);
    // The overlay stays above the lists.
    if (HUD) root->bringSubviewToFront(HUD.get());
    return table;
}

void ClassContactsScreen::initUI() {
    // Any other segment index leaves the screen as it is.
    if (segmentIndex != 0 && segmentIndex != 1) return;
    const bool teachers = segmentIndex == 0;
    const bool empty = teachers ? (!teachersList || teachersList->empty()) : (!parentList || parentList->empty());
    // An empty list removes both tables. For example, switching to empty parents also removes the
    // teacher table.
    if (empty) return removeTables();
    auto& shown = teachers ? myTableView1 : myTableView2;
    auto& other = teachers ? myTableView2 : myTableView1;
    if (other) other->removeFromSuperview();
    other.reset();
    // An existing table is reloaded in place, and a new one is made only the first time.
    if (shown)
        shown->reloadData();
    else
        shown = makeTable();
}

void ClassContactsScreen::controlPressed() {
    segmentIndex = mySegmentedControl->selectedSegmentIndex;
    initUI();
}

void ClassContactsScreen::toChat() {
    // The class code is the group chat's id.
    auto chat = TKIM::sharedTKIM()->createGroupChat(classCode(), groupChatTitle(), nullptr);
    chat->enableUnreadBadge = false;
    chat->enableVoIP = false;
    pushChat(chat);
}

void ClassContactsScreen::pushChat(const std::shared_ptr<ViewController>& chat) {
    pushNext(chat);
}

std::shared_ptr<Teacher> ClassContactsScreen::teacherAt(int section) const {
    // Null for a missing list or an out-of-range section, so callers fill a blank cell instead of
    // indexing past the end.
    if (!teachersList || section < 0 || section >= static_cast<int>(teachersList->size())) return nullptr;
    return (*teachersList)[static_cast<std::size_t>(section)];
}

std::shared_ptr<Parent> ClassContactsScreen::parentAt(int section) const {
    if (!parentList || section < 0 || section >= static_cast<int>(parentList->size())) return nullptr;
    return (*parentList)[static_cast<std::size_t>(section)];
}

int ClassContactsScreen::numberOfSections(TableView& table) {
    // Table identity chooses the list, and any other table gets one section.
    if (&table == myTableView1.get()) return teachersList ? static_cast<int>(teachersList->size()) : 0;
    if (&table == myTableView2.get()) return parentList ? static_cast<int>(parentList->size()) : 0;
    return 1;
}

int ClassContactsScreen::numberOfRows(TableView& table, int section) {
    // Only the teacher table expands. The expanded section has the teacher row plus the action
    // row.
    if (&table == myTableView1.get()) return isOpen && selectIndex && selectIndex->section == section ? 2 : 1;
    return 1;
}

std::shared_ptr<TableViewCell> ClassContactsScreen::cellForRow(TableView& table, IndexPath ip) {
    if (&table == myTableView1.get()) {
        auto teacher = teacherAt(ip.section);
        // Row 1 is the action row. A missing teacher leaves its number and visibility empty.
        if (ip.row == 1) {
            auto cell = std::static_pointer_cast<TeacherCell2>(table.dequeueReusableCell(kActionCellId));
            cell->mobilePhone = teacher ? teacher->mobilePhone : std::string();
            cell->indexPath = ip;
            cell->setTchPhoneIsShow(teacher ? teacher->isShow : std::string());
            cell->delegate = self<ClassContactsScreen>();
            return cell;
        }
        auto cell = std::static_pointer_cast<TeacherCell1>(table.dequeueReusableCell(kTeacherCellId));
        ImageCache::shared().setImage(cell->avatarImageView, teacher ? portraitAddress(teacher->headPhoto) : "",
                                      "教师2");
        cell->indexPath = ip;
        cell->setTeacher(teacher);
        cell->avatarImageView->accessibilityLabel = (teacher ? teacher->tchName : std::string()) + "的头像";
        // The arrow points up only on the row that is currently expanded.
        cell->changeArrowWithUp(isOpen && selectIndex == ip);
        cell->delegate = self<ClassContactsScreen>();
        return cell;
    }
    auto parent = parentAt(ip.section);
    auto cell = std::static_pointer_cast<ParentCell>(table.dequeueReusableCell(kParentCellId));
    ImageCache::shared().setImage(cell->avatarImageView, parent ? portraitAddress(parent->headPhoto) : "", "家长2");
    // The parent's name followed by the "（学生家长）" suffix.
    cell->nameLabel->text = (parent ? parent->parentName : std::string()) + "（学生家长）";
    cell->parent = parent;
    cell->avatarImageView->accessibilityLabel = (parent ? parent->parentName : std::string()) + "的头像";
    cell->delegate = self<ClassContactsScreen>();
    // Parent cells show no highlight, but taps still reach didSelectRow.
    cell->selectionStyle = CellSelectionStyle::None;
    return cell;
}

double ClassContactsScreen::heightForRow(TableView& table, IndexPath ip) {
    // Only the action row is shorter. Every other row, parent cells included, uses the teacher
    // cell's height.
    if (&table == myTableView1.get() && ip.row == 1) return TeacherCell2::kHeight;
    return TeacherCell1::kHeight;
}

void ClassContactsScreen::didSelectRow(TableView& table, IndexPath ip) {
    // Three cases. A tap on the expanded row collapses it. A tap on another teacher while one is
    // open collapses the old one and then expands the new one. Any other tap expands.
    if (&table == myTableView1.get() && ip.row == 0) {
        if (isOpen && selectIndex == ip) {
            isOpen = false;
            // selectIndex stays set during the call so the action row to delete can be found, and
            // it is cleared only afterwards.
            didSelectCellRowFirstDo(false, false);
            selectIndex.reset();
        } else if (isOpen && selectIndex) {
            // The new row is held in tapped_ because the call first collapses the old selectIndex
            // and only then reads it.
            tapped_ = ip;
            didSelectCellRowFirstDo(false, true);
        } else {
            selectIndex = ip;
            didSelectCellRowFirstDo(true, false);
        }
    } else if (&table == myTableView2.get()) {
        if (auto parent = parentAt(ip.section))
            pushChat(TKIM::sharedTKIM()->createPrivateChat(parent->parentCode, parent->parentName, nullptr));
    }
    // Deselection comes last, so the nested call above can still read the selected row.
    table.deselectRow(ip, true);
}

void ClassContactsScreen::didSelectCellRowFirstDo(bool first, bool next) {
    isOpen = first;
    // isOpen is updated even when there is no table or selection.
    if (!myTableView1 || !selectIndex) return;
    auto& table = *myTableView1;
    const IndexPath teacherRow = *selectIndex;
    // The section check skips row edits for an index left stale by a reload.
    if (teacherRow.section < table.numberOfSections()) {
        if (auto cell = std::dynamic_pointer_cast<TeacherCell1>(table.cellForRow(teacherRow)))
            cell->changeArrowWithUp(first);
        const IndexPath actionRow{teacherRow.section, 1};
        // isOpen was set above first, so numberOfRows already reports 2 or 1 rows and agrees with
        // this insertion or deletion.
        if (first)
            table.insertRows({actionRow}, RowAnimation::Top);
        else
            table.deleteRows({actionRow}, RowAnimation::Top);
    }
    if (next) {
        isOpen = true;
        // The target is tapped_, else the table's selected row, else the collapsed row. For
        // example, with section 2 open and a tap on 4, section 2 is collapsed, then (4,1) is
        // inserted.
        selectIndex = tapped_.value_or(table.indexPathForSelectedRow().value_or(teacherRow));
        tapped_.reset();
        // The recursion passes next = false, so it goes only one level deep.
        didSelectCellRowFirstDo(true, false);
        return;
    }
    // Scrolls the newly expanded teacher row to the top so its action row is in view.
    if (isOpen) table.scrollToRow(*selectIndex, ScrollPosition::Top, true);
}

void ClassContactsScreen::pressTelBtn(TeacherCell2& cell, const std::string&) {
    // The number of the teacher the row stands for, only when it is public.
    auto teacher = teacherAt(cell.indexPath.section);
    // A number whose isShow value does not pass isPublicNumber is never dialed.
    if (!teacher || !isPublicNumber(teacher->isShow)) return;
    const std::string number = phoneNumberOf(teacher->mobilePhone);
    // Nothing opens when phoneNumberOf yields no digits to dial.
    if (number.empty()) return;
    Application::shared().openURL("tel:" + number);
}

void ClassContactsScreen::pressMessageBtn(TeacherCell2& cell) {
    auto teacher = teacherAt(cell.indexPath.section);
    if (!teacher) return;
    auto chat = TKIM::sharedTKIM()->createPrivateChat(teacher->tchCode, teacher->tchName, nullptr);
    // Voice calls are enabled per teacher, unlike the group chat, where they are always off.
    chat->enableVoIP = voipWith(*teacher);
    pushChat(chat);
}

void ClassContactsScreen::pressFuzhiBtn(TeacherCell2& cell, const std::string&) {
    auto teacher = teacherAt(cell.indexPath.section);
    if (!teacher || !isPublicNumber(teacher->isShow)) return;
    // Copies the stored number as it is, while dialing uses phoneNumberOf's form.
    Pasteboard::general().setString(teacher->mobilePhone);
}
