// The homework of one day for one child.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Student;

class HomeworkViewController : public RootViewController {
public:
    std::string date;
    std::shared_ptr<Student> student;
    std::string parentCode;
};
