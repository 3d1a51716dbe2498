#include "platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <mutex>

namespace platform {

namespace {

struct DeviceState {
    std::mutex mutex;
    std::optional<std::string> machine, version, mcc, mnc, radio, bundle;
};

DeviceState& deviceState() {
    static DeviceState s;
    return s;
}

std::string unameField(bool machine) {
    struct utsname u {};
    if (uname(&u) != 0) return {};
    return machine ? u.machine : u.release;
}

const char* const kDefaultBundleIdentifier = "com.zorvo.parent";

}  // namespace

std::string DeviceInfo::hardwareMachine() {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    return deviceState().machine ? *deviceState().machine : unameField(true);
}

std::string DeviceInfo::systemVersion() {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    return deviceState().version ? *deviceState().version : unameField(false);
}

std::optional<std::string> DeviceInfo::carrierMobileCountryCode() {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    return deviceState().mcc;
}

std::optional<std::string> DeviceInfo::carrierMobileNetworkCode() {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    return deviceState().mnc;
}

std::optional<std::string> DeviceInfo::radioAccessTechnology() {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    return deviceState().radio;
}

std::string DeviceInfo::bundleIdentifier() {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    return deviceState().bundle ? *deviceState().bundle : kDefaultBundleIdentifier;
}

void DeviceInfo::setHardwareMachine(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    deviceState().machine = std::move(value);
}

void DeviceInfo::setSystemVersion(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    deviceState().version = std::move(value);
}

void DeviceInfo::setCarrier(std::optional<std::string> mcc, std::optional<std::string> mnc) {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    deviceState().mcc = std::move(mcc);
    deviceState().mnc = std::move(mnc);
}

void DeviceInfo::setRadioAccessTechnology(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    deviceState().radio = std::move(value);
}

void DeviceInfo::setBundleIdentifier(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    deviceState().bundle = std::move(value);
}

void DeviceInfo::reset() {
    std::lock_guard<std::mutex> lock(deviceState().mutex);
    DeviceState& s = deviceState();
    s.machine.reset();
    s.version.reset();
    s.mcc.reset();
    s.mnc.reset();
    s.radio.reset();
    s.bundle.reset();
}

}  // namespace platform
