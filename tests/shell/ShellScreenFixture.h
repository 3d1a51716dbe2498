// The fixture of the shell's screen tests: the signed-in family's fixture
// (support/SignedInTest.h) with a fresh application delegate (and so an
// empty session) and the shell's route table; the reset point
// (support/ShellStateReset.h) undoes both after each test.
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
#include "support/ScreenDriver.h"
#include "support/ShellStateReset.h"
#include "support/SignedInTest.h"
#include "tests/home/HomeTestSupport.h"

namespace shelltest {

using testsupport::ok;
using testsupport::refused;

// The Home tab asks about the background music the first time it loads;
// the parent answers "不播放" as the walks do (the alert holds the screen).
inline void declineTheMusic(testsupport::ScreenDriver& ui) {
    if (auto alert = ui.alert(); alert && alert->indexOfButton("不播放")) ui.pressAlertButton("不播放");
}

// The family's login reply.
inline platform::Json loginReply() {
    return testsupport::familyLoginReply();
}

class ShellScreenTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // The shell's tests start from a fresh delegate, whose session is
        // empty: they sign in themselves.
        AppDelegate::resetShared();
        addRoutes(Router::shared());
    }
};

// The Home tab's tests that reach the features through the shell's route
// table.
class RoutedHomeTest : public hometest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        addRoutes(Router::shared());
    }
};

}  // namespace shelltest
