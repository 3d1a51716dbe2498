// The test score list of one child.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Student;

class TestScoresViewController : public RootViewController {
public:
    std::string stuCode;
    std::string parentCode;
    std::shared_ptr<Student> student;
};
