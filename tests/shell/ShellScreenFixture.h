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

using testsupport::ok;
using testsupport::refused;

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
        Router::shared().clear();
        AppScreenTest::TearDown();
    }
};

}  // namespace shelltest
