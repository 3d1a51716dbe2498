// The class circle of one class: its posts, comments and praise.
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"

class Parent;
class Student;

class ClassFieldController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<ClassFieldController> withRoute(const RouteContext& context);

    std::shared_ptr<Student> student;
    std::string classCode;
    std::string parentCode;
    std::shared_ptr<Parent> parent;
};
