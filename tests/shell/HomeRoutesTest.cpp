// The Home feature grid (the screen behind each tag for school and
// kindergarten children), the ten red-mark pairs with their keys, the tab
// dot, and the push hand-off to the class and fee features.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "account/ChangeStuInfoViewController.h"
#include "classlife/ClassFieldController.h"
#include "classlife/CourseTableViewController.h"
#include "classlife/HomeworkViewController.h"
#include "classlife/LeaveContentController.h"
#include "classlife/MyCalendarDemoViewController.h"
#include "classlife/TestScoresViewController.h"
#include "classlife/TimeCardViewController.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "personal/SingleContactListController.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "shell/Routes.h"
#include "shop/PaymentController.h"
#include "shop/PaymentDetailViewController.h"
#include "tests/home/HomeTestSupport.h"
#include "tests/shell/ShellScreenFixture.h"
#include "widgets/HomeBtn.h"

using namespace platform;
using hometest::child;
using hometest::loginReply;

namespace {

using shelltest::RoutedHomeTest;

class HomeGridTest : public RoutedHomeTest {
protected:
    std::shared_ptr<HomeBtn> button(int tag) {
        for (auto& b : home->gridButtons)
            if (b->tag == tag) return b;
        ADD_FAILURE() << "no button " << tag;
        return nullptr;
    }
};

// For the first child and then the second, taps every grid tag and checks which screen class lands
// on top, so one tag can open a different feature depending on which child is current.
TEST_F(HomeGridTest, EachButtonOpensItsFeatureForTheSchoolType) {
    struct Case {
        int tag;
        const char* school;
        const char* kindergarten;
    };
    // Six tags open the same screen for both children; 1002, 2000 and 2001 open a different screen
    // for the second child.
    const Case cases[] = {
        {1000, "ClassFieldController", "ClassFieldController"},
        {1001, "PaymentController", "PaymentController"},
        {1002, "CourseTableViewController", "WeekPlanViewController"},
        {2000, "HomeworkViewController", "Home_sch_InactiveController"},
        {2001, "TestScoresViewController", "EducationalLogController"},
        {2002, "SchoolMienViewController", "SchoolMienViewController"},
        {3000, "TimeCardViewController", "TimeCardViewController"},
        {3001, "MyCalendarDemoViewController", "MyCalendarDemoViewController"},
        {3002, "QuestionnaireViewController", "QuestionnaireViewController"},
    };
    open();
    // Child 0 is current straight after open(); chooseChild(1) runs once, at the start of the
    // second pass, and stays in force for every case after it.
    for (int kid : {0, 1}) {
        if (kid == 1) chooseChild(1);
        for (auto& c : cases) {
            SCOPED_TRACE(c.tag);
            ui.tap(button(c.tag));
            // Settling lets the push finish before topClass() is read; backHome() then returns to
            // the grid so the next tap reaches a button.
            ui.settle();
            EXPECT_EQ(topClass(), kid == 0 ? c.school : c.kindergarten);
            backHome();
        }
    }
}

// Opens each feature for the child current after a plain open() and checks that the pushed screen
// holds that child's codes and names, the session's parent object, or today's date.
TEST_F(HomeGridTest, FeaturesGetTheCurrentChildAndTheParent) {
    open();
    // Computed once before any tap, in the yyyy-MM-dd form that the homework and time-card screens
    // hold in their date field.
    std::string today = formatDate(platform::clock().now(), "yyyy-MM-dd");
    // A lambda rather than a stored pointer, because the top of the stack changes after every push
    // and pop.
    auto top = [&] { return nav->topViewController(); };

    ui.tap(button(1000));
    ui.settle();
    // The cast gives null when another class is on top, and ASSERT_TRUE then ends the test before
    // any field is read through it.
    auto circle = std::dynamic_pointer_cast<ClassFieldController>(top());
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->student->stuCode, "A1");
    EXPECT_EQ(circle->classCode, "CL1");
    EXPECT_EQ(circle->parent, SignedInSession::shared()->parent);
    backHome();

    ui.tap(button(1001));
    ui.settle();
    auto fees = std::dynamic_pointer_cast<PaymentController>(top());
    ASSERT_TRUE(fees);
    EXPECT_EQ(fees->stuCode, "A1");
    EXPECT_EQ(fees->parent, SignedInSession::shared()->parent);
    backHome();

