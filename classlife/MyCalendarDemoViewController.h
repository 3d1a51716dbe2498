// The month calendar of one child (leave records and requests in type 2).
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "common/Router.h"

class Student;

class MyCalendarDemoViewController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<MyCalendarDemoViewController> withRoute(const RouteContext& context);

    std::shared_ptr<Student> student;
    std::string parentCode;
    std::int32_t type = 0;
};
