#include "classlife/TestScoresViewController.h"

std::shared_ptr<TestScoresViewController> TestScoresViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<TestScoresViewController>();
    screen->student = context.child;
    screen->stuCode = context.text("stuCode");
    screen->parentCode = context.text("parentCode");
    return screen;
}
