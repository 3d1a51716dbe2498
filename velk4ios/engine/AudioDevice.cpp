/*
 * Stands in for a sound card: a process-wide factory, guarded by a mutex, picks the device an
 * engine gets by default, and a silent synthetic device is the fallback. SyntheticAudioDevice
 * builds microphone samples from a tone or a buffer and mixes in a delayed copy of what was
 * played. It keeps both directions in deques that Trim bounds after every Record10ms and Play10ms.
 * WavFileAudioDevice reads the microphone from a WAV file or a tone, and streams what is played
 * behind a placeholder header that Flush rewrites with the real length. The wav functions parse
 * and build the RIFF layout; each device's mutex guards all of its state.
 */
#include "velk4ios/engine/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>

#include "velk4ios/engine/G711.h"

namespace {

// A function-local static is constructed on its first call, whatever order other statics are
// initialized in.
std::mutex& factoryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<std::shared_ptr<AudioDevice>()>& defaultFactory() {
    static std::function<std::shared_ptr<AudioDevice>()> factory;
    return factory;
}

}  // namespace

std::shared_ptr<AudioDevice> AudioDevice::CreateDefault() {
    // The factory is copied under the lock and called after the lock is released, so a factory
    // that itself calls SetDefaultFactory does not block on this mutex.
    std::function<std::shared_ptr<AudioDevice>()> factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = defaultFactory();
    }
    if (factory) {
        // A factory that returns null also falls through to the silent device.
        if (auto device = factory()) return device;
    }
    // Nobody reads what the default device played: it keeps nothing.
    return std::make_shared<SyntheticAudioDevice>(16000, "Default", 0);
}

void AudioDevice::SetDefaultFactory(std::function<std::shared_ptr<AudioDevice>()> factory) {
    std::lock_guard lock(factoryMutex());
    defaultFactory() = std::move(factory);
}

// keep_ is the history in samples: 120 s at 16 kHz gives 1,920,000, and a negative duration keeps
// nothing.
SyntheticAudioDevice::SyntheticAudioDevice(int sampleRate, std::string name, double historySeconds)
    : rate_(sampleRate),
      name_(std::move(name)),
      keep_(static_cast<std::size_t>(std::max(0.0, historySeconds) * sampleRate)) {}

void SyntheticAudioDevice::SetTone(double hz, double amplitude, double seconds) {
    std::lock_guard lock(mutex_);
    // Clearing the buffered input and restarting the sample count makes the sine start again at
    // phase zero.
    input_.clear();
    toneHz_ = hz;
    toneAmplitude_ = amplitude;
    toneSamples_ = 0;
    // A toneEnd_ of -1 means endless; 2 s at 16 kHz gives 32000, so samples 0 to 31999 sound.
    toneEnd_ = seconds > 0 ? static_cast<std::int64_t>(seconds * rate_) : -1;
}

void SyntheticAudioDevice::SetInput(std::vector<std::int16_t> samples, bool loop) {
    std::lock_guard lock(mutex_);
    // Setting toneHz_ to zero is what makes Record10ms read the buffer instead of the sine.
    toneHz_ = 0;
    input_ = std::move(samples);
    loop_ = loop;
    position_ = 0;
}

void SyntheticAudioDevice::SetEcho(double gain, int delayMs) {
    std::lock_guard lock(mutex_);
    echoGain_ = gain;
    // The delay is converted to samples, so 50 ms at 16 kHz is 800; a gain of zero or below
    // switches the echo off, since every use checks echoGain_ > 0.
    echoDelay_ = static_cast<std::size_t>(delayMs) * static_cast<std::size_t>(rate_) / 1000;
}

