// The child information screen opened from the Home header.
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/Image.h"
#include "shell/RootViewController.h"

class Student;

class ChangeStuInfoViewController : public RootViewController {
public:
    std::shared_ptr<Student> student;
    std::string parentCode;
    std::shared_ptr<platform::Image> image;
};
