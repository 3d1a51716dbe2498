/*
 * Implements the screen-test fixture for screens that talk to the application server. It provides
 * reply builders in the server's shape and a peer that SetUp starts and uses as the server base
 * URL. Its helpers run the main loop until requests or conditions hold, then run the UI once more.
 * TearDown drops the window before resetting process state, and stops the peer before clearing the
 * base URL.
 */
#include "support/AppScreenTest.h"

#include "common/ServerConfig.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "platform/ui/AlertView.h"
#include "support/AppStateReset.h"

namespace testsupport {

platform::Json ok(platform::Json result) {
    platform::Json reply = {{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}};
    // A null result leaves out the RESULT key entirely, rather than sending it as null.
    if (!result.is_null()) reply["RESULT"] = std::move(result);
    return reply;
}

platform::Json refused(const std::string& code, const std::string& message) {
    return {{"RETURN_CODE", code}, {"RETURN_MSG", message}};
}

platform::Json refused(const std::string& message) {
    return refused("01", message);
}

void AppScreenTest::SetUp() {
    ScreenTest::SetUp();
    ASSERT_TRUE(peer_.start());
    setServerBaseURL(peer_.baseURL());
}

void AppScreenTest::TearDown() {
    window_.reset();
    resetProcessState();
    peer_.stop();
    setServerBaseURL("");
    ScreenTest::TearDown();
}

std::vector<std::string> AppScreenTest::packets(const std::string& requestType) const {
    std::vector<std::string> out;
    for (auto& r : peer_.requests())
        if (r.requestType == requestType) out.push_back(r.packet);
    return out;
}

bool AppScreenTest::replied(const std::string& requestType, const std::string& key, std::size_t count) {
    // Two things must hold: the peer has seen enough requests of the type, and the client reports
    // the request under key finished. The ui.run after that lets the finished request's effects
    // reach the screen.
    bool ok = runUntil([&] {
        return packets(requestType).size() >= count &&
               ZorvoAPIClient::sharedClient()->isFinishedHttpRequestsWithHttpFormat(key);
    });
    ui.run();
    return ok;
}

void AppScreenTest::showRoot(std::shared_ptr<platform::ViewController> screen) {
    window_ = makeWindow();
    // The session's window is set before the root is set, so a screen that replaces the root
    // already finds this window.
    SignedInSession::shared()->window = window_;
    window_->setRootViewController(std::move(screen));
    ui.run();
}

bool AppScreenTest::until(const std::function<bool()>& done, double realTimeoutSeconds) {
    bool ok = runUntil(done, realTimeoutSeconds);
    ui.run();
    return ok;
}

void AppScreenTest::expectLoadFailureAlert(const std::string& message) {
    ASSERT_TRUE(until([&] { return ui.alert() != nullptr; }));
    // The alert must be a platform::AlertView; any other kind fails the cast and stops the test
    // here.
    auto alert = std::dynamic_pointer_cast<platform::AlertView>(ui.alert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "");
    EXPECT_EQ(alert->message, message);
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"});
    EXPECT_EQ(ui.hudText(), "");
}

}  // namespace testsupport
