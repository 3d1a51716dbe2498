#include "classlife/CourseTableViewController.h"
#include "common/SignedInSession.h"

std::shared_ptr<CourseTableViewController> CourseTableViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<CourseTableViewController>();
    screen->student = context.child;
    screen->classCode = context.text("classCode");
    screen->className = context.text("className");
    screen->schoolName = context.text("schoolName");
    screen->gradeName = context.text("gradeName");
    screen->parentCode = SignedInSession::shared()->parentCode();
    return screen;
}
