#include "personal/UserFeedbackController.h"

#include "common/Destinations.h"

std::shared_ptr<UserFeedbackController> UserFeedbackController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<UserFeedbackController>();
    screen->userCode = context.text(route::param::userCode);
    return screen;
}
