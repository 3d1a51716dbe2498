/*
 * Keeps process-wide overrides for the device values behind one mutex. Each getter returns the
 * override when one is set, and otherwise a default: the kernel's machine name or release from
 * uname, the built-in bundle identifier, or nothing for the carrier codes and the radio
 * technology. Each setter replaces its override; setCarrier writes both codes under one lock, so a
 * reader never sees one code from one call and the other from an earlier call. reset clears every
 * override at once.
 */
#include "platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <mutex>

#include "platform/ThreadSafety.h"

namespace platform {

namespace {

// An empty field means "use the default"; every read and write of a field holds `mutex`.
struct DeviceState {
    Mutex mutex;
    std::optional<std::string> machine GUARDED_BY(mutex);
    std::optional<std::string> version GUARDED_BY(mutex);
    std::optional<std::string> mcc GUARDED_BY(mutex);
    std::optional<std::string> mnc GUARDED_BY(mutex);
    std::optional<std::string> radio GUARDED_BY(mutex);
    std::optional<std::string> bundle GUARDED_BY(mutex);
};

// A function-local static is built on first use, so a getter called during another object's static
// initialisation still finds it constructed.
DeviceState& deviceState() {
    static DeviceState s;
    return s;
}

// Picks the machine field when `machine` is true, otherwise the kernel release; a failing uname
// gives an empty string, not an error.
std::string unameField(bool machine) {
    struct utsname u {};
    if (uname(&u) != 0) return {};
    return machine ? u.machine : u.release;
}

const char* const kDefaultBundleIdentifier = "com.zorvo.parent";

}  // namespace

std::string DeviceInfo::hardwareMachine() {
    MutexLock lock(deviceState().mutex);
    // Without an override, uname runs under the lock on every call; its result is not cached.
    return deviceState().machine ? *deviceState().machine : unameField(true);
}

std::string DeviceInfo::systemVersion() {
    MutexLock lock(deviceState().mutex);
    return deviceState().version ? *deviceState().version : unameField(false);
}

std::optional<std::string> DeviceInfo::carrierMobileCountryCode() {
    MutexLock lock(deviceState().mutex);
    return deviceState().mcc;
}

std::optional<std::string> DeviceInfo::carrierMobileNetworkCode() {
    MutexLock lock(deviceState().mutex);
    return deviceState().mnc;
}

std::optional<std::string> DeviceInfo::radioAccessTechnology() {
    MutexLock lock(deviceState().mutex);
    return deviceState().radio;
}

std::string DeviceInfo::bundleIdentifier() {
    MutexLock lock(deviceState().mutex);
    return deviceState().bundle ? *deviceState().bundle : kDefaultBundleIdentifier;
}

void DeviceInfo::setHardwareMachine(std::optional<std::string> value) {
    MutexLock lock(deviceState().mutex);
    deviceState().machine = std::move(value);
}

void DeviceInfo::setSystemVersion(std::optional<std::string> value) {
    MutexLock lock(deviceState().mutex);
    deviceState().version = std::move(value);
}

void DeviceInfo::setCarrier(std::optional<std::string> mcc, std::optional<std::string> mnc) {
    MutexLock lock(deviceState().mutex);
    deviceState().mcc = std::move(mcc);
    deviceState().mnc = std::move(mnc);
}

void DeviceInfo::setRadioAccessTechnology(std::optional<std::string> value) {
    MutexLock lock(deviceState().mutex);
    deviceState().radio = std::move(value);
}

void DeviceInfo::setBundleIdentifier(std::optional<std::string> value) {
    MutexLock lock(deviceState().mutex);
    deviceState().bundle = std::move(value);
}

// Takes the reference once and clears all six overrides in one critical section, so no getter sees
// a half-reset state.
void DeviceInfo::reset() {
    DeviceState& s = deviceState();
    MutexLock lock(s.mutex);
    s.machine.reset();
    s.version.reset();
    s.mcc.reset();
    s.mnc.reset();
    s.radio.reset();
    s.bundle.reset();
}

}  // namespace platform
