// Stand-in for the audio player of recorded sound (voice messages): made
// from the bytes of a WAV file ("RIFF" ... "WAVE"); other bytes are a decode
// error at creation. Nothing is heard, but the sound takes its time: when
// the file's format chunk gives its length (data bytes over bytes per
// second), play() starts a playback whose position (currentTime) follows the
// process clock and that ends by itself at its length, telling the delegate
// on the main loop. With numberOfLoops the sound starts again at its end,
// that many more times (negative: without end; 0, the default: once). A
// file whose length cannot be read plays until stop() or until a test ends
// it with simulateFinish(). Every player that ever
// played is counted, so a test can tell a playback started.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/RunLoop.h"

namespace platform {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) {}
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer& player) {}
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // A player of `data`; `error` is set (and the player still returned, as
    // the system does) when the bytes are not a playable file.
    static std::shared_ptr<AudioPlayer> withData(const std::string& data, bool* error);
    ~AudioPlayer();

    std::weak_ptr<AudioPlayerDelegate> delegate;
    double volume = 1.0;
    // Further passes after the first (negative: without end); set before play().
    int numberOfLoops = 0;

    bool prepareToPlay() { return playable_; }
    // False when the bytes cannot be played. Playing again after the end
    // starts from the beginning; after pause() it goes on where it stopped.
    bool play();
    // Stops and keeps the position; stop() then play() goes on from there,
    // as the system's player does.
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    const std::string& data() const { return data_; }

    // Length of the sound in seconds; 0 when the file does not say.
    double duration() const { return duration_; }
    // Position in seconds: how far the playback has come in the current pass.
    double currentTime() const;
    // Passes that reached their end and started again.
    int loopsPlayed() const { return loopsPlayed_; }

    // The sound reaches its end: stops and tells the delegate.
    void simulateFinish();
    // The data turns out to be undecodable while playing: stops and tells
    // the delegate.
    void simulateDecodeError();

    // How many plays started in the process (tests).
    static int playsStarted();
    static void reset();

private:
    void scheduleEnd();
    void reachEnd();
    void finish(bool decodeError);

    std::string data_;
    bool playable_ = false;
    bool playing_ = false;
    double duration_ = 0;
    double position_ = 0;   // position when the playback last paused
    double startedAt_ = 0;  // clock time the position was position_
    int loopsPlayed_ = 0;
    DelayedCall end_;
};

// The length in seconds of a WAV file's samples (data chunk bytes over the
// format chunk's bytes per second); 0 when the chunks cannot be read.
double wavDuration(const std::string& data);
// The length in seconds of a CAF file of linear PCM (what the recorder
// writes); 0 when it is not one or its chunks cannot be read.
double cafDuration(const std::string& data);

}  // namespace platform