void SyntheticAudioDevice::Record10ms(std::int16_t* samples) {
    std::lock_guard lock(mutex_);
    const int n = rate_ / 100;
    const auto count = static_cast<std::size_t>(n);
    // The echo of each sample: what was played echoDelay_ samples before
    // it, while kept (nothing is played while recording), else silence.
    std::vector<std::int16_t> echo(count, 0);
    if (echoGain_ > 0) {
        // These are absolute sample indices: played_ holds played samples playedFrom up to
        // playedTotal_ - 1, and this block records first up to first + n - 1. Recorded sample i
        // echoes played sample first + i - delay, so only i in [from, to) has a source. For
        // example, at 16 kHz with delay 800, first 1000, playedTotal_ 1000 and 1000 kept give
        // playedFrom 0, from 0 and to 160, and the copy starts at deque index 200.
        const auto first = static_cast<std::int64_t>(recordedTotal_);
        const auto delay = static_cast<std::int64_t>(echoDelay_);
        const auto playedFrom = static_cast<std::int64_t>(playedTotal_ - played_.size());
        const std::int64_t from = std::max<std::int64_t>(0, playedFrom + delay - first);
        const std::int64_t to = std::min<std::int64_t>(n, static_cast<std::int64_t>(playedTotal_) + delay - first);
        // from is not below to when nothing old enough has been played yet; at the very start from
        // is 800 and to is 160, so the echo stays silent.
        if (from < to) {
            auto source = played_.begin() + (first + from - delay - playedFrom);
            std::copy(source, source + (to - from), echo.begin() + from);
        }
    }
    // The samples from locals only: a member read per sample is costly in
    // the sanitized builds.
    const double rate = rate_, toneHz = toneHz_, toneAmplitude = toneAmplitude_, echoGain = echoGain_;
    const std::int64_t toneEnd = toneEnd_;
    std::int64_t toneSamples = toneSamples_;
    const std::vector<std::int16_t>& input = input_;
    std::size_t position = position_;
    const bool loop = loop_;
    for (std::size_t i = 0; i < count; ++i) {
        double v = 0;
        if (toneHz > 0) {
            // After a timed tone ends, the counter keeps running but the output is silence; the
            // tone branch takes precedence over any buffered input.
            if (toneEnd < 0 || toneSamples < toneEnd)
                v = toneAmplitude * std::sin(2 * std::numbers::pi * toneHz * static_cast<double>(toneSamples) / rate);
            ++toneSamples;
        } else if (position < input.size()) {
            v = input[position++];
            // A looping buffer wraps at its end; an unlooped one leaves position at the size, so
            // every later block is silent.
            if (loop && position == input.size()) position = 0;
        }
        if (echoGain > 0) v += echoGain * echo[i];
        // Signal plus echo can exceed 16 bits, so the sum is clamped before rounding.
        v = std::clamp(v, -32768.0, 32767.0);
        samples[i] = static_cast<std::int16_t>(std::lround(v));
    }
    toneSamples_ = toneSamples;
    position_ = position;
    recordedTotal_ += count;
    // What was delivered, echo included, enters the recorded history, which Trim then bounds.
    recorded_.insert(recorded_.end(), samples, samples + n);
    Trim();
}

void SyntheticAudioDevice::Play10ms(const std::int16_t* samples) {
    std::lock_guard lock(mutex_);
    played_.insert(played_.end(), samples, samples + rate_ / 100);
    playedTotal_ += static_cast<std::uint64_t>(rate_ / 100);
    Trim();
}

void SyntheticAudioDevice::Trim() {
    // The echo needs what was played echoDelay_ samples ago, whatever is kept.
    std::size_t keepPlayed = echoGain_ > 0 ? std::max(keep_, echoDelay_ + static_cast<std::size_t>(rate_)) : keep_;
    if (played_.size() > keepPlayed) played_.erase(played_.begin(), played_.end() - static_cast<long>(keepPlayed));
    if (recorded_.size() > keep_) recorded_.erase(recorded_.begin(), recorded_.end() - static_cast<long>(keep_));
}

std::vector<std::int16_t> SyntheticAudioDevice::Played() const {
    std::lock_guard lock(mutex_);
    // Only the newest keep_ samples are returned, which hides those kept for the echo alone.
    std::size_t n = std::min(played_.size(), keep_);
    return {played_.end() - static_cast<long>(n), played_.end()};
}

std::vector<std::int16_t> SyntheticAudioDevice::Recorded() const {
    std::lock_guard lock(mutex_);
    return {recorded_.begin(), recorded_.end()};
}

void SyntheticAudioDevice::ClearHistory() {
    std::lock_guard lock(mutex_);
    // Deques and totals are reset together, because Record10ms derives the start of played_ as
    // playedTotal_ minus its size, so the two must agree.
    played_.clear();
    recorded_.clear();
    // Echo arithmetic restarts from here.
    playedTotal_ = recordedTotal_ = 0;
}

