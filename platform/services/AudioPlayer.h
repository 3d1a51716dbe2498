// Stand-in for the audio player of recorded sound (voice messages): made
// from the bytes of a WAV file ("RIFF" ... "WAVE"); other bytes are a decode
// error at creation. Nothing is heard: play() starts a playing state that
// lasts until stop() or until a test ends it with simulateFinish(), which
// tells the delegate. Every player that ever played is counted, so a test
// can tell a playback started.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

namespace platform {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) {}
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer& player) {}
};

class AudioPlayer {
public:
    // A player of `data`; `error` is set (and the player still returned, as
    // the system does) when the bytes are not a playable file.
    static std::shared_ptr<AudioPlayer> withData(const std::string& data, bool* error);

    std::weak_ptr<AudioPlayerDelegate> delegate;
    double volume = 1.0;

    bool prepareToPlay() { return playable_; }
    // False when the bytes cannot be played.
    bool play();
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    const std::string& data() const { return data_; }

    // The sound reaches its end: stops and tells the delegate.
    void simulateFinish();

    // How many plays started in the process (tests).
    static int playsStarted();
    static void reset();

private:
    std::string data_;
    bool playable_ = false;
    bool playing_ = false;
};

}  // namespace platform
