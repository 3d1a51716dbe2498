// The fixture of the shell's screen tests: the application screen fixture
// with the shell's reply makers and helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/Router.h"
#include "common/ServerConfig.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "platform/JsonFwd.h"
#include "platform/URLLoading.h"
#include "shell/AppDelegate.h"
#include "shell/Routes.h"
#include "support/AppScreenTest.h"

namespace shelltest {

inline platform::Json ok(platform::Json result = platform::Json::object()) {
    return platform::Json{{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", result}};
}
inline platform::Json refused(const std::string& code, const std::string& message) {
    return platform::Json{{"RETURN_CODE", code}, {"RETURN_MSG", message}};
}
// A login reply for parent "P1" with one child.
inline platform::Json loginReply() {
    return ok(platform::Json::parse(R"({"userType": "P",
        "parent": {"parentCode": "P1", "parentName": "王芳", "mobilePhone": "13800000000"},
        "students": [{"stuCode": "S1", "stuName": "小明"}]})"));
}

class ShellScreenTest : public testsupport::AppScreenTest {
protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        AppDelegate::resetShared();
        addRoutes(Router::shared());
    }
    void TearDown() override {
        window_.reset();
        Router::shared().clear();
        AppScreenTest::TearDown();
    }

    // Makes `screen` the root of a new key window that is also the
    // application delegate's window (screens replace the root there).
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> screen) {
        window_ = makeWindow();
        SignedInSession::shared()->window = window_;
        window_->setRootViewController(screen);
        ui.run();
        return screen;
    }

    std::shared_ptr<platform::Window> window_;
};

}  // namespace shelltest
