// An earlier form of the class address book ("班级通讯录"), which no screen
// of the application opens: the child header on top and one list of the
// class's teachers (each expanding into call, message and copy) followed by
// its parents, from "GETTEACHERCONTACT" for `classCode`. Private numbers are
// masked and never called or copied, as on the other lists; a device
// without a telephone answers a call with "该设备没有电话功能". A network
// failure shows "网络连接失败" and leaves no overlay up.
//
// Created with its default constructor; the opener sets classCode and
// student before the view loads. Main thread only; replies arrive there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "personal/ContactCells.h"
#include "platform/ui/TableView.h"
#include "widgets/UserInfoView.h"

class Student;
class Teacher;
class Parent;

class TeacherContactListController : public RootViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public TeacherCell2Delegate {
public:
    std::string classCode;
    std::shared_ptr<Student> student;
    std::string schName, className;

    std::vector<std::shared_ptr<Teacher>> teachersList;
    std::vector<std::shared_ptr<Parent>> parentList;
    bool isOpen = false;
    std::optional<platform::IndexPath> selectIndex;
    std::shared_ptr<UserInfoView> header;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int section) override;
    double heightForFooter(platform::TableView&, int) override { return 0; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

    void pressTelBtn(TeacherCell2&, const std::string& mobilePhone) override;
    void pressMessageBtn(TeacherCell2&) override;
    void pressFuzhiBtn(TeacherCell2&, const std::string& mobilePhone) override;

private:
    std::shared_ptr<Teacher> teacherAt(int section) const;
};
