// The course table of a school child's class.
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"

class Student;

class CourseTableViewController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<CourseTableViewController> withRoute(const RouteContext& context);

    std::shared_ptr<Student> student;
    std::string classCode;
    std::string className;
    std::string schoolName;
    std::string gradeName;
    std::string parentCode;
};
