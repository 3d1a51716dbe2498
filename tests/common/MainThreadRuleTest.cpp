// The shared layer's main-thread rule: the route table, the server requests
// and the signed-in session report an entry from another thread by its
// name (by default the process aborts), and the same calls on the main
// thread report nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/Destinations.h"
#include "common/Router.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/MainThread.h"
#include "platform/ui/ViewController.h"
#include "support/PlatformFixture.h"

namespace {

class MainThreadRuleTest : public testsupport::PlatformTest {
protected:
    void TearDown() override {
        platform::setOffMainThreadHandler({});
        Router::shared().clear();
        PlatformTest::TearDown();
    }
};

TEST_F(MainThreadRuleTest, ASharedStateEnteredOffTheMainThreadIsReportedByItsEntryPoint) {
    auto& router = Router::shared();
    int answered = 0;
    const std::vector<std::pair<std::string, std::function<void()>>> entries = {
        {"Router::add", [&] { router.add(route::LoginViewController, [](const RouteContext&) { return nullptr; }); }},
        {"Router::has", [&] { (void)router.has(route::LoginViewController); }},
        {"Router::screenFor", [&] { (void)router.screenFor(route::ClassFieldController, {}, {.classCode = "C1"}); }},
        {"Router::clear", [&] { router.clear(); }},
        {"ServerRequests::send",
         [&] { ServerRequests::send(ServerRequest<>{}, [&](const ServerReply&) { ++answered; }); }},
        {"SignedInSession::shared", [] { (void)SignedInSession::shared(); }},
    };
    std::vector<std::string> reported;
    platform::setOffMainThreadHandler([&](const char* what) { reported.push_back(what); });

    for (const auto& [name, enter] : entries) {
        std::thread worker(enter);
        worker.join();
        ASSERT_FALSE(reported.empty()) << name;
        EXPECT_EQ(reported.front(), name);
        reported.clear();
    }
    for (const auto& [name, enter] : entries) enter();
    EXPECT_TRUE(reported.empty());
    runPending();
    EXPECT_EQ(answered, 2);
}

}  // namespace
