// The weekly plan of a kindergarten class, with its teaching plans and recipes.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>

#include "shell/RootViewController.h"

class Student;

class WeekPlanViewController : public RootViewController {
public:
    std::shared_ptr<Student> student;
};
