// One fee project of one child, ready to agree, decline or pay.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Parent;

class PaymentDetailViewController : public RootViewController {
public:
    std::string stuCode;
    std::string proCode;
    std::shared_ptr<Parent> parent;
};
