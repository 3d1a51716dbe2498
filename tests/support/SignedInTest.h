// The signed-in family of the screen tests and their fixture. The family is
// one parent, "P1" 李建国, with a school child (S1 李小明, 阳光小学 "SCH1",
// class "C1" 三年级 (1)班, head teacher "T1" 王老师) and a kindergarten child
// (K1 李小红, 星星幼儿园 "SCH2", class "C2" 大班 星星, teacher "T2" 张老师), as
// the login reply carries them. `SignedInTest` is the application screen
// fixture with that parent signed in (the session's parent, parent code,
// user type and phone), the login reply read, Shanghai time on the manual
// clock at 2026-12-12 09:30, a 320 by 568 screen, and a navigation stack to
// show a screen in. The reply makers are `ok` and `refused` of
// support/AppScreenTest.h.
//
// Main thread only, like the screens it drives.
#pragma once

#include <memory>
#include <string>

#include "common/LogInResult.h"
#include "common/SignedInSession.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/ui/UI.h"
#include "support/AppScreenTest.h"

namespace testsupport {

inline platform::Json familyParent() {
    return {{"parentCode", "P1"}, {"parentName", "李建国"}, {"cityCode", "C1"}, {"mobilePhone", "13800000000"}};
}

inline platform::Json schoolChild() {
    return {
        {"stuCode", "S1"},
        {"stuName", "李小明"},
        {"headImg", "upload/head/S1.jpg"},
        {"classCode", "C1"},
        {"school", {{"schCode", "SCH1"}, {"schoolName", "阳光小学"}, {"schType", "S"}}},
        {"classes", {{"classCode", "C1"}, {"gradeName", "三年级"}, {"nickname", "(1)班"}, {"customPhoto", "c.jpg"}}},
        {"teaher", {{"tchCode", "T1"}, {"tchName", "王老师"}, {"mobilePhone", "139-0000-0000"}, {"isShow", "Y"}}}};
}

inline platform::Json kindergartenChild() {
    return {{"stuCode", "K1"},
            {"stuName", "李小红"},
            {"classCode", "C2"},
            {"school", {{"schCode", "SCH2"}, {"schoolName", "星星幼儿园"}, {"schType", "K"}}},
            {"classes", {{"classCode", "C2"}, {"gradeName", "大班"}, {"nickname", "星星"}}},
            {"teaher", {{"tchCode", "T2"}, {"tchName", "张老师"}, {"mobilePhone", "139-0000-0001"}, {"isShow", "Y"}}}};
}

// The family's login reply; `students` replaces the two children.
inline platform::Json familyLoginReply(platform::Json students = platform::Json::array({schoolChild(),
                                                                                        kindergartenChild()})) {
    return ok({{"userType", "P"}, {"parent", familyParent()}, {"students", std::move(students)}});
}

class SignedInTest : public AppScreenTest {
protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        platform::setTimeZone("Asia/Shanghai");
        platform::Screen::setBounds({0, 0, 320, 568});
        clock_->set(platform::dateFromComponents({2026, 12, 12, 9, 30, 0}));
        loginResult = LogInResult::loginResultWithDict(familyLoginReply());
        parent = loginResult->result->parent;
        schoolKid = loginResult->result->students.at(0);
        kindergartenKid = loginResult->result->students.at(1);
        auto session = SignedInSession::shared();
        session->parent = parent;
        session->userType = "P";
        session->tel = parent->mobilePhone;
    }
    void TearDown() override {
        nav.reset();
        window.reset();
        AppScreenTest::TearDown();
    }

    // `screen` at the bottom of a navigation stack in a fresh key window.
    void showInStack(const std::shared_ptr<platform::ViewController>& screen) {
        window = makeWindow();
        nav = std::make_shared<platform::NavigationController>(screen);
        window->setRootViewController(nav);
        ui.run();
    }
    // The screen on top of the stack.
    std::shared_ptr<platform::ViewController> top() const { return nav->topViewController(); }

    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<Parent> parent;
    std::shared_ptr<Student> schoolKid;        // the school child
    std::shared_ptr<Student> kindergartenKid;  // the kindergarten child
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> nav;
    AppServerPeer& peer = peer_;
};

}  // namespace testsupport
