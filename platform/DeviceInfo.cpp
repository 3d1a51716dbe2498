#include "platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <mutex>

namespace platform {

namespace {

struct State {
    std::mutex mutex;
    std::optional<std::string> machine, version, mcc, mnc, radio, bundle;
};

State& state() {
    static State s;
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
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().machine ? *state().machine : unameField(true);
}

std::string DeviceInfo::systemVersion() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().version ? *state().version : unameField(false);
}

std::optional<std::string> DeviceInfo::carrierMobileCountryCode() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().mcc;
}

std::optional<std::string> DeviceInfo::carrierMobileNetworkCode() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().mnc;
}

std::optional<std::string> DeviceInfo::radioAccessTechnology() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().radio;
}

std::string DeviceInfo::bundleIdentifier() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().bundle ? *state().bundle : kDefaultBundleIdentifier;
}

void DeviceInfo::setHardwareMachine(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().machine = std::move(value);
}

void DeviceInfo::setSystemVersion(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().version = std::move(value);
}

void DeviceInfo::setCarrier(std::optional<std::string> mcc, std::optional<std::string> mnc) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().mcc = std::move(mcc);
    state().mnc = std::move(mnc);
}

void DeviceInfo::setRadioAccessTechnology(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().radio = std::move(value);
}

void DeviceInfo::setBundleIdentifier(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().bundle = std::move(value);
}

void DeviceInfo::reset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    State& s = state();
    s.machine.reset();
    s.version.reset();
    s.mcc.reset();
    s.mnc.reset();
    s.radio.reset();
    s.bundle.reset();
}

}  // namespace platform
