#include "classlife/CourseTableViewController.h"
#include "common/SignedInSession.h"

#include "common/Destinations.h"

std::shared_ptr<CourseTableViewController> CourseTableViewController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<CourseTableViewController>();
    screen->student = context.child;
    screen->classCode = context.text(route::param::classCode);
    screen->className = context.text(route::param::className);
    screen->schoolName = context.text(route::param::schoolName);
    screen->gradeName = context.text(route::param::gradeName);
    screen->parentCode = SignedInSession::shared()->parentCode();
    return screen;
}
