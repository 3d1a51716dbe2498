#include "calls/TKAVLibCaller.h"

#include <optional>
#include <string>

#include "platform/Log.h"
#include "platform/services/NetworkInterfaces.h"
#include "velk4ios/VelkApi.h"

namespace {

constexpr int kChannel = 1;
constexpr int kSilkCodec = 22;

// The media layer's reports go to the diagnostic log, never to the screen.
void AVSDKLogPrint(int level, const char* message, int length) {
    platform::log("media level:[" + std::to_string(level) + "]-" +
                  std::string(message ? message : "", message && length > 0 ? static_cast<std::size_t>(length) : 0));
}

// The media layer's own 30 s no-traffic watch; the call screens watch the
// datagram count themselves and end a call whose network is lost.
void AVSDKConnectFailedPrint() {
    platform::log("audio connect failed");
}

int AVSDKAudioDataPrint(const void* data, int length) {
    platform::log("audio data: " + std::to_string(length) + " bytes");
    return 0;
}

}  // namespace

TKAVLibCaller& TKAVLibCaller::sharedAVLibCaller() {
    static TKAVLibCaller caller;
    return caller;
}

int TKAVLibCaller::voipLocalPort() const {
    platform::MutexLock lock(mutex_);
    return voipLocalPort_;
}

void TKAVLibCaller::setVoipLocalPort(int port) {
    platform::MutexLock lock(mutex_);
    voipLocalPort_ = port;
}

bool TKAVLibCaller::running() const {
    platform::MutexLock lock(mutex_);
    return running_;
}

std::string TKAVLibCaller::getIPAddress() {
    auto list = platform::NetworkInterfaces::list();
    if (!list) return "error";
    std::string wifi, cellular;
    for (const auto& entry : *list) {
        if (entry.name == "en0") wifi = entry.ipv4;
        if (entry.name == "pdp_ip0") cellular = entry.ipv4;
    }
    if (!wifi.empty()) return wifi;
    if (!cellular.empty()) return cellular;
    return "error";
}

bool TKAVLibCaller::createAvLibLinkWithUserId(const std::string&, const std::string&, const std::string& remoteIP,
                                              int port) {
    platform::MutexLock lock(mutex_);
    if (running_) DeleteChannelLocked();
    if (port <= 0 || port > 65535 || voipLocalPort_ < 0 || voipLocalPort_ > 65535) return false;
    VELK_InitParam param{};
    param.multi = 0;
    param.transportMode = 0;
    param.sendData = AVSDKAudioDataPrint;
    param.traceFilter = 4;
    param.traceCallback = AVSDKLogPrint;
    if (VELK_Engine_Init(&param) != 0) return false;
    running_ = true;
    // The transport binds any address of the device: each datagram leaves
    // from the address the relay is reached from at that moment (it answers
    // where the voice comes from), so a call outlives a change of the
    // device's address (Wi-Fi to cellular, a new lease) while the relay can
    // be reached. It still takes datagrams from the relay's address only.
    const char* localIP = nullptr;
    // The user's choices made before the path ran are what it starts with.
    bool ok = VELK_Audio_CreateLocal(kChannel) == 0 && VELK_Audio_SetSendCodec(kSilkCodec) == 0 &&
              VELK_Audio_SetLoudspeakerStatus(loudSpeaker_ ? 1 : 0) == 0 &&
              VELK_Transport_Start(localIP, static_cast<std::uint16_t>(voipLocalPort_), remoteIP.c_str(),
                                   static_cast<std::uint16_t>(port), AVSDKConnectFailedPrint, nullptr) == 0 &&
              VELK_Audio_CreateRemote(kChannel) == 0 && VELK_Audio_StartRecvRemote(kChannel) == 0 &&
              (muted_ ? VELK_Audio_SetMute(1) == 0 : VELK_Audio_StartSendLocal(kChannel) == 0);
    if (!ok) {
        DeleteChannelLocked();
        return false;
    }
    return true;
}

int TKAVLibCaller::SetLoudSpeakerEnable(bool enable) {
    platform::MutexLock lock(mutex_);
    if (running_ && VELK_Audio_SetLoudspeakerStatus(enable ? 1 : 0) != 0) return -1;
    loudSpeaker_ = enable;
    return 0;
}

int TKAVLibCaller::setAudioMute(bool mute) {
    platform::MutexLock lock(mutex_);
    if (running_) {
        int sending = mute ? VELK_Audio_StopSendLocal(kChannel) : VELK_Audio_StartSendLocal(kChannel);
        int muted = VELK_Audio_SetMute(mute ? 1 : 0);
        if (sending != 0 || muted != 0) {
            // Back to what the path did before, as far as it goes.
            if (muted_) {
                VELK_Audio_StopSendLocal(kChannel);
                VELK_Audio_SetMute(1);
            } else {
                VELK_Audio_SetMute(0);
                VELK_Audio_StartSendLocal(kChannel);
            }
            return -1;
        }
    }
    muted_ = mute;
    return 0;
}

bool TKAVLibCaller::muted() const {
    platform::MutexLock lock(mutex_);
    return muted_;
}

bool TKAVLibCaller::loudSpeaker() const {
    platform::MutexLock lock(mutex_);
    return loudSpeaker_;
}

void TKAVLibCaller::resetSwitches() {
    platform::MutexLock lock(mutex_);
    muted_ = loudSpeaker_ = false;
}

TKAVLibCaller::Datagrams TKAVLibCaller::mediaDatagrams() const {
    platform::MutexLock lock(mutex_);
    Datagrams d;
    if (running_) VELK_Transport_Datagrams(&d.accepted, &d.rejected);
    return d;
}

int TKAVLibCaller::UnInitAVSDK() {
    platform::MutexLock lock(mutex_);
    if (!running_) return 0;
    DeleteChannelLocked();
    return 0;
}

void TKAVLibCaller::DeleteChannelLocked() {
    // Each step is tried whatever the one before gave: a half-started path
    // is taken down as far as it got.
    VELK_Audio_StopSendLocal(kChannel);
    VELK_Audio_DeleteLocal(kChannel);
    VELK_Audio_StopRecvRemote(kChannel);
    VELK_Audio_DeleteRemote(kChannel);
    VELK_Engine_Uninit();
    running_ = false;
}
