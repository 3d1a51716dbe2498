#include "personal/UserFeedbackController.h"

std::shared_ptr<UserFeedbackController> UserFeedbackController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<UserFeedbackController>();
    screen->userCode = context.text("userCode");
    return screen;
}
