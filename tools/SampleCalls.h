// The sample back end's voice calls: a voice server and a relay (the tests'
// UDP peers) on free ports on 127.0.0.1, named by the messaging service's
// navigation endpoint as its "voipServer", so a call placed from the
// application gets a session and the relay's address.
//
// Thread contract: start() and stop() from one thread; the peers serve on
// their own threads; the accessors from any thread after start().
#pragma once

#include <memory>

#include "support/MediaRelayPeer.h"
#include "tools/SampleMessaging.h"

class SampleCalls {
public:
    // Starts the relay and the voice server and names the voice server in
    // `messaging`'s navigation answer. False when a port cannot be had.
    bool start(SampleMessaging& messaging);
    void stop();

    testsupport::MediaRelayPeer& relay() { return *relay_; }
    testsupport::VoiceServerPeer& voiceServer() { return *server_; }

private:
    std::unique_ptr<testsupport::MediaRelayPeer> relay_;
    std::unique_ptr<testsupport::VoiceServerPeer> server_;
};
