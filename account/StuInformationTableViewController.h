// A read-only list of one child: photo, name, sex, birthday, class and
// school, with "修改" opening the child form (ChangeStuInfoViewController).
// It follows "NotificationPassStuInfo" and reloads each time it comes on
// screen. Nothing in the application opens it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UI.h"

class Student;

class StuInformationTableViewController : public RootViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
public:
    ~StuInformationTableViewController() override;

    std::shared_ptr<Student> student;
    std::shared_ptr<platform::TableView> tableView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // "修改".
    void changeStuInfo();
    // "NotificationPassStuInfo": the child under "student".
    void reloadValue(const platform::Notification& notification);

    int numberOfRows(platform::TableView&, int) override { return 6; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath ip) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 48; }

private:
    // The value shown under each title, in row order.
    std::vector<std::string> values_;
    void takeValues();
};
