/*
 * Decides per received message whether to play the new-message sound, under one lock shared with
 * the setters that the chat and call screens use. playMessage checks the switch, the conversation
 * on screen and the foreground state. It sets up the audio session, loads the bundle sound once
 * and throttles playback to one sound per kMinimumInterval.
 */
#include "messaging/kit/TKSoundPlayer.h"

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitUtility.h"
#include "platform/Clock.h"
#include "platform/services/SystemSound.h"

using namespace platform;

TKSoundPlayer& TKSoundPlayer::defaultPlayer() {
    // A function-local static is built on first use, and that first use is thread-safe in C++11.
    static TKSoundPlayer player;
    return player;
}

void TKSoundPlayer::setConversation(std::int64_t conversationType, const std::string& targetId) {
    platform::MutexLock lock(mutex_);
    conversationType_ = conversationType;
    targetId_ = targetId;
}

std::int64_t TKSoundPlayer::conversationType() const {
    platform::MutexLock lock(mutex_);
    return conversationType_;
}

std::string TKSoundPlayer::targetId() const {
    platform::MutexLock lock(mutex_);
    return targetId_;
}

void TKSoundPlayer::setNeedsPlay(bool needsPlay) {
    platform::MutexLock lock(mutex_);
    isNeedsPlay_ = needsPlay;
}

bool TKSoundPlayer::isNeedsPlay() const {
    platform::MutexLock lock(mutex_);
    return isNeedsPlay_;
}

void TKSoundPlayer::playMessage(const std::shared_ptr<TKMessage>& message) {
    if (!message) return;
    // The whole check-and-play runs under the lock, so concurrent messages cannot both pass the
    // time check.
    platform::MutexLock lock(mutex_);
    if (!isNeedsPlay_) return;
    // Only a message matching both the type and the target of the chat on screen is silent.
    if (static_cast<std::int64_t>(message->conversationType) == conversationType_ && message->targetId == targetId_)
        return;
    if (!TKIM::isInForeground()) return;
    auto& session = AudioSession::shared();
    session.setCategory(AudioSession::kCategoryPlayback);
    session.overrideOutputToSpeaker(true);
    session.setActive(true);
    // While soundId_ is still the vibrate id, loading the bundle file is tried. If the file is
    // missing or create gives 0, the player keeps vibrating and tries again next time.
    if (soundId_ == SystemSound::kVibrate)
        if (auto path = TKKitUtility::bundleFile("sms-received.caf"))
            if (auto id = SystemSound::shared().create(*path)) soundId_ = id;
    stopTime_ = platform::clock().now();
    // startTime_ moves only when a sound plays. For messages at 10.0, 10.5 and 11.0 s, the first
    // plays, 10.5 is 0.5 s later and is skipped, and 11.0 is 1.0 s later and plays.
    if (stopTime_ - startTime_ > kMinimumInterval) {
        SystemSound::shared().play(soundId_);
        startTime_ = stopTime_;
    }
}

void TKSoundPlayer::reset() {
    platform::MutexLock lock(mutex_);
    targetId_.clear();
    conversationType_ = -1;
    isNeedsPlay_ = true;
    soundId_ = SystemSound::kVibrate;
    startTime_ = stopTime_ = 0;
}
