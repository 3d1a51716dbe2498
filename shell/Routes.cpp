/*
 * Registers every screen factory with the router. Most screens go through the local add template,
 * which wraps the screen's own withRoute factory in a closure returning the base view controller
 * pointer. The ad page is the one screen built by hand from its parameters. The Home screen's
 * private-chat maker is set here too, to the chat kit's facade.
 */
#include "shell/Routes.h"

#include "account/ChangePasswordViewController.h"
#include "account/ChangeStuInfoViewController.h"
#include "account/LoginViewController.h"
#include "account/NewParentInfoViewController.h"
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
#include "common/Destinations.h"
#include "common/Router.h"
#include "home/AdViewController.h"
#include "home/HomeController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKIM.h"
#include "personal/SingleContactListController.h"
#include "personal/UserFeedbackController.h"
#include "personal/UserInfoController.h"
#include "schoollife/ActivityViewController.h"
#include "schoollife/Home_sch_InactiveController.h"
#include "schoollife/SchoolMienViewController.h"
#include "schoollife/SupportOfLoveController.h"
#include "shell/MainController.h"
#include "shop/PaymentController.h"
#include "shop/PaymentDetailController.h"
#include "shop/PaymentDetailViewController.h"
#include "shop/ServiceViewController.h"

namespace {
// The screen makes itself from the context and, when the destination has
// them, its parameters.
template <class Screen, class P>
void add(Router& router, const Destination<P>& destination) {
    // The closure takes the route context and the destination's parameter type P, so each
    // destination's parameters reach its screen with their declared type.
    router.add(destination, [](const RouteContext& context, const P& parameters) {
        // if constexpr picks the factory form at compile time: destinations declared with
        // NoParameters call withRoute(context), all others call withRoute(context, parameters). A
        // screen needs only the overload for the branch its destination takes.
        if constexpr (std::is_same_v<P, NoParameters>) {
            (void)parameters;
            // The result is converted to the base pointer, so every route returns the same type
            // whatever Screen's withRoute returns.
            return std::shared_ptr<platform::ViewController>(Screen::withRoute(context));
        } else {
            return std::shared_ptr<platform::ViewController>(Screen::withRoute(context, parameters));
        }
    });
}
}  // namespace

// Each destination is added exactly once; the group comments only order the calls and have no
// effect on lookup.
void addRoutes(Router& router) {
    // The shell
    add<MainController>(router, route::MainController);
    // Account
    add<LoginViewController>(router, route::LoginViewController);
    add<ChangeStuInfoViewController>(router, route::ChangeStuInfoViewController);
    add<NewParentInfoViewController>(router, route::NewParentInfoViewController);
    add<ChangePasswordViewController>(router, route::ChangePasswordViewController);
    // Class life
    add<ClassFieldController>(router, route::ClassFieldController);
    add<CourseTableViewController>(router, route::CourseTableViewController);
    add<EducationalLogController>(router, route::EducationalLogController);
    add<HomeworkViewController>(router, route::HomeworkViewController);
    add<LeaveContentController>(router, route::LeaveContentController);
    add<MyCalendarDemoViewController>(router, route::MyCalendarDemoViewController);
    add<QuestionnaireViewController>(router, route::QuestionnaireViewController);
    add<TestScoresViewController>(router, route::TestScoresViewController);
    add<TimeCardViewController>(router, route::TimeCardViewController);
    add<UserInfoFieldController>(router, route::UserInfoFieldController);
    add<WeekPlanViewController>(router, route::WeekPlanViewController);
    // School life
    add<Home_sch_InactiveController>(router, route::Home_sch_InactiveController);
    add<SchoolMienViewController>(router, route::SchoolMienViewController);
    add<ActivityViewController>(router, route::ActivityViewController);
    add<SupportOfLoveController>(router, route::SupportOfLoveController);
    // Shop and fees
    add<PaymentController>(router, route::PaymentController);
    add<PaymentDetailViewController>(router, route::PaymentDetailViewController);
    add<PaymentDetailController>(router, route::PaymentDetailController);
    add<ServiceViewController>(router, route::ServiceViewController);
    // The ad page has no withRoute. It is made empty and given the URL, HTML text and type from
    // its parameters, and the context is ignored.
    router.add(route::AdViewController, [](const RouteContext&, const route::param::AdViewController& parameters) {
        auto page = std::make_shared<AdViewController>();
        page->urlStr = parameters.urlStr;
        page->htmlStr = parameters.htmlStr;
        page->type = parameters.type;
        return std::shared_ptr<platform::ViewController>(page);
    });
    // Personal
    add<SingleContactListController>(router, route::SingleContactListController);
    add<UserFeedbackController>(router, route::UserFeedbackController);
    add<UserInfoController>(router, route::UserInfoController);

    // The chat kit's screens are made by its facade: the Home tab's note
    // button opens a private chat with the school child's head teacher.
    HomeController::privateChatMaker() = [](const std::string& userId, const std::string& title) {
        return std::shared_ptr<platform::ViewController>(TKIM::sharedTKIM()->createPrivateChat(userId, title, nullptr));
    };
}
