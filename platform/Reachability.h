// Stand-in for the phone's network reachability service.
//
// A target is a host name or a dotted IPv4 address ("0.0.0.0" stands for the
// internet in general, "169.254.0.0" for the local link). The service reports
// a set of flag bits per target. Nothing here probes the network: tests set
// the flags, for every target at once or for one target, and the service
// then calls the observers of each target whose flags changed, on the main
// run loop. By default every target reads as reachable over a direct link.
//
// Thread contract: every operation may be called from any thread; observers
// always run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

namespace ReachabilityFlag {
inline constexpr std::uint32_t TransientConnection = 1u << 0;
inline constexpr std::uint32_t Reachable = 1u << 1;
inline constexpr std::uint32_t ConnectionRequired = 1u << 2;
inline constexpr std::uint32_t ConnectionOnTraffic = 1u << 3;
inline constexpr std::uint32_t InterventionRequired = 1u << 4;
inline constexpr std::uint32_t ConnectionOnDemand = 1u << 5;
inline constexpr std::uint32_t IsDirect = 1u << 17;
inline constexpr std::uint32_t IsWWAN = 1u << 18;
}  // namespace ReachabilityFlag

class NetworkReachability {
public:
    using Token = std::uint64_t;

    // Whether the service accepts `target` as a host name or address.
    static bool acceptsTarget(const std::string& target);
    // The flags of `target`; nothing when they cannot be read.
    static std::optional<std::uint32_t> flags(const std::string& target);

    // Tests: the flags of every target that has none of its own (nothing:
    // unreadable), and the flags of one target (nothing: back to the general
    // flags). Observers of changed targets are called on the main loop.
    static void setFlags(std::optional<std::uint32_t> flags);
    static void setFlags(const std::string& target, std::optional<std::uint32_t> flags);

    static Token addObserver(const std::string& target, std::function<void()> callback);
    static void removeObserver(Token token);
    static std::size_t observerCount();

    // Default flags, no per-target flags, no observers.
    static void reset();
};

}  // namespace platform
