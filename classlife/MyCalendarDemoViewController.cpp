/*
 * Drives the calendar screen. viewDidLoad sets the title by type, adds "请假" for type 2, and
 * centres a 310-point calendar under the child header with this screen as its delegate.
 * cellPressed turns the tapped day into text with dayText and pushes the screen that type selects,
 * passing the student. leaveAction pushes the request form with today as both days, and withRoute
 * builds the screen from a route context.
 */
#include "classlife/MyCalendarDemoViewController.h"

#include <cstdio>

#include "classlife/ChildHeader.h"
#include "classlife/HomeworkViewController.h"
#include "classlife/LeaveRecordViewController.h"
#include "classlife/LeaveViewController.h"
#include "classlife/TimeCardViewController.h"
#include "common/Destinations.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

// The year prints as is, and month and day are zero-padded to two digits. Calendar values fit in
// 24 bytes, and snprintf truncates anything longer.
std::string MyCalendarDemoViewController::dayText(int year, int month, int day) {
    char text[24];
    std::snprintf(text, sizeof text, "%d-%02d-%02d", year, month, day);
    return text;
}

void MyCalendarDemoViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // Any type other than 0, 1 or 2 leaves the title empty.
    title = type == 0 ? "家庭作业" : type == 1 ? "打卡考勤" : type == 2 ? "学生请假" : "";
    if (type == 2) {
        auto leave = BarButtonItem::withTitle("请假");
        leave->setAction(self<MyCalendarDemoViewController>(), &MyCalendarDemoViewController::leaveAction);
        navigationItem().rightBarButtonItem = leave;
    }
    auto root = view();
    root->backgroundColor = Color::rgb(245, 245, 245);
    root->addSubview(makeChildHeader(student));
    myCalendar = STCalendarView::create(Rect((root->frame().width() - 310) / 2, 91, 310, 350));
    myCalendar->delegate = self<MyCalendarDemoViewController>();
    root->addSubview(myCalendar);
}

void MyCalendarDemoViewController::cellPressed(STCalendarCell&, int year, int month, int day) {
    auto nav = navigationController();
    if (!nav) return;
    const std::string text = dayText(year, month, day);
    std::shared_ptr<ViewController> next;
    if (type == 0) {
        auto s = std::make_shared<HomeworkDeailViewController>();
        s->date = text;
        s->student = student;
        next = s;
    } else if (type == 1) {
        auto s = std::make_shared<TimeCardViewController>();
        s->date = text;
        s->student = student;
        s->type = 1;
        next = s;
    } else if (type == 2) {
        // The tapped day is both ends of the range, and type 1 gives the records screen "全部" back
        // here.
        auto s = std::make_shared<LeaveRecordViewController>();
        s->startDate = text;
        s->endDate = text;
        s->student = student;
        s->type = 1;
        next = s;
    }
    pushNext(next);
}

void MyCalendarDemoViewController::leaveAction() {
    auto nav = navigationController();
    if (!nav) return;
    // Today comes from the platform clock, in the same form dayText produces.
    const std::string today = formatDate(platform::clock().now(), "yyyy-MM-dd");
    auto form = std::make_shared<LeaveViewController>();
    form->startDate = today;
    form->endDate = today;
    form->student = student;
    pushNext(form);
}

std::shared_ptr<MyCalendarDemoViewController> MyCalendarDemoViewController::withRoute(
    const RouteContext& context, const route::param::MyCalendarDemoViewController& parameters) {
    auto screen = std::make_shared<MyCalendarDemoViewController>();
    // The child comes from the route context and the mode from the route's parameters.
    screen->student = context.child;
    screen->type = parameters.type;
    return screen;
}
