#include "classlife/HomeworkViewController.h"

std::shared_ptr<HomeworkViewController> HomeworkViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<HomeworkViewController>();
    screen->student = context.child;
    screen->date = context.text("date");
    screen->parentCode = context.text("parentCode");
    return screen;
}
