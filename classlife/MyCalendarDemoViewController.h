// The month calendar of one child, in three modes by type:
//   0 "家庭作业"  a tapped day opens the homework of that day;
//   1 "打卡考勤"  a tapped day opens the time card of that day;
//   2 "学生请假"  a tapped day opens the leave records of that day, and
//                 "请假" opens the leave request form for today.
// It shows the child header and the month pager (STCalendarView) on the
// current month; it sends no request of its own and takes no long presses.
//
// Created with its default constructor; the opener sets student and type
// and pushes it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlife/STCalendarView.h"
#include "common/RootViewController.h"
#include "common/Router.h"

class Student;

namespace route::param {
struct MyCalendarDemoViewController;
}  // namespace route::param

class MyCalendarDemoViewController : public RootViewController, public STCalendarViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<MyCalendarDemoViewController> withRoute(
        const RouteContext& context, const route::param::MyCalendarDemoViewController& parameters);

    std::shared_ptr<Student> student;
    std::int32_t type = 0;
    std::shared_ptr<STCalendarView> myCalendar;

    // "yyyy-MM-dd" of a day of the calendar.
    static std::string dayText(int year, int month, int day);

    void viewDidLoad() override;
    void leaveAction();
    void cellPressed(STCalendarCell& cell, int year, int month, int day) override;
};
