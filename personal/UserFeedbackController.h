// The feedback list of the signed-in parent.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <string>

#include "shell/RootViewController.h"

class UserFeedbackController : public RootViewController {
public:
    std::string userCode;
};
