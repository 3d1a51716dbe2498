/*
 * Judges playability from the bytes: a RIFF/WAVE header, or a CAF of linear PCM with a readable
 * length. Playback is simulated with the clock. play() records a start time and schedules a
 * delayed call at the remaining length; when that call runs, it either restarts the pass or
 * finishes and tells the delegate. The position is position_ while stopped, and position_ plus the
 * elapsed clock time while playing. A process-wide atomic counts started plays.
 */
#include "platform/services/AudioPlayer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/Clock.h"

namespace platform {

namespace {
std::atomic<int> g_plays{0};

// Does no bounds check; callers make sure the bytes exist. The bytes 10 00 00 00 read as 16.
std::uint32_t littleEndian(const std::string& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
    return v;
}
std::uint64_t bigEndian(const std::string& d, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
    return v;
}

bool isWav(const std::string& d) {
    return d.size() >= 44 && d.compare(0, 4, "RIFF") == 0 && d.compare(8, 4, "WAVE") == 0;
}
}  // namespace

double cafDuration(const std::string& data) {
    if (data.size() < 8 || data.compare(0, 4, "caff") != 0) return 0;
    double rate = 0;
    std::uint64_t bytesPerPacket = 0, framesPerPacket = 0;
    std::size_t at = 8;
    // Each chunk has a 4-byte type and an 8-byte big-endian size before its body; the first chunk
    // starts after the 8-byte file header.
    while (at + 12 <= data.size()) {
        std::uint64_t size = bigEndian(data, at + 4, 8);
        std::size_t body = at + 12;
        std::size_t left = data.size() - body;
        if (data.compare(at, 4, "desc") == 0 && size >= 32 && left >= 32) {
            std::uint64_t bits = bigEndian(data, body, 8);
            static_assert(sizeof rate == sizeof bits);
            std::memcpy(&rate, &bits, sizeof rate);
            if (data.compare(body + 8, 4, "lpcm") != 0) return 0;  // only linear PCM is played here
            bytesPerPacket = bigEndian(data, body + 16, 4);
            framesPerPacket = bigEndian(data, body + 20, 4);
        } else if (data.compare(at, 4, "data") == 0) {
            // Needs a desc chunk to have come first; a NaN rate also fails the range test.
            if (!(rate > 0 && rate < 1e6) || bytesPerPacket == 0 || framesPerPacket == 0 || left < 4) return 0;
            // A size of all ones (still recording) or past the end: what is there.
            std::uint64_t present = std::min<std::uint64_t>(size, left) - 4;  // less the edit count
            // Counts whole packets only. At 8000 Hz, with 2 bytes and 1 frame per packet, a data
            // size of 16004 leaves 16000 bytes, which is 8000 frames or 1.0 s.
            return static_cast<double>(present / bytesPerPacket * framesPerPacket) / rate;
        }
        // Stops before stepping past the end, which also keeps the offset sum from wrapping.
        if (size > left) return 0;
        at = body + static_cast<std::size_t>(size);
    }
    return 0;
}

double wavDuration(const std::string& data) {
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return 0;
    std::uint32_t bytesPerSecond = 0;
    std::size_t at = 12;
    while (at + 8 <= data.size()) {
        std::uint32_t size = littleEndian(data, at + 4, 4);
        // The byte rate sits 8 bytes into the format body. A data chunk that comes before any
        // format chunk yields 0.
        if (data.compare(at, 4, "fmt ") == 0 && size >= 16 && at + 8 + 16 <= data.size()) {
            bytesPerSecond = littleEndian(data, at + 8 + 8, 4);
        } else if (data.compare(at, 4, "data") == 0) {
            if (bytesPerSecond == 0) return 0;
            // A data chunk cut short (or of unknown size) plays what is there.
            std::size_t present = std::min<std::size_t>(size, data.size() - at - 8);
            // At 16000 bytes per second, a 32000-byte data chunk lasts 2.0 s.
            return static_cast<double>(present) / bytesPerSecond;
        }
        if (size > data.size() - at - 8) return 0;
        // Chunks are padded to an even size, so an odd size skips one extra byte.
        at += 8 + size + (size & 1);
    }
    return 0;
}

std::shared_ptr<AudioPlayer> AudioPlayer::withData(const std::string& data, bool* error) {
    auto player = std::make_shared<AudioPlayer>();
    player->data_ = data;
    // WAV, or CAF of linear PCM as the recorder writes it.
    double caf = isWav(data) ? 0 : cafDuration(data);
    // A WAV header alone makes the data playable even when its length can't be read; it then has
    // duration 0 and no scheduled end. A CAF counts only with a length above 0.
    player->playable_ = isWav(data) || caf > 0;
    player->duration_ = isWav(data) ? wavDuration(data) : caf;
    if (error) *error = !player->playable_;
    return player;
}

AudioPlayer::~AudioPlayer() {
    end_.cancel();
}

bool AudioPlayer::play() {
    if (!playable_) return false;
    if (playing_) return true;
    // A playback that ran to its end starts over, with its loop count reset; a paused one goes on.
    if (duration_ > 0 && position_ >= duration_) {
        position_ = 0;
        loopsPlayed_ = 0;
    }
    playing_ = true;
    startedAt_ = clock().now();
    // Counted on every start from stopped, including resumes after pause.
    ++g_plays;
    scheduleEnd();
    return true;
}

void AudioPlayer::scheduleEnd() {
    if (duration_ <= 0) return;
    // Held weakly, so a pending end does not keep the player alive; the destructor also cancels
    // it. A duration of 0 schedules nothing.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    end_ = callAfter(duration_ - position_, [weak] {
        if (auto self = weak.lock()) self->reachEnd();
    });
}

void AudioPlayer::reachEnd() {
    if (!playing_) return;
    // With numberOfLoops at 1, the first end restarts (loopsPlayed_ goes from 0 to 1) and the
    // second finishes, giving two passes. A negative value never finishes here.
    if (numberOfLoops >= 0 && loopsPlayed_ >= numberOfLoops) {
        finish(false);
        return;
    }
    ++loopsPlayed_;
    position_ = 0;
    startedAt_ = clock().now();
    scheduleEnd();
}

double AudioPlayer::currentTime() const {
    if (!playing_) return position_;
    double at = position_ + (clock().now() - startedAt_);
    return duration_ > 0 ? std::min(at, duration_) : at;
}

void AudioPlayer::pause() {
    if (!playing_) return;
    // The position is read before playing_ is cleared, since currentTime() depends on playing_.
    position_ = currentTime();
    playing_ = false;
    end_.cancel();
}

void AudioPlayer::stop() {
    pause();
}

void AudioPlayer::finish(bool decodeError) {
    if (!playing_) return;
    end_.cancel();
    playing_ = false;
    // Setting the position to duration_ on a normal end makes the next play() start over.
    position_ = decodeError ? currentTime() : duration_;
    // The delegate may drop the last other reference to this player.
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) {
        if (decodeError)
            d->audioPlayerDecodeErrorDidOccur(*this);
        else
            d->audioPlayerDidFinishPlaying(*this, true);
    }
}

void AudioPlayer::simulateFinish() {
    finish(false);
}

void AudioPlayer::simulateDecodeError() {
    finish(true);
}

int AudioPlayer::playsStarted() {
    return g_plays;
}

void AudioPlayer::reset() {
    g_plays = 0;
}

}  // namespace platform
