#include "platform/services/SystemSound.h"

#include "platform/AppHome.h"
#include "platform/RunLoop.h"

namespace platform {

SystemSound& SystemSound::shared() {
    static SystemSound instance;
    return instance;
}

std::uint32_t SystemSound::create(const std::string& path) {
    if (path.empty() || !fs_util::exists(path)) return 0;
    std::lock_guard lock(mutex_);
    files_.push_back(path);
    return static_cast<std::uint32_t>(kVibrate + files_.size());
}

void SystemSound::play(std::uint32_t soundId) {
    std::lock_guard lock(mutex_);
    if (soundId == kVibrate) {
        plays_.push_back({soundId, {}, true});
        return;
    }
    if (soundId <= kVibrate || soundId - kVibrate > files_.size()) return;
    plays_.push_back({soundId, files_[soundId - kVibrate - 1], false});
}

std::vector<SystemSound::Play> SystemSound::plays() const {
    std::lock_guard lock(mutex_);
    return plays_;
}

std::size_t SystemSound::soundCount() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& p : plays_) n += p.vibrate ? 0 : 1;
    return n;
}

std::size_t SystemSound::vibrationCount() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& p : plays_) n += p.vibrate ? 1 : 0;
    return n;
}

void SystemSound::reset() {
    std::lock_guard lock(mutex_);
    files_.clear();
    plays_.clear();
}

AudioSession& AudioSession::shared() {
    static AudioSession instance;
    return instance;
}

void AudioSession::setCategory(const std::string& category) {
    std::lock_guard lock(mutex_);
    category_ = category;
    history_.push_back("category:" + category);
}

void AudioSession::overrideOutputToSpeaker(bool speaker) {
    std::lock_guard lock(mutex_);
    speaker_ = speaker;
    history_.push_back(std::string("speaker:") + (speaker ? "1" : "0"));
}

void AudioSession::setActive(bool active) {
    std::lock_guard lock(mutex_);
    active_ = active;
    history_.push_back(std::string("active:") + (active ? "1" : "0"));
}

std::string AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

bool AudioSession::outputToSpeaker() const {
    std::lock_guard lock(mutex_);
    return speaker_;
}

bool AudioSession::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::vector<std::string> AudioSession::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

void AudioSession::requestRecordPermission(std::function<void(bool)> response) {
    std::unique_lock lock(mutex_);
    if (permission_ == RecordPermission::Undetermined) {
        waiting_.push_back(std::move(response));
        return;
    }
    bool granted = permission_ == RecordPermission::Granted;
    lock.unlock();
    if (response) response(granted);
}

void AudioSession::setRecordPermission(RecordPermission permission) {
    std::lock_guard lock(mutex_);
    permission_ = permission;
}

AudioSession::RecordPermission AudioSession::recordPermission() const {
    std::lock_guard lock(mutex_);
    return permission_;
}

void AudioSession::answerRecordPermission(bool granted) {
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(mutex_);
        permission_ = granted ? RecordPermission::Granted : RecordPermission::Denied;
        waiting.swap(waiting_);
    }
    for (auto& response : waiting)
        if (response) postToMain([response, granted] { response(granted); });
}

void AudioSession::reset() {
    std::lock_guard lock(mutex_);
    permission_ = RecordPermission::Granted;
    waiting_.clear();
    category_.clear();
    speaker_ = false;
    active_ = false;
    history_.clear();
}

}  // namespace platform
