/*
 * Keeps the route table keyed by destination name. Each entry holds a factory and the parameter
 * type it was registered with. A lookup checks both the name and the type before it hands the
 * factory an untyped pointer.
 */
#include "common/Router.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ui/ViewController.h"

Router& Router::shared() {
    static Router router;
    return router;
}

void Router::addErased(const DestinationName& destination, std::type_index parameters, Erased make) {
    platform::assertMainThread("Router::add");
    // An empty factory removes the registration; erasing a name that was never registered does
    // nothing.
    if (!make) {
        factories_.erase(std::string(destination.name()));
        return;
    }
    factories_.insert_or_assign(std::string(destination.name()), Entry{parameters, std::move(make)});
}

void Router::clear() {
    platform::assertMainThread("Router::clear");
    factories_.clear();
}

bool Router::has(const DestinationName& destination) const {
    platform::assertMainThread("Router::has");
    return factories_.find(destination.name()) != factories_.end();
}

Router::Screen Router::screenForErased(const DestinationName& destination, std::type_index parameters,
                                       const RouteContext& context, const void* values) const {
    platform::assertMainThread("Router::screenFor");
    auto it = factories_.find(destination.name());
    if (it == factories_.end()) {
        platform::log("Router: no screen registered for " + std::string(destination.name()));
        return nullptr;
    }
    // The factory casts the pointer back to its own parameter type, so a mismatch has to stop
    // here.
    if (it->second.parameters != parameters) {
        platform::log("Router: " + std::string(destination.name()) + " is registered with other parameters");
        return nullptr;
    }
    return it->second.make(context, values);
}
