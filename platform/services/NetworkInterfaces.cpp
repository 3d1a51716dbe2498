/*
 * Reads the device's IPv4 interface addresses from getifaddrs, or returns a list fixed by a test.
 * A process-wide mutex guards only that fixed list, so the system queries run unlocked.
 * addressTowards always asks the routing table through a datagram socket and ignores the fixed
 * list.
 */
#include "platform/services/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "platform/ThreadSafety.h"

namespace platform {

namespace {

struct Fixed {
    Mutex mutex;
    bool active GUARDED_BY(mutex) = false;
    std::optional<std::vector<InterfaceAddress>> addresses GUARDED_BY(mutex);
};

Fixed& fixed() {
    static Fixed f;
    return f;
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> NetworkInterfaces::list() {
    {
        Fixed& f = fixed();
        MutexLock lock(f.mutex);
        // In fixed mode a fixed nothing is returned as is, so a test can make the list unreadable.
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

std::optional<std::string> NetworkInterfaces::addressTowards(const std::string& remoteIPv4) {
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    // Any port: connecting a datagram socket only picks the route, it sends nothing.
    remote.sin_port = htons(9);
    // inet_pton returns 1 only for dotted IPv4 text, so host names and IPv6 text are refused here.
    if (inet_pton(AF_INET, remoteIPv4.c_str(), &remote.sin_addr) != 1) return std::nullopt;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    bool found = connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 &&
                 getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                 local.sin_addr.s_addr != htonl(INADDR_ANY);
    close(fd);
    if (!found) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return std::string(text);
}

void NetworkInterfaces::setForTesting(std::optional<std::vector<InterfaceAddress>> addresses) {
    Fixed& f = fixed();
    MutexLock lock(f.mutex);
    f.active = true;
    f.addresses = std::move(addresses);
}

void NetworkInterfaces::reset() {
    Fixed& f = fixed();
    MutexLock lock(f.mutex);
    f.active = false;
    f.addresses.reset();
}

}  // namespace platform
