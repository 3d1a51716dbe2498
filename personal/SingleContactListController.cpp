#include "personal/SingleContactListController.h"

std::shared_ptr<SingleContactListController> SingleContactListController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<SingleContactListController>();
    screen->loginResult = context.loginResult;
    screen->currentStudent = context.child;
    return screen;
}
