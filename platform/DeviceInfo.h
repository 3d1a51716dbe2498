// Stand-in for the phone's device services: the hardware identifier, the
// system version, the SIM carrier's codes, the radio access technology of the
// cellular link and the application's bundle identifier.
//
// On Linux there is no SIM and no radio: the carrier codes and the radio
// technology are absent until a test sets them. The hardware identifier and
// the system version default to the kernel's machine name and release.
//
// Thread contract: the getters may be called from any thread; the setters
// belong to test set-up (and start-up for the bundle identifier).
#pragma once

#include <optional>
#include <string>

namespace platform {

// Radio access technology names as the phone's telephony service gives them.
inline constexpr const char* kRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr const char* kRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr const char* kRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
inline constexpr const char* kRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";

class DeviceInfo {
public:
    static std::string hardwareMachine();
    static std::string systemVersion();
    static std::optional<std::string> carrierMobileCountryCode();
    static std::optional<std::string> carrierMobileNetworkCode();
    // The current radio technology of the cellular link; nothing without one.
    static std::optional<std::string> radioAccessTechnology();
    static std::string bundleIdentifier();

    // An absent value restores the default.
    static void setHardwareMachine(std::optional<std::string> value);
    static void setSystemVersion(std::optional<std::string> value);
    static void setCarrier(std::optional<std::string> mobileCountryCode, std::optional<std::string> mobileNetworkCode);
    static void setRadioAccessTechnology(std::optional<std::string> value);
    static void setBundleIdentifier(std::optional<std::string> value);
    // Every value back to its default.
    static void reset();
};

}  // namespace platform
