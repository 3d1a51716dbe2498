// Router: the route table through which one feature opens another's screens.
//
// A destination is a `Destination` value, one per screen, declared once in
// common/Destinations.h with the names of the text parameters its screen
// reads (`RouteParameter` constants there); an opener names both by those
// constants, so neither can be misspelt. The table maps a destination to a
// factory that makes the screen from one context: the child it is for, the
// login reply, a picture and the parameters (the signed-in parent and its
// code are SignedInSession's, never a parameter). Features include only this
// header and Destinations.h, never another feature's; the shell fills the
// table at start-up (shell/Routes.cpp), and a test may fill it with its own
// factories.
//
// Opening a destination the table does not have, or handing it a parameter
// it does not take, is a fault of the application: `screenFor` logs it
// (platform::log) and opens nothing.
//
// Main thread only.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Image;
class ViewController;
}  // namespace platform
class Student;
class Parent;
class LogInResult;

// The name of one text parameter of a route ("classCode"). Made only from
// the constants of common/Destinations.h: there is no conversion from text.
class RouteParameter {
public:
    constexpr RouteParameter() = default;
    constexpr explicit RouteParameter(std::string_view name) : name_(name) {}
    constexpr std::string_view name() const { return name_; }
    constexpr bool operator==(const RouteParameter&) const = default;
    constexpr auto operator<=>(const RouteParameter&) const = default;

private:
    std::string_view name_;
};

// One screen another feature may open: its name in the table (the screen's
// class name) and the parameters its screen reads.
class Destination {
public:
    static constexpr std::size_t kMaxParameters = 6;

    template <class... P>
    constexpr explicit Destination(std::string_view name, P... parameters)
        : name_(name), parameters_{parameters...}, count_(sizeof...(P)) {
        static_assert(sizeof...(P) <= kMaxParameters);
    }

    constexpr std::string_view name() const { return name_; }
    constexpr bool takes(RouteParameter parameter) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (parameters_[i] == parameter) return true;
        return false;
    }
    constexpr bool operator==(const Destination& other) const { return name_ == other.name_; }

private:
    std::string_view name_;
    std::array<RouteParameter, kMaxParameters> parameters_{};
    std::size_t count_ = 0;
};

struct RouteContext {
    std::shared_ptr<Student> child;
    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<platform::Image> image;
    std::map<RouteParameter, std::string> parameters;

    // The text parameter `key`; the empty text when it is missing.
    std::string text(RouteParameter key) const;
    // The parameter `key` read as a whole number; 0 when it is missing or not one.
    int number(RouteParameter key) const;
};

class Router {
public:
    using Factory = std::function<std::shared_ptr<platform::ViewController>(const RouteContext&)>;

    // The application's one table, created empty on first use.
    static Router& shared();

    // Adds or replaces the factory of `destination`.
    void add(const Destination& destination, Factory factory);
    // Empties the table.
    void clear();
    bool has(const Destination& destination) const;
    // The screen for `destination` made from `context`. Nothing, and a log
    // line, when the destination has no factory; a parameter the destination
    // does not take is logged too (the screen is still made).
    std::shared_ptr<platform::ViewController> screenFor(const Destination& destination,
                                                        const RouteContext& context) const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};
