// The parenting garden of a kindergarten class.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>

#include "shell/RootViewController.h"

class Student;

class Home_sch_InactiveController : public RootViewController {
public:
    std::shared_ptr<Student> student;
};
