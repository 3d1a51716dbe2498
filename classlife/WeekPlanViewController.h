// The weekly plan of a kindergarten class, with its teaching plans and recipes.
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>

#include "common/RootViewController.h"
#include "common/Router.h"

class Student;

class WeekPlanViewController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<WeekPlanViewController> withRoute(const RouteContext& context);

    std::shared_ptr<Student> student;
};
