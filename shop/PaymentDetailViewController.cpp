#include "shop/PaymentDetailViewController.h"
#include "common/SignedInSession.h"

#include "common/Destinations.h"

std::shared_ptr<PaymentDetailViewController> PaymentDetailViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<PaymentDetailViewController>();
    screen->stuCode = context.text(route::param::stuCode);
    screen->proCode = context.text(route::param::proCode);
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}
