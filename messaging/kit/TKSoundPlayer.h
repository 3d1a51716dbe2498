// The new-message sound, one per process. It plays the bundle's
// "sms-received.caf" (or vibrates when the file is missing) for a received
// message unless the switch is off (the call screens turn it off while they
// ring), the message belongs to the chat on screen, or the application is in
// the background; and at most once in any 0.9 s, so a burst of messages
// makes one sound.
//
// Thread contract: playMessage() runs on the messaging library's thread;
// the chat screen and the call screens set the fields on the main thread.
// Every field is guarded by the player's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/lib/TKMessage.h"
#include "platform/ThreadSafety.h"

class TKSoundPlayer {
public:
    static constexpr double kMinimumInterval = 0.9;

    static TKSoundPlayer& defaultPlayer();

    // The conversation on screen (-1 and "" when none): no sound for it.
    void setConversation(std::int64_t conversationType, const std::string& targetId);
    std::int64_t conversationType() const;
    std::string targetId() const;

    void setNeedsPlay(bool needsPlay);
    bool isNeedsPlay() const;

    void playMessage(const std::shared_ptr<TKMessage>& message);

    // Do nothing.
    void playSoundFromURL(const std::string&) {}
    void stop() {}

    // Back to the first-use state (tests).
    void reset();

private:
    TKSoundPlayer() = default;
    mutable platform::Mutex mutex_;
    std::string targetId_ GUARDED_BY(mutex_);
    std::int64_t conversationType_ GUARDED_BY(mutex_) = -1;
    bool isNeedsPlay_ GUARDED_BY(mutex_) = true;
    std::uint32_t soundId_ GUARDED_BY(mutex_) = 4095;
    double startTime_ GUARDED_BY(mutex_) = 0;
    double stopTime_ GUARDED_BY(mutex_) = 0;
};
