// Stand-ins for short system sounds, the vibrator and the audio session.
//
// SystemSound: a sound file is made into a numbered system sound and a
// number is played; nothing is heard, every play is recorded with its file.
// The number kVibrate (4095) is the vibrator: playing it records a
// vibration. AudioSession: the category ("playback", "playAndRecord",
// "record"), the output forced to the loudspeaker, and activation, each
// recorded as it is set; and the microphone permission: granted or denied
// (the answer comes at once, as once the user has decided) or not yet
// decided (the answer waits until a test gives it with answerRecordPermission,
// on the main loop).
//
// Thread-safe: the chat kit plays its message sound on the messaging
// library's thread while screens run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"

namespace platform {

class SystemSound {
public:
    // The system sound number that vibrates the device.
    static constexpr std::uint32_t kVibrate = 4095;

    struct Play {
        std::uint32_t soundId = 0;
        std::string file;  // empty for the vibrator
        bool vibrate = false;
        bool operator==(const Play&) const = default;
    };

    static SystemSound& shared();

    // A new sound number for an existing file; 0 (and nothing made) when the
    // file does not exist.
    std::uint32_t create(const std::string& path);
    // Plays a sound number; an unknown number other than kVibrate plays nothing.
    void play(std::uint32_t soundId);

    std::vector<Play> plays() const;
    // Sounds heard, not counting vibrations; and vibrations.
    std::size_t soundCount() const;
    std::size_t vibrationCount() const;
    void reset();

private:
    mutable Mutex mutex_;
    std::vector<std::string> files_ GUARDED_BY(mutex_);  // sound number 4096 + index
    std::vector<Play> plays_ GUARDED_BY(mutex_);
};

class AudioSession {
public:
    static constexpr const char* kCategoryPlayback = "playback";
    static constexpr const char* kCategoryPlayAndRecord = "playAndRecord";
    static constexpr const char* kCategoryRecord = "record";

    static AudioSession& shared();

    void setCategory(const std::string& category);
    void overrideOutputToSpeaker(bool speaker);
    void setActive(bool active);

    std::string category() const;
    bool outputToSpeaker() const;
    bool active() const;
    // Every setting in order: "category:<name>", "speaker:1", "active:1"...
    std::vector<std::string> history() const;

    enum class RecordPermission { Granted, Denied, Undetermined };
    void requestRecordPermission(std::function<void(bool granted)> response);
    void setRecordPermission(RecordPermission permission);
    RecordPermission recordPermission() const;
    // The user decides a pending request: the waiting responses run on the
    // main loop and later requests are answered at once.
    void answerRecordPermission(bool granted);
    void reset();

private:
    mutable Mutex mutex_;
    RecordPermission permission_ GUARDED_BY(mutex_) = RecordPermission::Granted;
    std::vector<std::function<void(bool)>> waiting_ GUARDED_BY(mutex_);
    std::string category_ GUARDED_BY(mutex_);
    bool speaker_ GUARDED_BY(mutex_) = false;
    bool active_ GUARDED_BY(mutex_) = false;
    std::vector<std::string> history_ GUARDED_BY(mutex_);
};

}  // namespace platform
