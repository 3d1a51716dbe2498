// The test score list of one child.
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"

class Student;

class TestScoresViewController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<TestScoresViewController> withRoute(const RouteContext& context);

    std::string stuCode;
    std::string parentCode;
    std::shared_ptr<Student> student;
};
