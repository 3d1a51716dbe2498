#include "schoollife/Home_sch_InactiveController.h"

std::shared_ptr<Home_sch_InactiveController> Home_sch_InactiveController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<Home_sch_InactiveController>();
    screen->student = context.child;
    return screen;
}
