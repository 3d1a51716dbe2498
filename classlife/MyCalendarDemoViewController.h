// The month calendar of one child (leave records and requests in type 2).
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Student;

class MyCalendarDemoViewController : public RootViewController {
public:
    std::shared_ptr<Student> student;
    std::string parentCode;
    std::int32_t type = 0;
};
