#include "platform/services/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

namespace platform {

namespace {

struct Fixed {
    std::mutex mutex;
    bool active = false;
    std::optional<std::vector<InterfaceAddress>> addresses;
};

Fixed& fixed() {
    static Fixed f;
    return f;
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> NetworkInterfaces::list() {
    {
        Fixed& f = fixed();
        std::lock_guard lock(f.mutex);
        if (f.active) return f.addresses;
    }
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return std::nullopt;
    std::vector<InterfaceAddress> out;
    bool wifi = false;
    for (ifaddrs* i = all; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        bool loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        std::string name = loopback ? "lo0" : (wifi ? i->ifa_name : "en0");
        if (!loopback) wifi = true;
        out.push_back({name, text});
    }
    freeifaddrs(all);
    return out;
}

void NetworkInterfaces::setForTesting(std::optional<std::vector<InterfaceAddress>> addresses) {
    Fixed& f = fixed();
    std::lock_guard lock(f.mutex);
    f.active = true;
    f.addresses = std::move(addresses);
}

void NetworkInterfaces::reset() {
    Fixed& f = fixed();
    std::lock_guard lock(f.mutex);
    f.active = false;
    f.addresses.reset();
}

}  // namespace platform
