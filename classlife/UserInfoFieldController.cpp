/*
 * Specialises the class-circle feed for one member. It replaces the back button, chooses which
 * parent code the requests carry, and builds each page request from the member's code and type.
 * The rest of the base controller's behaviour is kept.
 */
#include "classlife/UserInfoFieldController.h"

#include "classlife/ClassLifeOperations.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;

void UserInfoFieldController::viewDidLoad() {
    ClassFieldController::viewDidLoad();
    navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
        "mk_back.png", "", self<UserInfoFieldController>(), &UserInfoFieldController::back);
}

void UserInfoFieldController::back() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

std::string UserInfoFieldController::actorCode() const {
    // A parent set by the opener takes precedence; without one, the code comes from the signed-in
    // session.
    if (parent) return parent->parentCode;
    return SignedInSession::shared()->parentCode();
}

ServerRequest<std::shared_ptr<ClassFieldInfo>> UserInfoFieldController::pageRequest(const Json& pageNumber) const {
    return ServerRequests::request(op::FINDMYCLASSPOST{.authorCode = memberCode,
                                                       .authorType = type,
                                                       .pageNumber = ServerRequests::page(pageNumber),
                                                       .parentCode = actorCode()});
}

std::shared_ptr<UserInfoFieldController> UserInfoFieldController::withRoute(
    const RouteContext& context, const route::param::UserInfoFieldController& parameters) {
    auto screen = std::make_shared<UserInfoFieldController>();
    // The route parameter "parentCode" names the member whose posts are shown, not the viewer; the
    // viewer is the session's parent.
    screen->memberCode = parameters.parentCode;
    screen->type = parameters.type;
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}
