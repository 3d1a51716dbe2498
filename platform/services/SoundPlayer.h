// Stand-in for the sound player of the background music: sound files are
// registered under keys, and a key is played, played with a fade-in, paused
// with a fade-out, and asked whether it is playing. Nothing is heard: the
// player records every call, and a key's playing state changes at once (the
// fade's length is recorded, not waited for), so a test reads what a
// listener would hear right after the call.
//
// Main thread only, like the screens that use it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SoundPlayer {
public:
    // The player of one registered key.
    class Player {
    public:
        const std::string& file() const { return file_; }
        bool isPlaying() const { return playing_; }

    private:
        friend class SoundPlayer;
        std::string file_;
        bool playing_ = false;
    };

    struct Call {
        std::string operation;  // "register", "play", "pause"
        std::string key;
        std::string file;  // register only
        double fade = 0;   // seconds of fade-in or fade-out; 0 for none
        bool operator==(const Call&) const = default;
    };

    static SoundPlayer& shared();

    // Registers `file` (a bundle resource name such as "play.mp3") under
    // `key`; registering a key again keeps its player and its state.
    void registerSound(const std::string& file, const std::string& key);
    // Plays a registered key; false (and nothing plays) for an unknown key.
    bool play(const std::string& key);
    bool play(const std::string& key, double fadeInInterval);
    void pause(const std::string& key, double fadeOutInterval);
    // The player of `key`, or nullptr when the key was never registered.
    std::shared_ptr<Player> player(const std::string& key) const;
    bool isPlaying(const std::string& key) const;

    const std::vector<Call>& calls() const { return calls_; }
    // Forgets every key and call (tests).
    void reset();

private:
    std::map<std::string, std::shared_ptr<Player>> players_;
    std::vector<Call> calls_;
};

}  // namespace platform
