// The contact list of a kindergarten child's class.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>

#include "shell/RootViewController.h"

class LogInResult;
class Student;

class SingleContactListController : public RootViewController {
public:
    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<Student> currentStudent;
};
