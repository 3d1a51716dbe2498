/*
 * Follows one internet reachability object through the notification center and turns each change
 * of its status into a delegate call. The call reports whether the network is available and
 * whether the status differs from the last one recorded.
 */
#include "messaging/lib/NetworkStatusWatcher.h"

NetworkStatusWatcher::NetworkStatusWatcher() : reachability_(TKReachability::reachabilityForInternetConnection()) {}

NetworkStatusWatcher::~NetworkStatusWatcher() {
    // This unregisters the lambda capturing this, so it cannot run after destruction.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    reachability_->stopNotifier();
}

void NetworkStatusWatcher::begin_watch() {
    if (watching_) return;
    watching_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        kNetworkReachabilityChangedNotification,
        [this](const platform::Notification& n) {
            auto watcher = n.objectAs<std::shared_ptr<TKReachability>>();
            // Notifications from other reachability objects are ignored.
            if (watcher && *watcher == reachability_) reachabilityChanged();
        },
        this);
    reachability_->startNotifier();
    // The first reading is recorded without calling the delegate.
    lastStatus = reachability_->currentReachabilityStatus();
    available = lastStatus != TKNotReachable;
}

void NetworkStatusWatcher::reachabilityChanged() {
    std::int32_t status = reachability_->currentReachabilityStatus();
    available = status != TKNotReachable;
    bool changed = status != lastStatus;
    // This is true only when the status changed and the network is now reachable; losing the
    // network gives false.
    bool ipChanged = available && changed;
    lastStatus = status;
    if (auto d = delegate.lock()) d->onNetworkChanged(available, ipChanged, changed);
}