    ui.tap(button(1002));
    ui.settle();
    auto course = std::dynamic_pointer_cast<CourseTableViewController>(top());
    ASSERT_TRUE(course);
    EXPECT_EQ(course->classCode, "CL1");
    EXPECT_EQ(course->className, "2班");
    EXPECT_EQ(course->schoolName, "SC1学校");
    EXPECT_EQ(course->gradeName, "三年级");
    backHome();

    ui.tap(button(2000));
    ui.settle();
    auto homework = std::dynamic_pointer_cast<HomeworkViewController>(top());
    ASSERT_TRUE(homework);
    EXPECT_EQ(homework->date, today);
    backHome();

    ui.tap(button(2001));
    ui.settle();
    auto scores = std::dynamic_pointer_cast<TestScoresViewController>(top());
    ASSERT_TRUE(scores);
    EXPECT_EQ(scores->stuCode, "A1");
    backHome();

    ui.tap(button(3000));
    ui.settle();
    auto cards = std::dynamic_pointer_cast<TimeCardViewController>(top());
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->date, today);
    EXPECT_EQ(cards->type, 0);
    backHome();

    ui.tap(button(3001));
    ui.settle();
    auto calendar = std::dynamic_pointer_cast<MyCalendarDemoViewController>(top());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->type, 2);
    EXPECT_EQ(calendar->student->stuCode, "A1");
}

// One pair: the child's newest-item field, the key its list writes, and
// where its mark shows for a school child and a kindergarten child (0: the
// notice strip's dot, -1: nowhere).
struct Pair {
    const char* field;
    const char* key;
    int schoolTag;
    int kinderTag;
};

// Key templates use %S for the school code, %C for the class code and %K for the child's code.
// noticeTime's key shares the HomeWork prefix but is filled with school and class, so its stored
// time is separate from homeWorkTime's.
const Pair kPairs[] = {
    {"schoolMienTime", "SchoolMienRefeshLastTime_%S", 2002, 2002},
    {"noticeTime", "HomeWorkRefeshLastTime_%S_%C", 0, 0},
    {"payProjectTime", "PayProjectRefeshLastTime_%K", 1001, 1001},
    {"classPostTime", "ClassFieldRefeshLastTime_%C", 1000, 1000},
    {"homeWorkTime", "HomeWorkRefeshLastTime_%K", 2000, -1},
    {"examResultTime", "ExamResultRefeshLastTime_%K", 2001, -1},
    {"classLogTime", "ClassLogRefeshLastTime_%C", -1, 2001},
    {"homelandTime", "HomeLandRefeshLastTime_%C", -1, 2000},
    {"teachPlanTime", "WeekPlanRefeshLastTime_%C", -1, 1002},
    {"questNewTime", "QuestionnaireRefeshLastTime_%K", 3002, 3002},
};

// Replaces only the first occurrence of each two-character token, in the order %S, %C, %K; a token
// that is absent leaves the key unchanged. Example: "HomeWorkRefeshLastTime_%S_%C" with SC1 and
// CL1 becomes "HomeWorkRefeshLastTime_SC1_CL1".
std::string fill(std::string key, const std::string& school, const std::string& cls, const std::string& kid) {
    for (auto [token, value] : {std::pair{"%S", school}, std::pair{"%C", cls}, std::pair{"%K", kid}}) {
        auto at = key.find(token);
        if (at != std::string::npos) key.replace(at, 2, value);
    }
    return key;
}

