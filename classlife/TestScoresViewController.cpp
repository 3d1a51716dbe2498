#include "classlife/TestScoresViewController.h"

#include "common/Destinations.h"

std::shared_ptr<TestScoresViewController> TestScoresViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<TestScoresViewController>();
    screen->student = context.child;
    screen->stuCode = context.text(route::param::stuCode);
    screen->parentCode = context.text(route::param::parentCode);
    return screen;
}
