// The machine's IPv4 address on a network interface (not the loopback): the
// address the platform plays as the phone's Wi-Fi, read from the real
// interface list. Tests that need a device with a network use it and fail,
// saying why (kNoMachineAddress), on a machine that has only the loopback.
//
// Thread contract: any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/services/NetworkInterfaces.h"

namespace testsupport {

inline constexpr const char* kNoMachineAddress =
    "this machine has only the loopback interface: the test needs an IPv4 address on a network interface";

inline std::optional<std::string> machineAddress() {
    platform::NetworkInterfaces::reset();
    auto list = platform::NetworkInterfaces::list();
    if (!list) return std::nullopt;
    for (const auto& entry : *list)
        if (entry.name == "en0") return entry.ipv4;
    return std::nullopt;
}

}  // namespace testsupport
