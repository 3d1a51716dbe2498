#include "platform/services/AudioPlayer.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_plays{0};
}

std::shared_ptr<AudioPlayer> AudioPlayer::withData(const std::string& data, bool* error) {
    auto player = std::make_shared<AudioPlayer>();
    player->data_ = data;
    player->playable_ = data.size() >= 44 && data.compare(0, 4, "RIFF") == 0 && data.compare(8, 4, "WAVE") == 0;
    if (error) *error = !player->playable_;
    return player;
}

bool AudioPlayer::play() {
    if (!playable_) return false;
    playing_ = true;
    ++g_plays;
    return true;
}

void AudioPlayer::simulateFinish() {
    if (!playing_) return;
    playing_ = false;
    if (auto d = delegate.lock()) d->audioPlayerDidFinishPlaying(*this, true);
}

int AudioPlayer::playsStarted() {
    return g_plays;
}

void AudioPlayer::reset() {
    g_plays = 0;
}

}  // namespace platform
