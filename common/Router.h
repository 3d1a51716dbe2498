// Router: the route table through which one feature opens another's screens.
//
// A destination is a `Destination<Parameters>` value, one per screen,
// declared once in common/Destinations.h with the struct of the parameters
// its screen reads; an opener names the destination by that constant and
// gives its parameters by name (`{.classCode = code}`), so the compiler
// refuses a misspelt destination and a parameter the screen does not take.
// The table maps a destination to a factory that makes the screen from one
// context (the child it is for, the login reply, a picture) and the
// parameters (the signed-in parent and its code are SignedInSession's,
// never a parameter). Features include only this header and
// Destinations.h, never another feature's; the shell fills the table at
// start-up (shell/Routes.cpp), and a test may fill it with its own
// factories.
//
// Opening a destination the table does not have, or one registered with
// other parameters, is a fault of the application: `screenFor` logs it
// (platform::log) and opens nothing.
//
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace platform {
class Image;
class ViewController;
}  // namespace platform
class Student;
class Parent;
class LogInResult;

// A destination without parameters.
struct NoParameters {
    bool operator==(const NoParameters&) const = default;
};

// A destination's parameter that every opener gives: it has no default, so
// a parameter left out of `{.classCode = code}`, or given as `{}`, does not
// compile. The screen reads it as the value it holds.
template <class T>
class Required {
public:
    template <class U, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<U>, Required> &&
                                                std::is_constructible_v<T, U&&>>>
    Required(U&& value) : value_(std::forward<U>(value)) {}
    operator const T&() const { return value_; }
    const T& value() const { return value_; }
    friend bool operator==(const Required& a, const T& b) { return a.value_ == b; }

private:
    T value_;
};

// The name of a destination whatever its parameters, for lists and logs.
class DestinationName {
public:
    constexpr explicit DestinationName(std::string_view name) : name_(name) {}
    constexpr std::string_view name() const { return name_; }
    constexpr bool operator==(const DestinationName& other) const { return name_ == other.name_; }

private:
    std::string_view name_;
};

// One screen another feature may open: its name in the table (the screen's
// class name) and the struct of the parameters its screen reads
// (`route::param::<name>` in common/Destinations.h, or NoParameters).
template <class P = NoParameters>
class Destination : public DestinationName {
public:
    using Parameters = P;
    constexpr explicit Destination(std::string_view name) : DestinationName(name) {}
};

// What every screen opened through the table may be made from.
struct RouteContext {
    std::shared_ptr<Student> child;
    std::shared_ptr<LogInResult> loginResult;
    std::shared_ptr<platform::Image> image;
};

class Router {
public:
    using Screen = std::shared_ptr<platform::ViewController>;

    // The application's one table, created empty on first use.
    static Router& shared();

    // Adds or replaces the factory of `destination`: a callable taking the
    // context and the destination's parameters, or the context alone; an
    // empty one (nullptr) removes the registration.
    template <class P, class F>
    void add(const Destination<P>& destination, F factory) {
        Erased erased;
        if constexpr (std::is_null_pointer_v<F>) {
        } else if constexpr (std::is_invocable_v<F&, const RouteContext&, const P&>) {
            if (isEmpty(factory)) return addErased(destination, typeid(P), nullptr);
            erased = [f = std::move(factory)](const RouteContext& context, const void* parameters) -> Screen {
                return f(context, *static_cast<const P*>(parameters));
            };
        } else {
            static_assert(std::is_invocable_v<F&, const RouteContext&>, "a factory takes the context");
            if (isEmpty(factory)) return addErased(destination, typeid(P), nullptr);
            erased = [f = std::move(factory)](const RouteContext& context, const void*) -> Screen {
                return f(context);
            };
        }
        addErased(destination, typeid(P), std::move(erased));
    }
    // Empties the table.
    void clear();
    bool has(const DestinationName& destination) const;
    // The screen for `destination` made from `context` and its parameters,
    // which a destination that has them always takes. Nothing, and a log
    // line, when the destination has no factory or is registered with other
    // parameters.
    template <class P>
    Screen screenFor(const Destination<P>& destination, const RouteContext& context,
                     const std::type_identity_t<P>& parameters) const {
        return screenForErased(destination, typeid(P), context, &parameters);
    }
    Screen screenFor(const Destination<>& destination, const RouteContext& context = {}) const {
        const NoParameters none;
        return screenForErased(destination, typeid(NoParameters), context, &none);
    }

private:
    using Erased = std::function<Screen(const RouteContext&, const void*)>;
    struct Entry {
        std::type_index parameters;
        Erased make;
    };
    template <class F>
    static bool isEmpty(const F& factory) {
        if constexpr (std::is_constructible_v<bool, const F&>)
            return !static_cast<bool>(factory);
        else
            return false;
    }
    void addErased(const DestinationName& destination, std::type_index parameters, Erased make);
    Screen screenForErased(const DestinationName& destination, std::type_index parameters, const RouteContext& context,
                           const void* values) const;

    std::map<std::string, Entry, std::less<>> factories_;
};
