// Destinations: every screen one feature opens in another, and the names of
// the text parameters those screens read. An opener writes
//
//   RouteContext context;
//   context.parameters = {{route::param::classCode, code}};
//   Router::shared().screenFor(route::ClassFieldController, context);
//
// and the screen's `withRoute` reads `context.text(route::param::classCode)`;
// shell/Routes.cpp registers the screen under the same constant. A
// destination's name is its screen's class name; the parameters listed with
// it are the ones its screen reads (anything else handed to it is logged).
//
// Thread contract: constants, readable from any thread.
#pragma once

#include "common/Router.h"

namespace route {

namespace param {
inline constexpr RouteParameter classCode{"classCode"};
inline constexpr RouteParameter className{"className"};
inline constexpr RouteParameter date{"date"};
inline constexpr RouteParameter gradeName{"gradeName"};
inline constexpr RouteParameter htmlStr{"htmlStr"};
inline constexpr RouteParameter leaveCode{"leaveCode"};
inline constexpr RouteParameter parentCode{"parentCode"};
inline constexpr RouteParameter proCode{"proCode"};
inline constexpr RouteParameter schoolName{"schoolName"};
inline constexpr RouteParameter stuCode{"stuCode"};
// A whole number as text for the class-life screens ("0" cards, "2" leave),
// a person's type ("T", "P") for a person's posts.
inline constexpr RouteParameter type{"type"};
inline constexpr RouteParameter urlStr{"urlStr"};
inline constexpr RouteParameter userCode{"userCode"};
inline constexpr RouteParameter userHeadPhoto{"userHeadPhoto"};
inline constexpr RouteParameter userId{"userId"};
inline constexpr RouteParameter userName{"userName"};
}  // namespace param

// The shell: the main screen, made from the context's login reply.
inline constexpr Destination MainController{"MainController"};

// Account
inline constexpr Destination LoginViewController{"LoginViewController"};
inline constexpr Destination ChangeStuInfoViewController{"ChangeStuInfoViewController", param::parentCode};
// Opened by the Personal tab, for the parent of the context's login reply
// (the profile also with the context's picture).
inline constexpr Destination NewParentInfoViewController{"NewParentInfoViewController"};
inline constexpr Destination ChangePasswordViewController{"ChangePasswordViewController"};

// Class life
inline constexpr Destination ClassFieldController{"ClassFieldController", param::classCode, param::parentCode};
inline constexpr Destination CourseTableViewController{
    "CourseTableViewController", param::classCode, param::className,
    param::schoolName,           param::gradeName, param::parentCode};
inline constexpr Destination EducationalLogController{"EducationalLogController"};
inline constexpr Destination HomeworkViewController{"HomeworkViewController", param::date, param::parentCode};
inline constexpr Destination LeaveContentController{"LeaveContentController", param::leaveCode};
inline constexpr Destination MyCalendarDemoViewController{"MyCalendarDemoViewController", param::parentCode,
                                                          param::type};
inline constexpr Destination QuestionnaireViewController{"QuestionnaireViewController"};
inline constexpr Destination TestScoresViewController{"TestScoresViewController", param::stuCode, param::parentCode};
inline constexpr Destination TimeCardViewController{"TimeCardViewController", param::date, param::parentCode,
                                                    param::type};
inline constexpr Destination UserInfoFieldController{"UserInfoFieldController", param::parentCode, param::type};
inline constexpr Destination WeekPlanViewController{"WeekPlanViewController"};

// School life
inline constexpr Destination Home_sch_InactiveController{"Home_sch_InactiveController"};
inline constexpr Destination SchoolMienViewController{"SchoolMienViewController", param::parentCode};
// Opened by the Discover tab too: the activities and the charity station.
inline constexpr Destination ActivityViewController{"ActivityViewController"};
inline constexpr Destination SupportOfLoveController{"SupportOfLoveController"};

// Shop and fees
// Opened by the Discover tab too: the education-services shop.
inline constexpr Destination ServiceViewController{"ServiceViewController"};
inline constexpr Destination PaymentController{"PaymentController", param::stuCode};
inline constexpr Destination PaymentDetailViewController{"PaymentDetailViewController", param::stuCode, param::proCode};
// A paid fee project, read-only (the class board opens it too).
inline constexpr Destination PaymentDetailController{"PaymentDetailController", param::stuCode, param::proCode};
// The web page screen of the Home tab, for the shop's banners and its
// merchants' and goods' introductions ("L" an address, "R" an HTML text).
inline constexpr Destination AdViewController{"AdViewController", param::urlStr, param::htmlStr, param::type};

// Personal
inline constexpr Destination SingleContactListController{"SingleContactListController"};
inline constexpr Destination UserFeedbackController{"UserFeedbackController", param::userCode};
inline constexpr Destination UserInfoController{"UserInfoController", param::userId, param::userName,
                                                param::userHeadPhoto};

}  // namespace route
