// The fee project list of one child.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Parent;

class PaymentController : public RootViewController {
public:
    std::string stuCode;
    std::shared_ptr<Parent> parent;
};