// For each pair and each school type, the test signs in a single child whose only newest-item time
// is that pair's field. It checks that exactly the expected mark is lit, then stores the key and
// checks that the mark goes away.
TEST_F(HomeGridTest, EveryMarkPairIsLitByNewsAndClearedByItsKey) {
    for (bool kinder : {false, true}) {
        for (auto& p : kPairs) {
            SCOPED_TRACE(std::string(p.field) + (kinder ? " kindergarten" : " school"));
            // Clearing the defaults keeps refresh times stored by an earlier iteration from hiding
            // this iteration's mark.
            UserDefaults::standard().clear();
            UserDefaults::standard().setBool("YES", true);
            // The two children differ in code, school, type letter and class. The fill() calls
            // below use the same codes so that the stored key matches the one the Home screen
            // reads.
            auto kid = kinder ? child("B2", "小红", "SC2", "K", "CL2") : child("A1", "小明", "SC1", "X", "CL1");
            kid[p.field] = "2023-11-10 08:00:00";
            open(loginReply(Json::array({kid})));
            // A tag of -1 matches none of the ten checked positions, so every mark must stay
            // hidden.
            int tag = kinder ? p.kinderTag : p.schoolTag;
            auto shown = [&](int t) {
                return t == 0 ? !home->noticeMarkView->hidden : !button(t)->markImgView->hidden;
            };
            for (int t : {0, 1000, 1001, 1002, 2000, 2001, 2002, 3000, 3001, 3002})
                EXPECT_EQ(shown(t), t == tag) << "mark " << t;
            // The tab dot counts only news that the child's grid can show.
            EXPECT_EQ(!dock->items()[0]->markView->hidden, tag >= 0);

            // The feature's list saves its refresh time: back on Home the mark goes.
            std::string key = kinder ? fill(p.key, "SC2", "CL2", "B2") : fill(p.key, "SC1", "CL1", "A1");
            // A stored time equal to the newest item's time counts as seen: every mark must hide
            // after Home reappears.
            UserDefaults::standard().setString(key, "2023-11-10 08:00:00");
            // Tag 3002 exists for both school types, so the push and pop make Home reappear and
            // re-read the defaults in every iteration.
            ui.tap(button(3002));
            ui.settle();
            backHome();
            for (int t : {0, 1000, 1001, 1002, 2000, 2001, 2002, 3000, 3001, 3002}) EXPECT_FALSE(shown(t)) << t;
            EXPECT_TRUE(dock->items()[0]->markView->hidden);

            // One second older than the newest item lights it again.
            UserDefaults::standard().setString(key, "2023-11-10 07:59:59");
            // Calling viewWillAppear directly makes Home re-read the stored time without
            // navigating away.
            home->viewWillAppear(false);
            // Pairs with no place on this child's grid have nothing that could light.
            if (tag >= 0) {
                EXPECT_TRUE(shown(tag));
            }
        }
    }
}

// Both children are at school SC1 in different classes. Because the school mien key is filled only
// with the school code, a single stored time clears the mark on both children and the tab dot.
TEST_F(HomeGridTest, TheTabDotShowsWhenAnyChildHasNewsAndSchoolMienIsSharedBySchool) {
    auto kids = Json::array({child("A1", "小明", "SC1", "X", "CL1"), child("A2", "小刚", "SC1", "X", "CL3")});
    kids[1]["schoolMienTime"] = "2023-11-10 08:00:00";
    kids[0]["schoolMienTime"] = "2023-11-10 08:00:00";
    open(loginReply(kids));
    EXPECT_FALSE(dock->items()[0]->markView->hidden);
    EXPECT_TRUE(home->students[0]->isMark);
    EXPECT_TRUE(home->students[1]->isMark);
    // Visiting the school mien for one child clears it for both.
    UserDefaults::standard().setString("SchoolMienRefeshLastTime_SC1", "2023-11-10 08:00:00");
    home->viewWillAppear(false);
    EXPECT_TRUE(dock->items()[0]->markView->hidden);
    EXPECT_FALSE(home->students[1]->isMark);
}

// Only the second child has a teachPlanTime, so the 1002 mark follows whichever child is current
// and is redrawn on each switch.
TEST_F(HomeGridTest, AChildSwitchShowsTheNewChildsMarks) {
    auto kids = hometest::twoChildren();
    kids[1]["teachPlanTime"] = "2023-11-10 08:00:00";
    open(loginReply(kids));
    EXPECT_TRUE(button(1002)->markImgView->hidden);
    chooseChild(1);
    EXPECT_FALSE(button(1002)->markImgView->hidden);
    chooseChild(0);
    EXPECT_TRUE(button(1002)->markImgView->hidden);
}

// ---------------------------------------------------------------- push hand-off

