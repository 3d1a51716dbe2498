// One fee project of one child, ready to agree, decline or pay.
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"

class Parent;

class PaymentDetailViewController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<PaymentDetailViewController> withRoute(const RouteContext& context);

    std::string stuCode;
    std::string proCode;
    std::shared_ptr<Parent> parent;
};
