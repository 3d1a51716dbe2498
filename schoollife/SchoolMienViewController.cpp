#include "schoollife/SchoolMienViewController.h"

std::shared_ptr<SchoolMienViewController> SchoolMienViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<SchoolMienViewController>();
    screen->student = context.child;
    screen->parentCode = context.text("parentCode");
    return screen;
}
