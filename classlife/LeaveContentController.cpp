#include "classlife/LeaveContentController.h"

std::shared_ptr<LeaveContentController> LeaveContentController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<LeaveContentController>();
    screen->student = context.child;
    screen->leaveCode = context.text("leaveCode");
    return screen;
}