WavFileAudioDevice::WavFileAudioDevice(const std::string& inputPath, const std::string& outputPath, bool loop)
    : loop_(loop) {
    ok_ = wav::Read(inputPath, &input_, &rate_);
    // A rate must give a whole number of samples per 10 ms and be at most 48 kHz, which fits the
    // 480-sample buffer in Play10ms. A rejected file leaves a silent 16 kHz device with ok()
    // false, and the output is still opened.
    if (!ok_ || rate_ < 8000 || rate_ > 48000 || rate_ % 100 != 0) {
        ok_ = false;
        rate_ = 16000;
        input_.clear();
    }
    OpenOutput(outputPath);
}

std::shared_ptr<WavFileAudioDevice> WavFileAudioDevice::WithTone(double hz, double amplitude,
                                                                 const std::string& outputPath) {
    // Built through the private default constructor, so the rate stays 16000 and the input stays
    // empty.
    std::shared_ptr<WavFileAudioDevice> device(new WavFileAudioDevice());
    device->toneHz_ = hz;
    device->toneAmplitude_ = amplitude;
    device->ok_ = true;
    device->OpenOutput(outputPath);
    return device;
}

void WavFileAudioDevice::OpenOutput(const std::string& outputPath) {
    // With an empty path nothing is opened, and Play10ms drops every block.
    if (outputPath.empty()) return;
    output_.open(outputPath, std::ios::binary | std::ios::trunc);
    // A header that claims zero samples fills the first 44 bytes until Flush writes the real
    // count.
    if (output_) output_ << wav::Header(0, rate_);
    outputFailed_ = !output_;
}

WavFileAudioDevice::~WavFileAudioDevice() {
    Flush();
}

void WavFileAudioDevice::Record10ms(std::int16_t* samples) {
    std::lock_guard lock(mutex_);
    const auto n = static_cast<std::size_t>(rate_ / 100);
    if (toneHz_ > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            // The phase counter runs modulo one second, so t stays in [0, 1) and keeps its
            // precision over long calls; for a whole-number hz the sine continues without a jump
            // at each wrap.
            double t = static_cast<double>(toneSamples_++ % static_cast<std::uint64_t>(rate_)) / rate_;
            samples[i] =
                static_cast<std::int16_t>(std::lround(toneAmplitude_ * std::sin(2 * std::numbers::pi * toneHz_ * t)));
        }
        return;
    }
    // The file's samples a run at a time, from its start again when it loops,
    // then silence.
    for (std::size_t i = 0; i < n;) {
        // Empty input never wraps, which stops this loop from spinning. Example: with 250 samples,
        // position 200 and loop set, 50 samples are copied, position wraps to 0, and 110 more fill
        // the block.
        if (position_ >= input_.size() && loop_ && !input_.empty()) position_ = 0;
        if (position_ >= input_.size()) {
            std::fill(samples + i, samples + n, std::int16_t{0});
            break;
        }
        std::size_t run = std::min(n - i, input_.size() - position_);
        std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(position_), run, samples + i);
        position_ += run;
        i += run;
    }
}

