#include "shop/PaymentDetailViewController.h"
#include "common/SignedInSession.h"

std::shared_ptr<PaymentDetailViewController> PaymentDetailViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<PaymentDetailViewController>();
    screen->stuCode = context.text("stuCode");
    screen->proCode = context.text("proCode");
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}
