// The contact list of a kindergarten child's class.
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>

#include "common/RootViewController.h"
#include "common/Router.h"

class LogInResult;
class Student;

class SingleContactListController : public RootViewController {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<SingleContactListController> withRoute(const RouteContext& context);

    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<Student> currentStudent;
};
