// What the class address books share ("通讯录"): the class group row (one
// tap opens the class's group chat), the switch between the class's
// teachers ("老师") and the parents of its pupils ("家长"), and the chosen
// part's list from "GETTEACHERCONTACT". A teacher row expands into an action
// row (call, message, copy the number); a private number is masked on the
// row, and neither call nor copy reaches it. A parent row opens a private
// chat with that parent.
//
// Each contacts reply is bound to the child it was asked for: a reply that
// arrives after the shown child changed is dropped, so the screen never
// shows another class than its child's. The expansion survives reloads
// while its teacher still exists.
//
// ContactListController and SingleContactListController derive from it and
// say where they differ (the hooks below). Main thread only; replies arrive
// there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/ServerRequests.h"
#include "personal/ContactCells.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"

class LogInResult;
class Student;
class Teacher;
class Parent;

class ClassContactsScreen : public RootViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public TeacherCell1Delegate,
                            public TeacherCell2Delegate,
                            public ParentCellDelegate {
public:
    static constexpr const char* kLoading = "努力获取数据中...";
    // How long a refusal or a network failure stays on screen.
    static constexpr double kFailureSeconds = 0.5;
    static constexpr double kGroupRowHeight = 60;

    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<Student> currentStudent;

    // From the last successful reply; unset after a failed one.
    std::optional<std::vector<std::shared_ptr<Teacher>>> teachersList;
    std::optional<std::vector<std::shared_ptr<Parent>>> parentList;
    int segmentIndex = 0;
    bool isOpen = false;
    std::optional<platform::IndexPath> selectIndex;

    std::shared_ptr<platform::Control> groupView;
    std::shared_ptr<platform::Label> groupLabel;
    std::shared_ptr<platform::SegmentedControl> mySegmentedControl;
    // The teachers and the parents table; at most one exists at a time.
    std::shared_ptr<platform::TableView> myTableView1, myTableView2;

    void viewDidLoad() override;
    void initGroup();
    // Asks the contacts of currentStudent's class.
    void getData();
    // Shows the table of the chosen part (nothing below the switch when it is empty).
    void initUI();
    void controlPressed();
    // The class group chat.
    void toChat();
    void didSelectCellRowFirstDo(bool first, bool next);

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int) override { return 0; }
    double heightForFooter(platform::TableView&, int) override { return 0; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

    void pressTelBtn(TeacherCell2&, const std::string& mobilePhone) override;
    void pressMessageBtn(TeacherCell2&) override;
    void pressFuzhiBtn(TeacherCell2&, const std::string& mobilePhone) override;

protected:
    // ---- where the address books differ
    // The group row's text and the group chat's title.
    virtual std::string groupText() const = 0;
    virtual std::string groupChatTitle() const = 0;
    // Whether a teacher's private chat offers the call entry.
    virtual bool voipWith(const Teacher& teacher) const = 0;
    // The table of a part other than the two lists (the child switcher).
    virtual bool isOtherTable(const platform::TableView&) const { return false; }

    // The teacher of the section, or nothing.
    std::shared_ptr<Teacher> teacherAt(int section) const;
    std::shared_ptr<Parent> parentAt(int section) const;
    void pushChat(const std::shared_ptr<platform::ViewController>& chat);
    // The class of the shown child.
    std::string classCode() const;

private:
    void onContacts(const std::shared_ptr<Student>& askedFor, const ResultOf<op::GETTEACHERCONTACT>& reply);
    void removeTables();
    std::shared_ptr<platform::TableView> makeTable();
    // The row tapped while another teacher was expanded.
    std::optional<platform::IndexPath> tapped_;
};
