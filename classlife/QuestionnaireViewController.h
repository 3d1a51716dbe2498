// The questionnaire list of the current child (read from the signed-in state).
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>

#include "common/RootViewController.h"
#include "common/Router.h"

class QuestionnaireViewController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<QuestionnaireViewController> withRoute(const RouteContext& context);
};
