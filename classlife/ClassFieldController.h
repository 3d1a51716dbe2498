// The class circle of one class: its posts, comments and praise.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/RootViewController.h"

class Parent;
class Student;

class ClassFieldController : public RootViewController {
public:
    std::shared_ptr<Student> student;
    std::string classCode;
    std::string parentCode;
    std::shared_ptr<Parent> parent;
};