void WavFileAudioDevice::Play10ms(const std::int16_t* samples) {
    std::lock_guard lock(mutex_);
    if (!output_.is_open() || outputFailed_) return;
    int n = rate_ / 100;
    // A WAV file holds at most 4 GiB of data: the output stops there.
    if (outputSamples_ > (0xFFFFFFFFu - 44) / 2 - static_cast<std::uint32_t>(n)) return;
    // Samples are written little-endian byte by byte, whatever the host's byte order; 480 samples
    // covers 48 kHz, the highest rate the constructor accepts.
    char bytes[2 * 480];
    for (int i = 0; i < n; ++i) {
        auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(v);
        bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    output_.write(bytes, 2 * n);
    outputSamples_ += static_cast<std::uint32_t>(n);
    // After a write error the device stops writing, and Flush reports false.
    if (!output_) outputFailed_ = true;
}

bool WavFileAudioDevice::Flush() {
    std::lock_guard lock(mutex_);
    if (!output_.is_open() || outputFailed_) return false;
    // The header is rewritten in place at offset 0 and the stream is put back at its end, so later
    // blocks keep appending.
    auto end = output_.tellp();
    output_.seekp(0);
    output_ << wav::Header(outputSamples_, rate_);
    output_.seekp(end);
    output_.flush();
    if (!output_) outputFailed_ = true;
    return !outputFailed_;
}

namespace wav {

namespace {

std::uint32_t le32(const unsigned char* p) {
    // p[3] is widened to 32 bits before the 24-bit shift, so a set top bit does not land in the
    // sign of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

}  // namespace

bool Read(const std::string& path, std::vector<std::int16_t>* samples, int* sampleRate) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The whole file is read into memory before parsing.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t size = data.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    int format = 0, channels = 0, bits = 0, rate = 0;
    bool haveFormat = false;
    std::size_t at = 12;
    // RIFF chunks follow one another from byte 12, each being an id, a little-endian size and a
    // body padded to even length.
    while (at + 8 <= size) {
        std::uint32_t chunkSize = le32(p + at + 4);
        std::size_t body = at + 8;
        // A size that runs beyond the file is clipped to what remains, so a truncated data chunk
        // yields the samples present.
        if (chunkSize > size - body) chunkSize = static_cast<std::uint32_t>(size - body);
        // In the fmt chunk, the format tag sits at body offset 0, channels at 2, rate at 4 and
        // bits per sample at 14; a clipped size of at least 16 keeps these reads inside the file.
        if (std::memcmp(p + at, "fmt ", 4) == 0 && chunkSize >= 16) {
            format = le16(p + body);
            channels = le16(p + body + 2);
            rate = static_cast<int>(le32(p + body + 4));
            bits = le16(p + body + 14);
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0 && haveFormat) {
            // A data chunk seen before any fmt chunk is skipped like any other chunk; here zero
            // channels or a non-positive rate fails the read.
            if (channels < 1 || rate <= 0) return false;
            samples->clear();
            // Tag 1 is PCM; only the first 16-bit sample of each frame is kept, which is the left
            // channel of stereo.
            if (format == 1 && bits == 16) {
                std::size_t frame = 2 * static_cast<std::size_t>(channels);
                for (std::size_t i = 0; i + frame <= chunkSize; i += frame) {
                    samples->push_back(static_cast<std::int16_t>(le16(p + body + i)));
                }
            } else if ((format == 6 || format == 7) && bits == 8) {
                // Tags 6 and 7 are A-law and mu-law, one byte per channel, and each kept byte is
                // expanded through g711.
                for (std::size_t i = 0; i + static_cast<std::size_t>(channels) <= chunkSize;
                     i += static_cast<std::size_t>(channels)) {
                    samples->push_back(format == 7 ? g711::UlawToLinear(p[body + i]) : g711::AlawToLinear(p[body + i]));
                }
            } else {
                return false;
            }
            *sampleRate = rate;
            // sampleRate is written only when the read succeeds.
            return true;
        }
        // An odd chunk size is followed by one pad byte.
        at = body + chunkSize + (chunkSize & 1);
    }
    // Reaching the end without a data chunk after a fmt chunk is a failure.
    return false;
}

std::string Header(std::uint32_t samples, int sampleRate) {
    std::string out = "RIFF";
    // The RIFF size is 36 plus the data bytes, followed by a 16-byte fmt chunk: PCM tag 1, one
    // channel, the rate, a byte rate of rate * 2, block align 2 and 16 bits. For example, 1000
    // samples give 2000 data bytes and a RIFF size of 2036.
    std::uint32_t dataSize = samples * 2;
    put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataSize);
    return out;
}

bool Write(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate, bool mulaw) {
    std::string out = "RIFF";
    // This uses the same 44-byte layout as Header, but mu-law takes format tag 7 and one byte per
    // sample, which halves the byte rate and block align.
    std::uint32_t bytesPerSample = mulaw ? 1 : 2;
    auto dataSize = static_cast<std::uint32_t>(samples.size() * bytesPerSample);
    put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, mulaw ? 7 : 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate) * bytesPerSample);
    put16(out, static_cast<std::uint16_t>(bytesPerSample));
    put16(out, static_cast<std::uint16_t>(8 * bytesPerSample));
    out += "data";
    put32(out, dataSize);
    for (std::int16_t s : samples) {
        if (mulaw) {
            out.push_back(static_cast<char>(g711::LinearToUlaw(s)));
        } else {
            put16(out, static_cast<std::uint16_t>(s));
        }
    }
    // The file is built in memory and written in one call; the result is the stream's state after
    // the write.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace wav
