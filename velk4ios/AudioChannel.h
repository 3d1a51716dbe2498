// An audio channel binds one voice engine channel to one stream of a call:
// LocalAudioChannel sends what the microphone captures, RemoteAudioChannel
// receives and plays the other party's stream. Each registers (engine
// channel, session id) in the media transport's session map and plugs the
// engine channel into the transport's audio send transport. A remote
// channel created after the local one shares its voice channel (one
// full-duplex engine channel) and then only adds its map entry.
//
// Thread contract: called only by their media session, one call at a time.
#pragma once

#include "velk4ios/engine/VoiceEngine.h"

class FXExternalTransport;

class AudioChannel {
public:
    virtual ~AudioChannel() = default;
    virtual int Create() = 0;
    virtual int Delete() = 0;
    virtual int IsCreated() const { return voiceChannel_ != -1 ? 1 : 0; }
    virtual int VoiceChannel() const { return voiceChannel_; }
    virtual int SessionId() const { return sessionId_; }
    virtual int StartSend() = 0;
    virtual int StopSend() = 0;
    virtual int StartRecv() = 0;
    virtual int StopRecv() = 0;

protected:
    AudioChannel(int sessionId, int voiceChannel) : sessionId_(sessionId), voiceChannel_(voiceChannel) {}
    int sessionId_;
    int voiceChannel_;
};

class LocalAudioChannel : public AudioChannel {
public:
    LocalAudioChannel(VoEBase* base, VoENetwork* network, VoECodec* codec, VoERTP_RTCP* rtpRtcp,
                      VoEAudioProcessing* processing, FXExternalTransport* transport, int sessionId, int codecIndex,
                      bool rtcp);
    int Create() override;
    int Delete() override;
    int StartSend() override;
    int StopSend() override;
    int StartRecv() override { return -1; }
    int StopRecv() override { return -1; }
    bool sending() const { return sending_; }

protected:
    // Steps shared with the multi-party sibling: interfaces, codec index,
    // engine channel, transport, map entry, send codec. -1 after clean-up.
    int CreateCommon(const char* name, bool consoleLine);
    void Fail(const char* format);
    // StartSend, its trace lines naming `className`; the multi-party channel
    // also starts receiving on its engine channel.
    int StartSendAs(const char* className, bool alsoReceive);

    int codecIndex_;
    FXExternalTransport* transport_;
    bool sending_ = false;
    bool rtcp_;
    VoEBase* base_;
    VoENetwork* network_;
    VoECodec* codec_;
    VoERTP_RTCP* rtpRtcp_;
    VoEAudioProcessing* processing_;
};

class RemoteAudioChannel : public AudioChannel {
public:
    // `sharedVoiceChannel` is the local channel's voice channel, or -1.
    RemoteAudioChannel(VoEBase* base, VoENetwork* network, VoECodec* codec, VoERTP_RTCP* rtpRtcp,
                       FXExternalTransport* transport, int sessionId, int codecIndex, bool rtcp,
                       int sharedVoiceChannel);
    int Create() override;
    int Delete() override;
    int StartSend() override { return -1; }
    int StopSend() override { return -1; }
    int StartRecv() override;
    int StopRecv() override;
    bool receiving() const { return receiving_; }

protected:
    const char* name_ = "RemoteAudioChannel";
    int codecIndex_;
    bool receiving_ = false;
    bool rtcp_;
    bool shared_;
    FXExternalTransport* transport_;
    VoEBase* base_;
    VoENetwork* network_;
    VoECodec* codec_;
    VoERTP_RTCP* rtpRtcp_;
};