class HandOffTest : public RoutedHomeTest {
protected:
    // Sets the session up as if the app was launched from a push: the flag, the request type and a
    // target variant. It must run before post() or open() for Home to act on it.
    void pending(const std::string& type, handoff::Target target) {
        auto app = SignedInSession::shared();
        app->isLaunchedByNotification = true;
        app->notificationRequestType = type;
        app->notificationTarget = std::move(target);
    }
    // Home acts on the pending request when "NotificationHome" is posted; settling lets any
    // resulting push finish.
    void post() {
        NotificationCenter::defaultCenter().post("NotificationHome");
        ui.settle();
    }
};

// The class circle opens with the class code from the target, the session's parent and no student,
// and the launch flag is cleared.
TEST_F(HandOffTest, AClassPostOpensTheClassCircleOfThatClass) {
    open();
    pending("FINDMYCLASSPOST", handoff::ClassPost{.classCode = "CL7"});
    post();
    auto circle = std::dynamic_pointer_cast<ClassFieldController>(nav->topViewController());
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->classCode, "CL7");
    EXPECT_EQ(circle->parent, SignedInSession::shared()->parent);
    EXPECT_FALSE(circle->student);
    EXPECT_FALSE(SignedInSession::shared()->isLaunchedByNotification);
}

// Two children share the code A1, and the expected name is the second one's, so the last match
// wins. The unknown code Z9 still opens the leave detail, with a null student.
TEST_F(HandOffTest, ALeaveOpensItsDetailWithTheLastMatchingChild) {
    auto kids = Json::array({child("A1", "一", "SC1", "X", "CL1"), child("A1", "二", "SC1", "X", "CL1"),
                             child("B2", "三", "SC2", "K", "CL2")});
    open(loginReply(kids));
    for (auto [code, name] : {std::pair{"A1", "二"}, std::pair{"Z9", ""}}) {
        pending("FINDLEAVEDETAIL", handoff::Leave{.stuCode = code, .leaveCode = "L5"});
        post();
        auto leave = std::dynamic_pointer_cast<LeaveContentController>(nav->topViewController());
        ASSERT_TRUE(leave);
        EXPECT_EQ(leave->leaveCode, "L5");
        // A null student is compared as an empty name, which matches the "" expected for Z9.
        EXPECT_EQ(leave->student ? leave->student->stuName : "", name);
        backHome();
    }
}

