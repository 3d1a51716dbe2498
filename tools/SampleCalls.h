// The sample back end's voice calls: a voice server and a relay (the tests'
// UDP peers) on free ports on 127.0.0.1, named by the messaging service's
// navigation endpoint as its "voipServer", so a call placed from the
// application gets a session and the relay's address.
//
// The sample teachers answer calls: a call message ("TK:VoipCallMsg") to a
// teacher registers the teacher with the relay as the call's callee (from
// the port its media then uses), starts a voice path there whose
// microphone is a 440 Hz tone (speaker: nowhere), and answers with the
// accept message; the caller's finish message ("TK:VoipFinishMsg") ends
// that voice path.
//
// Thread contract: start() before the messaging service starts, stop()
// after it stopped, from one thread; the answers run on the messaging
// service's serving thread; the accessors from any thread after start().
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "support/MediaRelayPeer.h"
#include "tools/SampleMessaging.h"

class MediaSession;

class SampleCalls {
public:
    static constexpr double kToneHz = 440, kToneAmplitude = 8000;

    SampleCalls();
    ~SampleCalls();
    SampleCalls(const SampleCalls&) = delete;
    SampleCalls& operator=(const SampleCalls&) = delete;

    // Starts the relay and the voice server, names the voice server in
    // `messaging`'s navigation answer and answers its teachers' calls.
    // False when a port cannot be had.
    bool start(SampleMessaging& messaging);
    void stop();

    testsupport::MediaRelayPeer& relay() { return *relay_; }
    testsupport::VoiceServerPeer& voiceServer() { return *server_; }
    // The teachers' calls whose voice path runs.
    int callsRunning() const;
    // The local port of a teacher's running call with `caller` (0: none).
    std::uint16_t callPort(const std::string& teacher, const std::string& caller) const;

private:
    struct Call;
    void answer(SampleMessaging& messaging, const std::string& caller, const std::string& teacher,
                const std::string& objectName, const std::string& body);
    std::unique_ptr<Call> accept(const std::string& caller, const std::string& body);

    std::unique_ptr<testsupport::MediaRelayPeer> relay_;
    std::unique_ptr<testsupport::VoiceServerPeer> server_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Call>> calls_;  // teacher, caller
};
