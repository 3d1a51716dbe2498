// The timetable of a school child's class for the term ("课程表"): the child
// header, the term line and a grid (time, Monday to Friday) of one row per
// period, today's column highlighted on a school day. One "FINDSCHEDULE"
// when the screen loads; "49" means no timetable this term. A period with
// fewer than five lessons shows the missing days empty.
//
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/CourseTable.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ScrollView.h"

class Student;

namespace route::param {
struct CourseTableViewController;
}  // namespace route::param

class CourseTableViewController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<CourseTableViewController> withRoute(
        const RouteContext& context, const route::param::CourseTableViewController& parameters);

    std::shared_ptr<Student> student;
    std::string classCode;
    std::string className;
    std::string schoolName;
    std::string gradeName;
    std::string year, term;

    int week = 0;
    double cellWidth = 0, cellHeight = 45;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> termLabel;

    void viewDidLoad() override;
    void requestWithClassCode(const std::string& code);
    void initUIWithCourseArray(const std::vector<CoursePeriod>& periods);
};
