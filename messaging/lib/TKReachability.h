// Watches whether the network is reachable and over which kind of link.
//
// A watcher observes one target of the platform's reachability service (a
// host name, an IPv4 address, the internet in general or the local Wi-Fi
// link) and classifies its flags into a status:
//   0 not reachable; 1 reachable without a cellular link (or over an
//   unclassified cellular link); 2 cellular, 3G class; 3 cellular, 2G class
//   (EDGE, GPRS); 4 cellular over LTE.
// Between startNotifier() and stopNotifier() (or destruction) every change of
// the target's flags posts "kNetworkReachabilityChangedNotification" with
// the watcher (std::shared_ptr<TKReachability>) as the object.
//
// Thread contract: create and start watchers on the main thread; the change
// notification is posted on the main thread. The status may be read from
// any thread.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Reachability.h"

inline constexpr const char* kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

enum TKNetworkStatus : std::int32_t {
    TKNotReachable = 0,
    TKReachableViaWiFi = 1,
    TKReachableVia3G = 2,
    TKReachableVia2G = 3,
    TKReachableVia4G = 4,
};

class TKReachability : public std::enable_shared_from_this<TKReachability> {
public:
    // Nothing when the platform refuses the name or address.
    static std::shared_ptr<TKReachability> reachabilityWithHostName(const std::string& hostName);
    static std::shared_ptr<TKReachability> reachabilityWithAddress(const sockaddr_in& address);
    static std::shared_ptr<TKReachability> reachabilityForInternetConnection();
    static std::shared_ptr<TKReachability> reachabilityForLocalWiFi();

    ~TKReachability();
    TKReachability(const TKReachability&) = delete;
    TKReachability& operator=(const TKReachability&) = delete;

    bool startNotifier();
    void stopNotifier();

    std::int32_t currentReachabilityStatus() const;
    static std::int32_t localWiFiStatusForFlags(std::uint32_t flags);
    static std::int32_t networkStatusForFlags(std::uint32_t flags);
    bool connectionRequired() const;

    // The watched target of the platform's reachability service.
    const std::string reachabilityRef;
    // Judges the local Wi-Fi link rather than general reachability.
    const bool localWiFiRef;

private:
    TKReachability(std::string target, bool localWiFi);

    std::optional<platform::NetworkReachability::Token> notifier_;
};
