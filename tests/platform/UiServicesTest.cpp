// The analytics and push stand-ins record what the application asked and
// pass the service's answers to the delegate.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Json.h"
#include "platform/services/PushClient.h"
#include "platform/services/UsageAnalytics.h"

using namespace platform;

namespace {

class PushLog : public PushClientDelegate {
public:
    // value() falls back to the current regid when the answer has no "regid", so answers without
    // one, like setAlias's, leave it unchanged.
    void pushRequestSucceeded(const std::string& op, const Json& data) override { regid = data.value("regid", regid); }
    // Only the count is kept; the operation and error text are ignored.
    void pushRequestFailed(const std::string& op, const std::string& error, const Json&) override { failures++; }
    std::string regid;
    int failures = 0;
};

TEST(UiServicesTest, PushClientRecordsCallsAndDeliversAnswers) {
    auto& push = PushClient::shared();
    // The client is shared across tests, so its recorded calls and tags are cleared before and
    // after use.
    push.reset();
    auto d = std::make_shared<PushLog>();
    push.registerWithDelegate(d);
    push.bindDeviceToken("tok");
    push.setAlias("P001");
    push.subscribeTag("S1");
    push.subscribeTag("PAR");
    push.unsubscribeTag("S1");
    push.reportOpened("m-1");
    // Registering is recorded first with an empty argument, then each call in the order made.
    EXPECT_EQ(push.calls(), (std::vector<PushClient::Call>{{"register", ""},
                                                           {"bindToken", "tok"},
                                                           {"setAlias", "P001"},
                                                           {"subscribeTag", "S1"},
                                                           {"subscribeTag", "PAR"},
                                                           {"unsubscribeTag", "S1"},
                                                           {"reportOpened", "m-1"}}));
    // Tags are the set left after subscribes and unsubscribes: S1 was added, then removed.
    EXPECT_EQ(push.tags(), std::set<std::string>{"PAR"});
    // The real client answers from its own thread.
    std::thread([&] { push.deliverSuccess("register", Json{{"regid", "r-42"}}); }).join();
    // An answer without a regid keeps "r-42", and the one failure is counted once.
    push.deliverSuccess("setAlias", Json::object());
    push.deliverFailure("subscribeTag", "refused");
    EXPECT_EQ(d->regid, "r-42");
    EXPECT_EQ(d->failures, 1);
    // This drops the only strong reference the test holds to the delegate.
    d.reset();
    push.deliverSuccess("register", Json{{"regid", "x"}});  // no delegate left: nothing happens
    push.reset();
}

TEST(UiServicesTest, AnalyticsRecordsStartAndPageViews) {
    auto& a = UsageAnalytics::shared();
    // The analytics recorder is shared too and starts empty here.
    a.reset();
    a.startWithAppkey("0123456789abcdef01234567", 1, "");
    a.setAppVersion("2.3");
    a.beginLogPageView("HomeController");
    a.endLogPageView("HomeController");
    EXPECT_EQ(a.calls().front(), (UsageAnalytics::Call{"start", "0123456789abcdef01234567", 1, ""}));
    EXPECT_EQ(a.pageViews(), (std::vector<std::string>{"begin:HomeController", "end:HomeController"}));

    // A long session keeps the start, the version and the latest page views.
    for (int i = 0; i < 5000; ++i) {
        a.beginLogPageView("P" + std::to_string(i));
        a.endLogPageView("P" + std::to_string(i));
    }
    auto calls = a.calls();
    // The start and version calls survive trimming; only page-view calls are capped.
    ASSERT_EQ(calls.size(), 2 + UsageAnalytics::kKeptPageViews);
    EXPECT_EQ(calls[0].operation, "start");
    EXPECT_EQ(calls[1].operation, "appVersion");
    EXPECT_EQ(calls.back(), (UsageAnalytics::Call{"endPage", "P4999", 0, ""}));
    // P4872 through P4999 are 128 pages, 256 begin/end entries; the HomeController views were
    // dropped.
    EXPECT_EQ(a.pageViews().front(), "begin:P4872");
    a.reset();
}

}  // namespace
