// The route table: a destination's factory gets the opener's context; a
// destination the table lacks opens nothing and is logged, and so is a
// parameter the destination does not take; parameters read as text and
// whole numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/Destinations.h"
#include "common/Router.h"
#include "platform/Log.h"
#include "platform/ui/ViewController.h"
#include "support/PlatformFixture.h"

namespace {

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
    router.add(route::ClassFieldController, [&](const RouteContext& context) {
        seen = context;
        return std::make_shared<platform::ViewController>();
    });
    RouteContext context;
    context.parameters = {{route::param::classCode, "CL1"}, {route::param::parentCode, "P1"}};
    EXPECT_TRUE(router.screenFor(route::ClassFieldController, context));
    EXPECT_EQ(seen.text(route::param::classCode), "CL1");
    EXPECT_EQ(log(), "");

    struct Case {
        const char* what;
        Destination destination;
        const char* line;
    };
    const Case cases[] = {
        {"not registered", route::PaymentController, "Router: no screen registered for PaymentController"},
        {"misspelt", Destination{"ClassFieldControler"}, "Router: no screen registered for ClassFieldControler"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(router.has(c.destination));
        EXPECT_FALSE(router.screenFor(c.destination, context));
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
    }
    // A factory removed by an empty one is no registration either.
    router.add(route::ClassFieldController, nullptr);
    EXPECT_FALSE(router.has(route::ClassFieldController));
    EXPECT_FALSE(router.screenFor(route::ClassFieldController, context));
}

TEST_F(RouterTest, AParameterTheDestinationDoesNotTakeIsLoggedAndTheScreenStillOpens) {
    router.add(route::PaymentController,
               [](const RouteContext&) { return std::make_shared<platform::ViewController>(); });
    RouteContext context;
    context.parameters = {{route::param::stuCode, "S1"}, {route::param::classCode, "CL1"}};
    EXPECT_TRUE(router.screenFor(route::PaymentController, context));
    EXPECT_NE(log().find("Router: PaymentController takes no parameter classCode"), std::string::npos) << log();
    EXPECT_EQ(log().find("takes no parameter stuCode"), std::string::npos);
}

TEST_F(RouterTest, ParametersReadAsTextAndWholeNumbers) {
    RouteContext context;
    context.parameters = {{route::param::type, "2"}, {route::param::date, "2x"}, {route::param::stuCode, ""}};
    EXPECT_EQ(context.text(route::param::type), "2");
    EXPECT_EQ(context.number(route::param::type), 2);
    EXPECT_EQ(context.number(route::param::date), 0);
    EXPECT_EQ(context.number(route::param::stuCode), 0);
    EXPECT_EQ(context.text(route::param::classCode), "");
    EXPECT_EQ(context.number(route::param::classCode), 0);
}

}  // namespace
