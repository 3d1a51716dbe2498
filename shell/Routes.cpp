#include "shell/Routes.h"

#include "account/ChangeStuInfoViewController.h"
#include "account/LoginViewController.h"
#include "classlife/ClassFieldController.h"
#include "classlife/CourseTableViewController.h"
#include "classlife/EducationalLogController.h"
#include "classlife/HomeworkViewController.h"
#include "classlife/LeaveContentController.h"
#include "classlife/MyCalendarDemoViewController.h"
#include "classlife/QuestionnaireViewController.h"
#include "classlife/TestScoresViewController.h"
#include "classlife/TimeCardViewController.h"
#include "classlife/UserInfoFieldController.h"
#include "classlife/WeekPlanViewController.h"
#include "common/Router.h"
#include "personal/SingleContactListController.h"
#include "personal/UserFeedbackController.h"
#include "personal/UserInfoController.h"
#include "schoollife/Home_sch_InactiveController.h"
#include "schoollife/SchoolMienViewController.h"
#include "shell/MainController.h"
#include "shop/PaymentController.h"
#include "shop/PaymentDetailViewController.h"

namespace {
// The destination is the class name; the screen makes itself from the context.
template <class Screen>
void add(Router& router, const char* name) {
    router.add(name, [](const RouteContext& context) { return Screen::withRoute(context); });
}
}  // namespace

void addRoutes(Router& router) {
    // The shell
    add<MainController>(router, "MainController");
    // Account
    add<LoginViewController>(router, "LoginViewController");
    add<ChangeStuInfoViewController>(router, "ChangeStuInfoViewController");
    // Class life
    add<ClassFieldController>(router, "ClassFieldController");
    add<CourseTableViewController>(router, "CourseTableViewController");
    add<EducationalLogController>(router, "EducationalLogController");
    add<HomeworkViewController>(router, "HomeworkViewController");
    add<LeaveContentController>(router, "LeaveContentController");
    add<MyCalendarDemoViewController>(router, "MyCalendarDemoViewController");
    add<QuestionnaireViewController>(router, "QuestionnaireViewController");
    add<TestScoresViewController>(router, "TestScoresViewController");
    add<TimeCardViewController>(router, "TimeCardViewController");
    add<UserInfoFieldController>(router, "UserInfoFieldController");
    add<WeekPlanViewController>(router, "WeekPlanViewController");
    // School life
    add<Home_sch_InactiveController>(router, "Home_sch_InactiveController");
    add<SchoolMienViewController>(router, "SchoolMienViewController");
    // Shop and fees
    add<PaymentController>(router, "PaymentController");
    add<PaymentDetailViewController>(router, "PaymentDetailViewController");
    // Personal
    add<SingleContactListController>(router, "SingleContactListController");
    add<UserFeedbackController>(router, "UserFeedbackController");
    add<UserInfoController>(router, "UserInfoController");
}
