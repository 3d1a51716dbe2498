#include "tools/SampleCalls.h"

#include <string>

bool SampleCalls::start(SampleMessaging& messaging) {
    relay_ = std::make_unique<testsupport::MediaRelayPeer>();
    server_ = std::make_unique<testsupport::VoiceServerPeer>(relay_->port());
    if (relay_->port() == 0 || server_->port() == 0) {
        stop();
        return false;
    }
    messaging.setVoipServer("127.0.0.1:" + std::to_string(server_->port()));
    return true;
}

void SampleCalls::stop() {
    server_.reset();
    relay_.reset();
}
