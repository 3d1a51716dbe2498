// The feedback list of the signed-in parent.
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>

#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"

class UserFeedbackController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<UserFeedbackController> withRoute(const RouteContext& context);

    std::string userCode;
};
