// The route table: a destination's factory gets the opener's context and
// parameters; a destination the table lacks opens nothing and is logged, and
// so is one registered with other parameters; a parameter a destination does
// not take does not compile.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/Router.h"
#include "platform/Log.h"
#include "platform/ui/ViewController.h"
#include "support/PlatformFixture.h"

namespace {

// Whether a destination's parameters have a field `classCode`.
template <class P>
concept TakesClassCode = requires(P parameters) {
    parameters.classCode;
};
static_assert(TakesClassCode<route::param::ClassFieldController>);
static_assert(!TakesClassCode<route::param::PaymentController>);
static_assert(!TakesClassCode<NoParameters>);

class RouterTest : public testsupport::PlatformTest {
protected:
    std::string log() const {
        std::ifstream in(platform::logFilePath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Router router;
};

TEST_F(RouterTest, ARegisteredDestinationGetsTheContextAndAnUnregisteredOneIsLogged) {
    RouteContext seen;
    route::param::ClassFieldController given{.classCode = ""};
    router.add(route::ClassFieldController,
               [&](const RouteContext& context, const route::param::ClassFieldController& parameters) {
                   seen = context;
                   given = parameters;
                   return std::make_shared<platform::ViewController>();
               });
    RouteContext context;
    context.loginResult = std::make_shared<LogInResult>();
    EXPECT_TRUE(router.screenFor(route::ClassFieldController, context, {.classCode = "CL1"}));
    EXPECT_EQ(seen.loginResult, context.loginResult);
    EXPECT_EQ(given.classCode, "CL1");
    EXPECT_EQ(log(), "");

    struct Case {
        const char* what;
        Destination<route::param::PaymentController> destination;
        const char* line;
    };
    const Case cases[] = {
        {"not registered", route::PaymentController, "Router: no screen registered for PaymentController"},
        {"misspelt", Destination<route::param::PaymentController>{"PaymentControler"},
         "Router: no screen registered for PaymentControler"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(router.has(c.destination));
        EXPECT_FALSE(router.screenFor(c.destination, context, {.stuCode = "S1"}));
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
    }
    // A factory removed by an empty one is no registration either.
    router.add(route::ClassFieldController, nullptr);
    EXPECT_FALSE(router.has(route::ClassFieldController));
    EXPECT_FALSE(router.screenFor(route::ClassFieldController, context, {.classCode = "CL1"}));
}

TEST_F(RouterTest, ADestinationRegisteredWithOtherParametersIsLoggedAndOpensNothing) {
    // The same name with other parameters: the factory would read the wrong struct.
    router.add(Destination<route::param::PaymentController>{"PaymentDetailController"},
               [](const RouteContext&) { return std::make_shared<platform::ViewController>(); });
    EXPECT_TRUE(router.has(route::PaymentDetailController));
    EXPECT_FALSE(router.screenFor(route::PaymentDetailController, {}, {.stuCode = "S1", .proCode = "PR1"}));
    EXPECT_NE(log().find("Router: PaymentDetailController is registered with other parameters"), std::string::npos)
        << log();
}

TEST_F(RouterTest, AFactoryOfTheContextAloneServesADestinationWithParameters) {
    int made = 0;
    router.add(route::TimeCardViewController, [&](const RouteContext&) {
        ++made;
        return std::make_shared<platform::ViewController>();
    });
    EXPECT_TRUE(router.screenFor(route::TimeCardViewController, {}, {.date = "2026-12-13", .type = 0}));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(log(), "");
}

}  // namespace
