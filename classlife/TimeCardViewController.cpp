#include "classlife/TimeCardViewController.h"

std::shared_ptr<TimeCardViewController> TimeCardViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<TimeCardViewController>();
    screen->student = context.child;
    screen->date = context.text("date");
    screen->parentCode = context.text("parentCode");
    screen->type = context.number("type");
    return screen;
}
