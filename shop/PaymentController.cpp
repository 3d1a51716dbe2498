#include "shop/PaymentController.h"
#include "common/SignedInSession.h"

std::shared_ptr<PaymentController> PaymentController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<PaymentController>();
    screen->stuCode = context.text("stuCode");
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}
