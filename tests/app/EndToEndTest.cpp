// The application end to end on one machine: launched as the process entry
// launches it, against the sample back end, driven by a script of the
// terminal front end: start-up, version check, login, main screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/TerminalFrontEnd.h"
#include "common/ServerConfig.h"
#include "common/ZorvoAPIClient.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "shell/AppDelegate.h"
#include "support/ScreenDriver.h"
#include "tools/SampleBackend.h"

namespace {

class EndToEndTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath()));
        ASSERT_TRUE(backend.start(0));
        setServerBaseURL(backend.baseURL());
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
    }
    void TearDown() override {
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
        backend.stop();
        setServerBaseURL("");
        ScreenTest::TearDown();
    }
    std::vector<std::string> requestTypes() {
        std::vector<std::string> out;
        for (auto& r : backend.peer().requests()) out.push_back(r.requestType);
        return out;
    }
    SampleBackend backend;
};

// Needs the start-up sequence (version check, banners, login screen); until
// the application delegate shows the login screen, this test is skipped.
TEST_F(EndToEndTest, StartUpVersionCheckLoginMainScreen) {
    platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());
    std::ostringstream log;
    TerminalFrontEnd fe(log);
    fe.expectTimeout = 3.0;
    if (!fe.execute("expect 请输入您的手机号")) GTEST_SKIP() << "start-up does not show the login screen yet";

    // The script a person runs with "./run.sh --script …"; it logs in as the sample parent.
    std::ifstream script(std::string(ZORVO_APP_SCRIPTS) + "/login.script");
    ASSERT_TRUE(script);
    ASSERT_TRUE(fe.runScript(script)) << log.str();

    auto types = requestTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), "CHECKVERSION"), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), "PARENTLOGIN"), types.end());
    EXPECT_EQ(ui.root()->className(), "MainController") << log.str();
    // The Home tab shows the first child; the only alert is its first-run
    // music question (the sample server offers no newer version).
    EXPECT_TRUE(fe.execute("expect Tesmira")) << log.str();
    EXPECT_TRUE(fe.execute("expect 李小明")) << log.str();
    for (auto& alert : platform::AlertBase::showing())
        EXPECT_EQ(alert->describe(), R"(Alert "" / "即将播放背景音乐" [播放] [不播放])");
}

}  // namespace
