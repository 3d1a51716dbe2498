// Stand-in for the device's interface address list: the IPv4 address of
// each interface that is up. On this platform the first interface that is
// up and not the loopback plays the phone's Wi-Fi ("en0"); a test gives the
// list it wants (Wi-Fi, cellular "pdp_ip0", none) with setForTesting.
//
// addressTowards asks the system which of its addresses it sends from to a
// given peer (the source address of the route to it): the address from which
// that peer is reached, which need not be the first interface's (a relay on
// the loopback, behind a VPN, on another interface). A list set for testing
// does not change it.
//
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct InterfaceAddress {
    std::string name;  // "en0", "pdp_ip0", "lo0", …
    std::string ipv4;  // dotted text
};

class NetworkInterfaces {
public:
    // Nothing when the list cannot be read.
    static std::optional<std::vector<InterfaceAddress>> list();
    // The local IPv4 address (dotted text) the system sends from to
    // `remoteIPv4`; nothing when that is no IPv4 address or has no route.
    static std::optional<std::string> addressTowards(const std::string& remoteIPv4);
    // A fixed list (nothing: the list cannot be read); reset() goes back to the real one.
    static void setForTesting(std::optional<std::vector<InterfaceAddress>> addresses);
    static void reset();
};

}  // namespace platform
