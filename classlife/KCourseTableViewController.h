// The kindergarten variant of the timetable ("课程表"): the child header and
// a table of the term line, a heading row ("时间", "内容") and one row per
// period with its first day's activity. Nothing in the app opens it; it is
// built and tested for an opener that sets the members below. Its request
// goes under the shared key "httpLogInFormat"; a refusal or a network
// failure says so and takes the overlay down.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlife/CourseTable.h"
#include "common/RootViewController.h"

class Student;

class KCourseTableViewController : public RootViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
public:
    std::shared_ptr<Student> student;
    std::string classCode, className, schoolName, gradeName;
    std::int64_t year = 0, term = 0;

    std::shared_ptr<platform::TableView> myTableView;
    std::vector<CoursePeriod> courseArray;

    void viewDidLoad() override;
    void requestData();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 44; }
};
