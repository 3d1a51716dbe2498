// Stand-in for the proximity sensor: monitoring is switched on and off, and
// a test moves an object near or away (simulateState). While monitoring is
// on, a change posts kProximityStateDidChangeNotification (no object) on the
// calling thread; the state reads as not near while monitoring is off.
//
// Thread-safe.
#pragma once

#include "platform/ThreadSafety.h"

namespace platform {

inline constexpr const char* kProximityStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";

class ProximitySensor {
public:
    static ProximitySensor& shared();

    void setMonitoringEnabled(bool enabled);
    bool monitoringEnabled() const;
    // True while an object is near (and monitoring is on).
    bool proximityState() const;

    // An object comes near (true) or goes away (false).
    void simulateState(bool nearObject);
    void reset();

private:
    mutable Mutex mutex_;
    bool enabled_ GUARDED_BY(mutex_) = false;
    bool near_ GUARDED_BY(mutex_) = false;
};

}  // namespace platform
