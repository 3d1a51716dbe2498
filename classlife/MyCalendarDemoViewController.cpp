#include "classlife/MyCalendarDemoViewController.h"

std::shared_ptr<MyCalendarDemoViewController> MyCalendarDemoViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<MyCalendarDemoViewController>();
    screen->student = context.child;
    screen->parentCode = context.text("parentCode");
    screen->type = context.number("type");
    return screen;
}
