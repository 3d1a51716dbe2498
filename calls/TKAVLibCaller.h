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
// reports false. The transport binds the device's IPv4 address (Wi-Fi, else
// cellular), or any address when the device has neither.
//
// Thread contract: any thread; one lock serialises start, switches and
// tear-down, so a tear-down asked for during a start runs after it.
#pragma once

#include <mutex>
#include <string>

class TKAVLibCaller {
public:
    static TKAVLibCaller& sharedAVLibCaller();

    int voipLocalPort() const;
    void setVoipLocalPort(int port);

    // The first two arguments are not read (the session lives in the relay's pairing).
    bool createAvLibLinkWithUserId(const std::string& userId, const std::string& sessionId, const std::string& remoteIP,
                                   int port);
    int SetLoudSpeakerEnable(bool enable);
    int setAudioMute(bool mute);
    // Stops the voice path; 0 also when there was none.
    int UnInitAVSDK();
    // True while a voice path runs.
    bool running() const;

    // The device's IPv4 address: Wi-Fi ("en0"), else cellular ("pdp_ip0"),
    // else "error".
    static std::string getIPAddress();

private:
    TKAVLibCaller() = default;
    void DeleteChannelLocked();

    mutable std::mutex mutex_;
    int voipLocalPort_ = 0;
    bool running_ = false;
};
