// The course table of a school child's class.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Student;

class CourseTableViewController : public RootViewController {
public:
    std::shared_ptr<Student> student;
    std::string classCode;
    std::string className;
    std::string schoolName;
    std::string gradeName;
    std::string parentCode;
};
