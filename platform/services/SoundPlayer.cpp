/*
 * Keeps one Player per key in a map and appends every request to calls_, including requests for
 * unknown keys; the playing state flips at once.
 */
#include "platform/services/SoundPlayer.h"

namespace platform {

SoundPlayer& SoundPlayer::shared() {
    static SoundPlayer instance;
    return instance;
}

void SoundPlayer::registerSound(const std::string& file, const std::string& key) {
    calls_.push_back({"register", key, file, 0});
    // operator[] makes an empty slot for a new key, which is filled once, so a second registration
    // only replaces the file and keeps the playing state.
    auto& p = players_[key];
    if (!p) p = std::shared_ptr<Player>(new Player());
    p->file_ = file;
}

bool SoundPlayer::play(const std::string& key) {
    return play(key, 0);
}

bool SoundPlayer::play(const std::string& key, double fadeInInterval) {
    calls_.push_back({"play", key, {}, fadeInInterval});
    auto it = players_.find(key);
    if (it == players_.end()) return false;
    it->second->playing_ = true;
    return true;
}

void SoundPlayer::pause(const std::string& key, double fadeOutInterval) {
    calls_.push_back({"pause", key, {}, fadeOutInterval});
    // Pausing an unknown key is only recorded.
    if (auto it = players_.find(key); it != players_.end()) it->second->playing_ = false;
}

std::shared_ptr<SoundPlayer::Player> SoundPlayer::player(const std::string& key) const {
    auto it = players_.find(key);
    return it == players_.end() ? nullptr : it->second;
}

bool SoundPlayer::isPlaying(const std::string& key) const {
    auto p = player(key);
    return p && p->isPlaying();
}

void SoundPlayer::reset() {
    players_.clear();
    calls_.clear();
}

}  // namespace platform
