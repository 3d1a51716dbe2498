#include "classlife/ClassFieldController.h"

std::shared_ptr<ClassFieldController> ClassFieldController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<ClassFieldController>();
    screen->student = context.child;
    screen->classCode = context.text("classCode");
    screen->parentCode = context.text("parentCode");
    screen->parent = context.parent;
    return screen;
}
