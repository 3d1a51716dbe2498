// What the class screens' tests share: the application-server fixture, a
// school child and the signed-in parent, replies in the server's envelope,
// and the screen under test at the bottom of a navigation stack.
#pragma once

#include <memory>
#include <string>

#include "common/LogInResult.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/ui/UI.h"
#include "support/AppScreenTest.h"

namespace classlifetest {

inline platform::Json envelope(const std::string& code, const std::string& msg,
                               platform::Json extra = platform::Json::object()) {
    platform::Json r = {{"RETURN_CODE", code}, {"RETURN_MSG", msg}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
}

inline testsupport::PeerReply ok(platform::Json extra = platform::Json::object()) {
    return testsupport::PeerReply::json(envelope("00", "操作成功", std::move(extra)));
}

inline testsupport::PeerReply refused(const std::string& msg, const std::string& code = "01") {
    return testsupport::PeerReply::json(envelope(code, msg));
}

class ClassLifeTest : public testsupport::AppScreenTest {
protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        platform::setTimeZone("Asia/Shanghai");
        platform::Screen::setBounds({0, 0, 320, 568});
        clock_->set(platform::dateFromComponents({2026, 12, 12, 9, 30, 0}));
        child = Student::studentWithDict(
            {{"stuCode", "S1"},
             {"stuName", "李小明"},
             {"headImg", "upload/head/S1.jpg"},
             {"school", {{"schCode", "SCH1"}, {"schoolName", "阳光小学"}, {"schType", "S"}}},
             {"classes",
              {{"classCode", "C1"}, {"gradeName", "三年级"}, {"nickname", "(1)班"}, {"customPhoto", "c.jpg"}}}});
        parent = Parent::parentWithDict({{"parentCode", "P1"}, {"parentName", "李建国"}});
    }
    void TearDown() override {
        nav.reset();
        window.reset();
        AppScreenTest::TearDown();
    }

    // `screen` at the bottom of a navigation stack in a fresh key window.
    void show(const std::shared_ptr<platform::ViewController>& screen) {
        window = makeWindow();
        nav = std::make_shared<platform::NavigationController>(screen);
        window->setRootViewController(nav);
        ui.run();
    }
    // The screen on top of the stack.
    std::shared_ptr<platform::ViewController> top() const { return nav->topViewController(); }

    std::shared_ptr<Student> child;
    std::shared_ptr<Parent> parent;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> nav;
    testsupport::AppServerPeer& peer = peer_;
};

}  // namespace classlifetest
