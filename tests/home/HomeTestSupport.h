// What the Home tab's screen tests share: the signed-in family's fixture
// (support/SignedInTest.h), Home's own children for its grid and mark cases
// (a school child "A1" and a kindergarten child "B2" by default) in the
// family's login reply, and the Home tab in a navigation stack above a
// one-button dock.
#pragma once

#include <memory>
#include <string>

#include "common/LogInResult.h"
#include "common/ServerConfig.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "home/HomeController.h"
#include "platform/Dates.h"
#include "platform/JsonFwd.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UI.h"
#include "support/SignedInTest.h"
#include "widgets/SADock.h"

namespace hometest {

// A child of the login reply; `kind` "K" makes a kindergarten child.
inline platform::Json child(const std::string& code, const std::string& name, const std::string& school,
                            const std::string& kind, const std::string& classCode) {
    return platform::Json{
        {"stuCode", code},
        {"stuName", name},
        {"classCode", classCode},
        {"school", {{"schCode", school}, {"schoolName", school + "学校"}, {"schType", kind}}},
        {"classes", {{"classCode", classCode}, {"gradeName", "三年级"}, {"nickname", "2班"}}},
        {"teaher",
         {{"tchCode", "T-" + code}, {"tchName", "王老师"}, {"mobilePhone", "139-0000-0000"}, {"isShow", "Y"}}},
        {"notices", platform::Json::array({{{"content", "通知 " + code}, {"createTime", "2023-11-01 08:00:00"}}})},
        {"banners", platform::Json::array()}};
}

// The family's login reply with `students` as the children.
inline platform::Json loginReply(platform::Json students) {
    return testsupport::familyLoginReply(std::move(students));
}

inline platform::Json twoChildren() {
    return platform::Json::array({child("A1", "小明", "SC1", "X", "CL1"), child("B2", "小红", "SC2", "K", "CL2")});
}

class HomeTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // The music question has been answered, unless a test says otherwise.
        platform::UserDefaults::standard().setBool("YES", true);
    }
    void TearDown() override {
        home.reset();
        dock.reset();
        HomeController::privateChatMaker() = nullptr;
        SignedInTest::TearDown();
    }

    void open(const platform::Json& reply = loginReply(twoChildren())) {
        window = makeWindow();
        dock = std::make_shared<SADock>(platform::Rect(0, 519, 320, 49));
        dock->addItemWithIcon("mk_home-gray.png", "mk_home-green.png", "首页");
        home = std::make_shared<HomeController>();
        home->setLoginResult(LogInResult::loginResultWithDict(reply));
        home->setDock(dock);
        nav = std::make_shared<platform::NavigationController>(home);
        window->setRootViewController(nav);
        ui.run();
    }

    // Shows child `index` through the switcher, as a user would.
    void chooseChild(int index) {
        ui.tapRightBarButton(*nav);
        ui.tapRow(*home->studentTableView, platform::IndexPath{0, index});
        ui.settle();
    }

    // Back to the Home tab from whatever it pushed.
    void backHome() {
        nav->popToRootViewController(false);
        ui.settle();
    }

    std::string topClass() const { return nav->topViewController()->className(); }

    std::shared_ptr<SADock> dock;
    std::shared_ptr<HomeController> home;
};

}  // namespace hometest
