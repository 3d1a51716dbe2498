/*
 * Wraps a platform reachability target (host name or address text) and turns its flag bits into a
 * TK status value. startNotifier registers a platform observer that posts
 * kNetworkReachabilityChangedNotification with this object; stopNotifier or the destructor removes
 * it. The local Wi-Fi variant classifies flags differently from the others.
 */
#include "messaging/lib/TKReachability.h"

#include <arpa/inet.h>

#include "platform/DeviceInfo.h"
#include "platform/NotificationCenter.h"

namespace {
namespace F = platform::ReachabilityFlag;
}

TKReachability::TKReachability(std::string target, bool localWiFi)
    : reachabilityRef(std::move(target)), localWiFiRef(localWiFi) {}

TKReachability::~TKReachability() {
    // Removes the observer so its callback does not stay registered after the object is gone.
    stopNotifier();
}

std::shared_ptr<TKReachability> TKReachability::reachabilityWithHostName(const std::string& hostName) {
    if (!platform::NetworkReachability::acceptsTarget(hostName)) return nullptr;
    return std::shared_ptr<TKReachability>(new TKReachability(hostName, false));
}

std::shared_ptr<TKReachability> TKReachability::reachabilityWithAddress(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (address.sin_family != AF_INET || !inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return nullptr;
    if (!platform::NetworkReachability::acceptsTarget(text)) return nullptr;
    return std::shared_ptr<TKReachability>(new TKReachability(text, false));
}

std::shared_ptr<TKReachability> TKReachability::reachabilityForInternetConnection() {
    return std::shared_ptr<TKReachability>(new TKReachability("0.0.0.0", false));
}

std::shared_ptr<TKReachability> TKReachability::reachabilityForLocalWiFi() {
    return std::shared_ptr<TKReachability>(new TKReachability("169.254.0.0", true));
}

bool TKReachability::startNotifier() {
    if (notifier_) return true;
    // The callback holds a weak pointer so the observer does not keep this object alive;
    // weak_from_this is non-empty only because each factory wraps the object in a shared_ptr.
    std::weak_ptr<TKReachability> weak = weak_from_this();
    notifier_ = platform::NetworkReachability::addObserver(reachabilityRef, [weak] {
        if (auto self = weak.lock()) {
            platform::NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, self);
        }
    });
    return true;
}

void TKReachability::stopNotifier() {
    if (!notifier_) return;
    platform::NetworkReachability::removeObserver(*notifier_);
    notifier_.reset();
}

std::int32_t TKReachability::currentReachabilityStatus() const {
    // Flags that cannot be read count as 0, which both classifiers map to TKNotReachable.
    std::uint32_t flags = platform::NetworkReachability::flags(reachabilityRef).value_or(0);
    return localWiFiRef ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}

std::int32_t TKReachability::localWiFiStatusForFlags(std::uint32_t flags) {
    return (flags & F::Reachable) && (flags & F::IsDirect) ? TKReachableViaWiFi : TKNotReachable;
}

std::int32_t TKReachability::networkStatusForFlags(std::uint32_t flags) {
    if (!(flags & F::Reachable)) return TKNotReachable;
    std::int32_t status = TKNotReachable;
    if (!(flags & F::ConnectionRequired)) status = TKReachableViaWiFi;
    // For example, Reachable with ConnectionRequired and ConnectionOnTraffic but no
    // InterventionRequired still counts as Wi-Fi; ConnectionRequired alone stays TKNotReachable
    // unless IsWWAN is set.
    if ((flags & (F::ConnectionOnDemand | F::ConnectionOnTraffic)) && !(flags & F::InterventionRequired)) {
        status = TKReachableViaWiFi;
    }
    // Non-cellular flags end here. On cellular the radio technology decides: LTE is 4G, Edge and
    // GPRS are 2G, and any other value is 3G. The flag-based fallback below runs only when no
    // technology is reported.
    if (!(flags & F::IsWWAN)) return status;
    // The radio technology query is always available on this platform.
    if (auto radio = platform::DeviceInfo::radioAccessTechnology()) {
        if (*radio == platform::kRadioAccessTechnologyLTE) return TKReachableVia4G;
        if (*radio == platform::kRadioAccessTechnologyEdge || *radio == platform::kRadioAccessTechnologyGPRS) {
            return TKReachableVia2G;
        }
        return TKReachableVia3G;
    }
    if (!(flags & F::TransientConnection)) return TKReachableViaWiFi;
    return (flags & F::ConnectionRequired) ? TKReachableVia2G : TKReachableVia3G;
}

bool TKReachability::connectionRequired() const {
    auto flags = platform::NetworkReachability::flags(reachabilityRef);
    // False when the flags cannot be read.
    return flags && (*flags & F::ConnectionRequired);
}
