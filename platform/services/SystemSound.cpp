/*
 * Simulates system sounds and the audio session, each a process-wide object guarded by its own
 * mutex. SystemSound hands out ids for existing files and records every valid play, telling
 * vibrations from file sounds. AudioSession keeps the category, speaker and active settings with a
 * history of each change. It answers record-permission requests at once or, while the permission
 * is undecided, queues them until a test decides.
 */
#include "platform/services/SystemSound.h"

#include "platform/AppHome.h"
#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"

namespace platform {

SystemSound& SystemSound::shared() {
    static SystemSound instance;
    return instance;
}

std::uint32_t SystemSound::create(const std::string& path) {
    // 0 is returned for an empty or missing path, and no file is recorded.
    if (path.empty() || !fs_util::exists(path)) return 0;
    MutexLock lock(mutex_);
    files_.push_back(path);
    // Ids count up past kVibrate: the first file gets kVibrate + 1 and the second kVibrate + 2,
    // and play maps an id back to index id - kVibrate - 1.
    return static_cast<std::uint32_t>(kVibrate + files_.size());
}

void SystemSound::play(std::uint32_t soundId) {
    MutexLock lock(mutex_);
    if (soundId == kVibrate) {
        plays_.push_back({soundId, {}, true});
        return;
    }
    // Ids below kVibrate or past the last created file are ignored and not recorded.
    if (soundId <= kVibrate || soundId - kVibrate > files_.size()) return;
    plays_.push_back({soundId, files_[soundId - kVibrate - 1], false});
}

std::vector<SystemSound::Play> SystemSound::plays() const {
    MutexLock lock(mutex_);
    return plays_;
}

std::size_t SystemSound::soundCount() const {
    MutexLock lock(mutex_);
    std::size_t n = 0;
    for (auto& p : plays_) n += p.vibrate ? 0 : 1;
    return n;
}

std::size_t SystemSound::vibrationCount() const {
    MutexLock lock(mutex_);
    std::size_t n = 0;
    for (auto& p : plays_) n += p.vibrate ? 1 : 0;
    return n;
}

void SystemSound::reset() {
    MutexLock lock(mutex_);
    files_.clear();
    plays_.clear();
}

AudioSession& AudioSession::shared() {
    static AudioSession instance;
    return instance;
}

void AudioSession::setCategory(const std::string& category) {
    MutexLock lock(mutex_);
    category_ = category;
    history_.push_back("category:" + category);
}

void AudioSession::overrideOutputToSpeaker(bool speaker) {
    MutexLock lock(mutex_);
    speaker_ = speaker;
    history_.push_back(std::string("speaker:") + (speaker ? "1" : "0"));
}

void AudioSession::setActive(bool active) {
    MutexLock lock(mutex_);
    active_ = active;
    history_.push_back(std::string("active:") + (active ? "1" : "0"));
}

std::string AudioSession::category() const {
    MutexLock lock(mutex_);
    return category_;
}

bool AudioSession::outputToSpeaker() const {
    MutexLock lock(mutex_);
    return speaker_;
}

bool AudioSession::active() const {
    MutexLock lock(mutex_);
    return active_;
}

std::vector<std::string> AudioSession::history() const {
    MutexLock lock(mutex_);
    return history_;
}

void AudioSession::requestRecordPermission(std::function<void(bool)> response) {
    MutexLock lock(mutex_);
    if (permission_ == RecordPermission::Undetermined) {
        waiting_.push_back(std::move(response));
        return;
    }
    bool granted = permission_ == RecordPermission::Granted;
    // The response runs on the calling thread without the lock held, so it may call the session
    // again.
    lock.unlock();
    if (response) response(granted);
}

void AudioSession::setRecordPermission(RecordPermission permission) {
    MutexLock lock(mutex_);
    permission_ = permission;
}

AudioSession::RecordPermission AudioSession::recordPermission() const {
    MutexLock lock(mutex_);
    return permission_;
}

void AudioSession::answerRecordPermission(bool granted) {
    std::vector<std::function<void(bool)>> waiting;
    {
        MutexLock lock(mutex_);
        permission_ = granted ? RecordPermission::Granted : RecordPermission::Denied;
        // Swapping empties the queue under the lock. The queued responses then run later on the
        // main loop, unlike immediate answers.
        waiting.swap(waiting_);
    }
    for (auto& response : waiting)
        if (response) postToMain([response, granted] { response(granted); });
}

void AudioSession::reset() {
    MutexLock lock(mutex_);
    // After reset the permission is Granted, so requests are answered at once with true.
    permission_ = RecordPermission::Granted;
    waiting_.clear();
    category_.clear();
    speaker_ = false;
    active_ = false;
    history_.clear();
}

}  // namespace platform
