// The school mien list of the child's school.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Student;

class SchoolMienViewController : public RootViewController {
public:
    std::shared_ptr<Student> student;
    std::string parentCode;
};
