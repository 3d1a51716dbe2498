#include "shop/PaymentController.h"
#include "common/SignedInSession.h"

#include "common/Destinations.h"

std::shared_ptr<PaymentController> PaymentController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<PaymentController>();
    screen->stuCode = context.text(route::param::stuCode);
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}
