// Destinations: every screen one feature opens in another, each with the
// struct of the parameters its screen reads (`route::param::<name>`, named
// as the destination; none for a screen that reads none). An opener writes
//
//   RouteContext context;
//   context.child = child;
//   Router::shared().screenFor(route::ClassFieldController, context, {.classCode = code});
//
// and the screen's `withRoute(context, parameters)` reads
// `parameters.classCode`; shell/Routes.cpp registers the screen under the
// same constant. A destination's name is its screen's class name.
//
// Thread contract: constants, readable from any thread.
#pragma once

#include <string>

#include "common/Router.h"

namespace route {

namespace param {
struct ClassFieldController {
    Required<std::string> classCode;
};
struct CourseTableViewController {
    Required<std::string> classCode;
    Required<std::string> className;
    Required<std::string> schoolName;
    Required<std::string> gradeName;
};
struct HomeworkViewController {
    Required<std::string> date;
};
struct LeaveContentController {
    Required<std::string> leaveCode;
};
struct MyCalendarDemoViewController {
    Required<int> type;  // 2: the leave calendar
};
struct TestScoresViewController {
    Required<std::string> stuCode;
};
struct TimeCardViewController {
    Required<std::string> date;
    Required<int> type;  // 0: the cards of the day
};
// A person's posts: the person's code and type ("T" teacher, "P" parent).
struct UserInfoFieldController {
    Required<std::string> parentCode;
    Required<std::string> type;
};
struct PaymentController {
    Required<std::string> stuCode;
};
struct PaymentDetailViewController {
    Required<std::string> stuCode;
    Required<std::string> proCode;
};
struct PaymentDetailController {
    Required<std::string> stuCode;
    Required<std::string> proCode;
};
// "L": show the address `urlStr`; "R": show the HTML text `htmlStr`.
struct AdViewController {
    Required<std::string> urlStr;
    Required<std::string> htmlStr;
    Required<std::string> type;
};
struct UserFeedbackController {
    Required<std::string> userCode;
};
struct UserInfoController {
    Required<std::string> userId;
    Required<std::string> userName;
    Required<std::string> userHeadPhoto;
};
}  // namespace param

// The shell: the main screen, made from the context's login reply.
inline constexpr Destination<> MainController{"MainController"};

// Account
inline constexpr Destination<> LoginViewController{"LoginViewController"};
inline constexpr Destination<> ChangeStuInfoViewController{"ChangeStuInfoViewController"};
// Opened by the Personal tab, for the parent of the context's login reply
// (the profile also with the context's picture).
inline constexpr Destination<> NewParentInfoViewController{"NewParentInfoViewController"};
inline constexpr Destination<> ChangePasswordViewController{"ChangePasswordViewController"};

// Class life
inline constexpr Destination<param::ClassFieldController> ClassFieldController{"ClassFieldController"};
inline constexpr Destination<param::CourseTableViewController> CourseTableViewController{"CourseTableViewController"};
inline constexpr Destination<> EducationalLogController{"EducationalLogController"};
inline constexpr Destination<param::HomeworkViewController> HomeworkViewController{"HomeworkViewController"};
inline constexpr Destination<param::LeaveContentController> LeaveContentController{"LeaveContentController"};
inline constexpr Destination<param::MyCalendarDemoViewController> MyCalendarDemoViewController{
    "MyCalendarDemoViewController"};
inline constexpr Destination<> QuestionnaireViewController{"QuestionnaireViewController"};
inline constexpr Destination<param::TestScoresViewController> TestScoresViewController{"TestScoresViewController"};
inline constexpr Destination<param::TimeCardViewController> TimeCardViewController{"TimeCardViewController"};
inline constexpr Destination<param::UserInfoFieldController> UserInfoFieldController{"UserInfoFieldController"};
inline constexpr Destination<> WeekPlanViewController{"WeekPlanViewController"};

// School life
inline constexpr Destination<> Home_sch_InactiveController{"Home_sch_InactiveController"};
inline constexpr Destination<> SchoolMienViewController{"SchoolMienViewController"};
// Opened by the Discover tab too: the activities and the charity station.
inline constexpr Destination<> ActivityViewController{"ActivityViewController"};
inline constexpr Destination<> SupportOfLoveController{"SupportOfLoveController"};

// Shop and fees
// Opened by the Discover tab too: the education-services shop.
inline constexpr Destination<> ServiceViewController{"ServiceViewController"};
inline constexpr Destination<param::PaymentController> PaymentController{"PaymentController"};
inline constexpr Destination<param::PaymentDetailViewController> PaymentDetailViewController{
    "PaymentDetailViewController"};
// A paid fee project, read-only (the class board opens it too).
inline constexpr Destination<param::PaymentDetailController> PaymentDetailController{"PaymentDetailController"};
// The web page screen of the Home tab, for the shop's banners and its
// merchants' and goods' introductions ("L" an address, "R" an HTML text).
inline constexpr Destination<param::AdViewController> AdViewController{"AdViewController"};

// Personal
inline constexpr Destination<> SingleContactListController{"SingleContactListController"};
inline constexpr Destination<param::UserFeedbackController> UserFeedbackController{"UserFeedbackController"};
inline constexpr Destination<param::UserInfoController> UserInfoController{"UserInfoController"};

}  // namespace route
