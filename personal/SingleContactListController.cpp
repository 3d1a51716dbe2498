/*
 * Builds the single-child address book from a route context and gives the group row and group chat
 * their text from the child's class nickname.
 */
#include "personal/SingleContactListController.h"

#include "common/Classes.h"
#include "common/LogInResult.h"

std::shared_ptr<SingleContactListController> SingleContactListController::withRoute(const RouteContext& context) {
    auto screen = std::make_shared<SingleContactListController>();
    screen->loginResult = context.loginResult;
    screen->currentStudent = context.child;
    return screen;
}

std::string SingleContactListController::groupChatTitle() const {
    // Empty when there is no child or the child has no class, so the row then reads "班级群（）".
    return currentStudent && currentStudent->classes ? currentStudent->classes->nickname : std::string();
}

std::string SingleContactListController::groupText() const {
    return "班级群（" + groupChatTitle() + "）";
}