// With three children, Home asks the server which child the project belongs to. It sends every
// child code comma-joined in login order, and the RESULT "B2" picks the child whose fee detail is
// opened.
TEST_F(HandOffTest, AFeeProjectAsksWhichChildWhenThereAreSeveral) {
    auto kids = Json::array({child("A1", "一", "SC1", "X", "CL1"), child("B2", "二", "SC1", "X", "CL1"),
                             child("C3", "三", "SC2", "K", "CL2")});
    peer.setReply("FINDPAYPRJSTUCODE",
                  testsupport::PeerReply::json({{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", "B2"}}));
    open(loginReply(kids));
    pending("FINDPAYPROJECTDETAILS", handoff::FeeProject{.proCode = "PR1"});
    post();
    // The flag is consumed when the request goes out, before its reply.
    EXPECT_FALSE(SignedInSession::shared()->isLaunchedByNotification);
    // A stack size of two means Home plus the pushed detail, which appears only after the reply
    // arrives.
    ASSERT_TRUE(runUntil([&] { return nav->viewControllers().size() == 2; }));
    ui.settle();
    // (The payment screen then asks for its project itself.)
    ASSERT_GE(peer.requestCount(), 1u);
    // The packet is compared as an exact string, so the key order and the joined codes must match.
    EXPECT_EQ(peer.requests()[0].packet,
              R"({"requestType":"FINDPAYPRJSTUCODE","proCode":"PR1","stuCodes":"A1,B2,C3"})");
    auto detail = std::dynamic_pointer_cast<PaymentDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->stuCode, "B2");
    EXPECT_EQ(detail->proCode, "PR1");
    EXPECT_EQ(detail->parent, SignedInSession::shared()->parent);
}

// A RETURN_CODE other than "00" pushes nothing. The test waits for the request to go out and
// finish before counting the stack, so the check does not pass early.
TEST_F(HandOffTest, AFeeProjectAnswerThatIsNotOkOpensNothing) {
    peer.setReply("FINDPAYPRJSTUCODE", testsupport::PeerReply::json({{"RETURN_CODE", "01"}, {"RETURN_MSG", "无"}}));
    open();
    pending("FINDPAYPROJECTDETAILS", handoff::FeeProject{.proCode = "PR1"});
    post();
    ASSERT_TRUE(peer.waitForRequests(1));
    ASSERT_TRUE(runUntil(
        [] { return ZorvoAPIClient::sharedClient()->isFinishedHttpRequestsWithHttpFormat("FINDPAYPRJSTUCODE"); }));
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// With one child, no child question is asked; with no child, nothing opens, the flag is still
// cleared, and no child question is sent.
TEST_F(HandOffTest, OneChildOpensTheFeeProjectAtOnceAndNoChildOpensNothing) {
    open(loginReply(Json::array({child("A1", "一", "SC1", "X", "CL1")})));
    pending("FINDPAYPROJECTDETAILS", handoff::FeeProject{.proCode = "PR1"});
    post();
    auto detail = std::dynamic_pointer_cast<PaymentDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->stuCode, "A1");
    // No question which child: the fee screen asks only for its project.
    auto asked = [this] {
        std::vector<std::string> types;
        for (auto& r : peer.requests()) types.push_back(r.requestType);
        return types;
    };
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(asked(), std::vector<std::string>{"FINDPAYPROJECTDETAILS"});

    // Signing in again in the same test with an empty child list; the peer's request log keeps the
    // requests from the first half.
    open(loginReply(Json::array()));
    pending("FINDPAYPROJECTDETAILS", handoff::FeeProject{.proCode = "PR1"});
    post();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(SignedInSession::shared()->isLaunchedByNotification);
    ui.settle();
    auto types = asked();
    // Counts over every request since the test began, so neither half may have sent the child
    // question.
    EXPECT_EQ(std::count(types.begin(), types.end(), "FINDPAYPRJSTUCODE"), 0);
}

// Any other request type, the empty string included, pushes nothing. It clears the launch flag but
// leaves the stored request type as it was.
TEST_F(HandOffTest, OtherTypesOnlyClearTheFlag) {
    open();
    for (const char* type : {"NEWPARENTING", "GETNOTICES", ""}) {
        // std::monostate stands for a request with no target.
        pending(type, std::monostate{});
        post();
        EXPECT_EQ(nav->viewControllers().size(), 1u) << type;
        EXPECT_FALSE(SignedInSession::shared()->isLaunchedByNotification) << type;
        EXPECT_EQ(SignedInSession::shared()->notificationRequestType, type);
    }
}

// The request is pending before Home exists and is acted on once Home has loaded, with no post()
// needed.
TEST_F(HandOffTest, ARequestWaitingAtLaunchIsHandedOnOnceHomeHasLoaded) {
    pending("FINDMYCLASSPOST", handoff::ClassPost{.classCode = "CL1"});
    open();
    ui.settle();
    EXPECT_EQ(topClass(), "ClassFieldController");
    EXPECT_FALSE(SignedInSession::shared()->isLaunchedByNotification);
}

// The header button opens the child-info screen with the current child and the header's image. The
// left bar button opens the feedback list.
TEST_F(HomeGridTest, TheHeaderOpensTheChildInfoScreenAndTheFeedbackButtonTheFeedbackList) {
    open();
    ui.tap(home->userBtn);
    ui.settle();
    auto info = std::dynamic_pointer_cast<ChangeStuInfoViewController>(nav->topViewController());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->student->stuCode, "A1");
    EXPECT_EQ(info->image, home->userView->image);
    backHome();
    ui.tapLeftBarButton(*nav);
    ui.settle();
    EXPECT_EQ(topClass(), "UserFeedbackController");
}

// For the kindergarten child, the note button and phone() both lead to the contact list. The list
// receives the current child and Home's login result.
TEST_F(HomeGridTest, AKindergartenChildsPhoneAndNoteOpenTheContactList) {
    open();
    chooseChild(1);
    for (auto button : {home->noteBtn}) {
        ui.tap(button);
        ui.settle();
        auto list = std::dynamic_pointer_cast<SingleContactListController>(nav->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->currentStudent->stuCode, "B2");
        EXPECT_EQ(list->loginResult, home->loginResult);
        backHome();
    }
    // phone() is called on the controller directly rather than through a tap.
    home->phone();
    ui.settle();
    EXPECT_EQ(topClass(), "SingleContactListController");
}

}  // namespace
