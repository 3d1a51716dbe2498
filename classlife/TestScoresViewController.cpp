#include "classlife/TestScoresViewController.h"
#include "common/SignedInSession.h"

#include "common/Destinations.h"

std::shared_ptr<TestScoresViewController> TestScoresViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<TestScoresViewController>();
    screen->student = context.child;
    screen->stuCode = context.text(route::param::stuCode);
    screen->parentCode = SignedInSession::shared()->parentCode();
    return screen;
}
