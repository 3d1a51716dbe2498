/*
 * Passes each call screen request to the signalling layer as one request, using the kit's
 * messaging identity and the port last stored in the media bridge. The screen's two receivers are
 * wrapped in a listener. Before either receiver runs, the listener copies the port signalling
 * bound into the media bridge, so the next request and the media transport reuse that port. Start
 * and accept turn the idle timer off and end turns it back on; the change is made on the main
 * loop.
 */
#include "calls/TKVoipManager.h"

#include <memory>

#include "calls/TKAVLibCaller.h"
#include "messaging/kit/TKVoipIdentity.h"
#include "platform/RunLoop.h"
#include "platform/ui/Window.h"
#include "protocol-stack/Voip/VoipSignal.h"

namespace {

// Wraps a screen's two receivers. It lives as long as its request's worker.
class TKVoipListener final : public IVoipCallback {
public:
    TKVoipListener(TKVoipManager::DataReceiver data, TKVoipManager::ErrorReceiver error)
        : data_(std::move(data)), error_(std::move(error)) {}
    // takePort runs before the receiver so that the receiver already sees the bound port. The
    // bytes are copied into a string of exactly length bytes, so embedded zero bytes are kept.
    int OnData(const char* data, std::size_t length) override {
        takePort();
        if (data_) data_(std::string(data, length), length);
        return 1;
    }
    // A null text reaches the receiver as an empty string.
    void OnError(int code, const char* text) override {
        takePort();
        if (error_) error_(code, text ? text : "");
    }

private:
    // A port of zero or below (no socket bound yet) leaves the bridge's port unchanged, for
    // example the 0 a new screen sets.
    static void takePort() {
        int port = voip::VoipSignal::shared().localPort();
        if (port > 0) TKAVLibCaller::sharedAVLibCaller().setVoipLocalPort(port);
    }
    TKVoipManager::DataReceiver data_;
    TKVoipManager::ErrorReceiver error_;
};

// On the main thread the change happens at once. From any other thread it is posted, so it happens
// later than the call returns.
void setIdleTimerDisabled(bool disabled) {
    auto apply = [disabled] { platform::Application::shared().idleTimerDisabled = disabled; };
    if (platform::RunLoop::main().isMainThread()) {
        apply();
    } else {
        platform::RunLoop::main().post(apply);
    }
}

}  // namespace

TKVoipManager& TKVoipManager::sharedVoipManager() {
    static TKVoipManager manager;
    return manager;
}

std::string TKVoipManager::currentAppKey() const {
    return TKVoipIdentity::shared().currentAppKey();
}

std::string TKVoipManager::connectToken() const {
    return TKVoipIdentity::shared().connectToken();
}

std::string TKVoipManager::currentUserId() const {
    return TKVoipIdentity::shared().currentUserId();
}

// With an empty callee or user, the error receiver runs synchronously on the caller's thread and
// the idle timer is left untouched.
void TKVoipManager::startVoipWith(const std::string& targetId, DataReceiver data, ErrorReceiver error) {
    std::string userId = currentUserId();
    if (targetId.empty() || userId.empty()) {
        // Nothing can go out: the screen learns it at once.
        if (error) error(voip::kSendFailed, "no messaging user");
        return;
    }
    auto listener = std::make_shared<TKVoipListener>(std::move(data), std::move(error));
    // For a new screen's first request the port read here is 0, so the system chooses it.
    voip::VoipSignal::shared().StartCall(currentAppKey(), connectToken(), userId, targetId,
                                         TKAVLibCaller::sharedAVLibCaller().voipLocalPort(), listener);
    setIdleTimerDisabled(true);
}

void TKVoipManager::acceptVoipWith(const std::string& callerId, const std::string& sessionId,
                                   const std::string& remoteIP, int remotePort, int remoteControlPort,
                                   DataReceiver data, ErrorReceiver error) {
    // A missing input returns silently: no receiver runs and the idle timer stays as it was.
    if (callerId.empty() || sessionId.empty() || remoteIP.empty()) return;
    auto listener = std::make_shared<TKVoipListener>(std::move(data), std::move(error));
    voip::VoipSignal::shared().AcceptCall(currentAppKey(), sessionId, callerId, remoteIP, remotePort,
                                          TKAVLibCaller::sharedAVLibCaller().voipLocalPort(), remoteControlPort,
                                          listener);
    setIdleTimerDisabled(true);
}

void TKVoipManager::endVoipWith(const std::string& userId, const std::string& sessionId, DataReceiver data,
                                ErrorReceiver error) {
    // This happens before the input check, so even an end with an empty id lets the screen lock
    // again.
    setIdleTimerDisabled(false);
    if (userId.empty() || sessionId.empty()) return;
    auto listener = std::make_shared<TKVoipListener>(std::move(data), std::move(error));
    voip::VoipSignal::shared().EndCall(currentAppKey(), sessionId, userId, listener);
}
