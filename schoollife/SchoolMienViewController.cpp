#include "schoollife/SchoolMienViewController.h"
#include "common/SignedInSession.h"

#include "common/Destinations.h"

std::shared_ptr<SchoolMienViewController> SchoolMienViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<SchoolMienViewController>();
    screen->student = context.child;
    screen->parentCode = SignedInSession::shared()->parentCode();
    return screen;
}
