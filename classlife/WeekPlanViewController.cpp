#include "classlife/WeekPlanViewController.h"

std::shared_ptr<WeekPlanViewController> WeekPlanViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<WeekPlanViewController>();
    screen->student = context.child;
    return screen;
}
