// Router: the route table through which one feature opens another's screens.
//
// A destination is the name of the screen's class ("ClassFieldController");
// the table maps it to a factory that makes the screen from one context: the
// child it is for, the login reply, a picture and named text parameters
// (the signed-in parent and its code are SignedInSession's, never a
// parameter). Features include only this header, never another
// feature's; the shell fills the table at start-up (shell/Routes.cpp), and a
// test may fill it with its own factories.
//
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {
class Image;
class ViewController;
}  // namespace platform
class Student;
class Parent;
class LogInResult;

struct RouteContext {
    std::shared_ptr<Student> child;
    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<platform::Image> image;
    std::map<std::string, std::string> parameters;

    // The text parameter `key`; the empty text when it is missing.
    std::string text(const std::string& key) const;
    // The parameter `key` read as a whole number; 0 when it is missing or not one.
    int number(const std::string& key) const;
};

class Router {
public:
    using Factory = std::function<std::shared_ptr<platform::ViewController>(const RouteContext&)>;

    // The application's one table, created empty on first use.
    static Router& shared();

    // Adds or replaces the factory of `destination`.
    void add(const std::string& destination, Factory factory);
    // Empties the table.
    void clear();
    bool has(const std::string& destination) const;
    // The screen for `destination` made from `context`; nothing when the
    // destination has no factory.
    std::shared_ptr<platform::ViewController> screenFor(const std::string& destination,
                                                        const RouteContext& context) const;

private:
    std::map<std::string, Factory> factories_;
};
