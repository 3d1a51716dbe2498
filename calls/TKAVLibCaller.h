// The media bridge: connects the call screens to the media layer's VELK_
// functions. It holds the call's local UDP port, which signalling and the
// media transport share (0: the system's choice, then the port signalling
// bound), starts the whole voice path of a two-person call once the relay is
// known, switches mute and loudspeaker, and tears the voice path down.
//
// Starting: engine init (two-person, the media layer's own UDP transport),
// local channel 1 with the SILK entry (22), earpiece, transport from the
// local port to the relay, remote channel 1, receiving, sending. Every step's
// result is checked: a failed step tears down what was started and the start
// reports false. The transport binds the device's IPv4 address from which the
// relay is reached (the system's route to it), or any address when there is
// no route; getIPAddress, the Wi-Fi or cellular address, is not what binds,
// since the first interface need not be the one towards the relay.
//
// Mute and loudspeaker are the user's choices: chosen before the voice path
// runs they are kept and applied as it starts (muted: the microphone is not
// sent), chosen while it runs they are applied at once and kept only when
// the media layer took them. muted() and loudSpeaker() say what the voice
// path does (or will do when it starts); resetSwitches() forgets both (a
// new call). mediaDatagrams() counts what the voice path took from the
// relay (the call screens watch it for a lost network) and what it dropped
// from anywhere else.
//
// Thread contract: any thread; one lock serialises start, switches and
// tear-down, so a tear-down asked for during a start runs after it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ThreadSafety.h"

class TKAVLibCaller {
public:
    static TKAVLibCaller& sharedAVLibCaller();

    int voipLocalPort() const;
    void setVoipLocalPort(int port);

    // The first two arguments are not read (the session lives in the relay's pairing).
    bool createAvLibLinkWithUserId(const std::string& userId, const std::string& sessionId, const std::string& remoteIP,
                                   int port);
    // 0 when the choice is kept (applied, or to be applied at the start).
    int SetLoudSpeakerEnable(bool enable);
    int setAudioMute(bool mute);
    bool muted() const;
    bool loudSpeaker() const;
    void resetSwitches();
    struct Datagrams {
        std::uint64_t accepted = 0, rejected = 0;
    };
    Datagrams mediaDatagrams() const;
    // Stops the voice path; 0 also when there was none.
    int UnInitAVSDK();
    // True while a voice path runs.
    bool running() const;

    // The device's IPv4 address: Wi-Fi ("en0"), else cellular ("pdp_ip0"),
    // else "error".
    static std::string getIPAddress();

private:
    TKAVLibCaller() = default;
    void DeleteChannelLocked() REQUIRES(mutex_);

    mutable platform::Mutex mutex_;
    int voipLocalPort_ GUARDED_BY(mutex_) = 0;
    bool running_ GUARDED_BY(mutex_) = false;
    bool muted_ GUARDED_BY(mutex_) = false;
    bool loudSpeaker_ GUARDED_BY(mutex_) = false;
};
