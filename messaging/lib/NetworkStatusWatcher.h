// Reports changes of general internet reachability to one delegate with
// whether the network became available and whether it changed.
// Thread contract: main thread only (begin_watch and the delegate calls).
#pragma once

#include <cstdint>
#include <memory>

#include "messaging/lib/TKReachability.h"
#include "platform/NotificationCenter.h"

class NetworkStatusWatcherDelegate {
public:
    virtual ~NetworkStatusWatcherDelegate() = default;
    virtual void onNetworkChanged(bool available, bool isIPChanged, bool isNetworkChanged) = 0;
};

class NetworkStatusWatcher {
public:
    NetworkStatusWatcher();
    ~NetworkStatusWatcher();
    NetworkStatusWatcher(const NetworkStatusWatcher&) = delete;
    NetworkStatusWatcher& operator=(const NetworkStatusWatcher&) = delete;

    // Starts watching once and records the first status.
    void begin_watch();

    bool available = false;
    // -1 before the first reading.
    std::int32_t lastStatus = -1;
    std::weak_ptr<NetworkStatusWatcherDelegate> delegate;

private:
    void reachabilityChanged();

    std::shared_ptr<TKReachability> reachability_;
    bool watching_ = false;
};
