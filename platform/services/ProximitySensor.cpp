/*
 * Holds the monitoring switch and the last simulated near state under one mutex, posting a
 * notification only for changes seen while monitoring.
 */
#include "platform/services/ProximitySensor.h"

#include "platform/NotificationCenter.h"

namespace platform {

ProximitySensor& ProximitySensor::shared() {
    static ProximitySensor instance;
    return instance;
}

void ProximitySensor::setMonitoringEnabled(bool enabled) {
    MutexLock lock(mutex_);
    enabled_ = enabled;
}

bool ProximitySensor::monitoringEnabled() const {
    MutexLock lock(mutex_);
    return enabled_;
}

bool ProximitySensor::proximityState() const {
    MutexLock lock(mutex_);
    return enabled_ && near_;
}

void ProximitySensor::simulateState(bool nearObject) {
    bool post = false;
    {
        MutexLock lock(mutex_);
        // near_ is stored even while monitoring is off, so switching monitoring on later exposes
        // it through proximityState() with no notification. Posting happens after unlocking.
        post = enabled_ && near_ != nearObject;
        near_ = nearObject;
    }
    if (post) NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification);
}

void ProximitySensor::reset() {
    MutexLock lock(mutex_);
    enabled_ = false;
    near_ = false;
}

}  // namespace platform
