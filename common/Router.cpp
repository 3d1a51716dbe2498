#include "common/Router.h"

#include <charconv>

#include "platform/Log.h"
#include "platform/ui/ViewController.h"

std::string RouteContext::text(RouteParameter key) const {
    auto it = parameters.find(key);
    return it == parameters.end() ? std::string() : it->second;
}

int RouteContext::number(RouteParameter key) const {
    const std::string value = text(key);
    int number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    return ec == std::errc() && end == value.data() + value.size() ? number : 0;
}

Router& Router::shared() {
    static Router router;
    return router;
}

void Router::add(const Destination& destination, Factory factory) {
    factories_[std::string(destination.name())] = std::move(factory);
}

void Router::clear() {
    factories_.clear();
}

bool Router::has(const Destination& destination) const {
    auto it = factories_.find(destination.name());
    return it != factories_.end() && it->second;
}

std::shared_ptr<platform::ViewController> Router::screenFor(const Destination& destination,
                                                            const RouteContext& context) const {
    auto it = factories_.find(destination.name());
    if (it == factories_.end() || !it->second) {
        platform::log("Router: no screen registered for " + std::string(destination.name()));
        return nullptr;
    }
    for (auto& [parameter, value] : context.parameters)
        if (!destination.takes(parameter))
            platform::log("Router: " + std::string(destination.name()) + " takes no parameter " +
                          std::string(parameter.name()));
    return it->second(context);
}
