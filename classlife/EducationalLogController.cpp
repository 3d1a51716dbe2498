#include "classlife/EducationalLogController.h"

std::shared_ptr<EducationalLogController> EducationalLogController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<EducationalLogController>();
    screen->student = context.child;
    return screen;
}
