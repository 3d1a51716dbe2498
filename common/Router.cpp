#include "common/Router.h"

#include "platform/ui/ViewController.h"

std::string RouteContext::text(const std::string& key) const {
    return platform::jString(parameters, key);
}

int RouteContext::number(const std::string& key) const {
    return static_cast<int>(platform::jInt(parameters, key));
}

Router& Router::shared() {
    static Router router;
    return router;
}

void Router::add(const std::string& destination, Factory factory) {
    factories_[destination] = std::move(factory);
}

void Router::clear() {
    factories_.clear();
}

bool Router::has(const std::string& destination) const {
    return factories_.count(destination) != 0;
}

std::shared_ptr<platform::ViewController> Router::screenFor(const std::string& destination,
                                                            const RouteContext& context) const {
    auto it = factories_.find(destination);
    if (it == factories_.end() || !it->second) return nullptr;
    return it->second(context);
}
