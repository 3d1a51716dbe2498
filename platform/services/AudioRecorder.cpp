/*
 * Simulates a microphone and a CAF file recorder. AudioInput sets a process-wide input that is
 * read one sample at a time by index. Each AudioRecorder turns elapsed clock time into a sample
 * count, pulls that many samples from the input and appends them to its file. record() must come
 * first: it truncates the file and writes a header with the data size left unknown. catchUp(),
 * driven by updateMeters() and stop(), appends whole blocks, and stop() writes the rest and
 * patches the size in place.
 */
#include "platform/services/AudioRecorder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <optional>

#include "platform/Clock.h"
#include "platform/ThreadSafety.h"

namespace platform {

namespace {

// 4000 samples, half a second at 8 kHz; only multiples of this reach the file before stop().
constexpr std::size_t kBlockSamples = AudioInput::kSampleRate / 2;  // written while recording
// 800 samples: the 0.1 s window the meters measure.
constexpr std::size_t kMeterSamples = AudioInput::kSampleRate / 10;
constexpr std::size_t kFreeChunkSize = 16;
// Where the data chunk's 8-byte size sits: "caff" header, "desc" chunk,
// "free" chunk, then the data chunk's type.
constexpr std::size_t kDataSizeOffset = 8 + (12 + 32) + (12 + kFreeChunkSize) + 4;

// Counts successful record() calls across all recorders; only reset() sets it back to zero.
std::atomic<int> g_recordings{0};

// What every recorder hears, shared by the whole process; fields change only under mutex, so
// sample() never sees a half-changed input.
struct InputState {
    Mutex mutex;
    enum class Kind { Silence, Tone, File };
    Kind kind GUARDED_BY(mutex) = Kind::Silence;
    double frequency GUARDED_BY(mutex) = 0;
    double amplitude GUARDED_BY(mutex) = 0;
    std::vector<std::int16_t> file GUARDED_BY(mutex);
};

// Built on first use, so it exists before any AudioInput call whatever the static initialisation
// order.
InputState& input() {
    static InputState state;
    return state;
}

// Appends the low `bytes` bytes of v, most significant first; v = 32 with bytes = 8 gives seven
// zero bytes, then 0x20.
void putBigEndian(std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads `bytes` bytes at `at` as a little-endian number by folding from the last byte down; bytes
// 0x10, 0x27 give 0x2710 = 10000. The caller keeps at + bytes within d.
std::uint32_t readLittle(const std::string& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
    return v;
}

// The header is 96 bytes: an 8-byte file header, a 44-byte "desc" chunk, a 28-byte "free" chunk of
// zeros, the 12-byte "data" chunk head, then the 4-byte edit count that the data size includes.
// The size field sits at byte 84, which must equal kDataSizeOffset.
std::string cafHeader() {
    std::string h = "caff";
    putBigEndian(h, 1, 2);  // version
    putBigEndian(h, 0, 2);  // flags
    h += "desc";
    putBigEndian(h, 32, 8);
    double rate = AudioInput::kSampleRate;
    std::uint64_t rateBits = 0;
    static_assert(sizeof rate == sizeof rateBits);
    // The rate is stored as the raw bits of a double, copied rather than converted to an integer.
    std::memcpy(&rateBits, &rate, sizeof rate);
    putBigEndian(h, rateBits, 8);
    h += "lpcm";
    putBigEndian(h, 2, 4);   // little-endian integers
    putBigEndian(h, 2, 4);   // bytes per packet
    putBigEndian(h, 1, 4);   // frames per packet
    putBigEndian(h, 1, 4);   // channels
    putBigEndian(h, 16, 4);  // bits per channel
    h += "free";
    putBigEndian(h, kFreeChunkSize, 8);
    h.append(kFreeChunkSize, '\0');
    h += "data";
    // All ones marks the size as unknown until stop() overwrites these 8 bytes.
    putBigEndian(h, ~std::uint64_t{0}, 8);  // size unknown until the end
    putBigEndian(h, 0, 4);                  // edit count
    return h;
}

// 16-bit PCM of a WAV file as 8 kHz mono; nothing when it is not one.
std::optional<std::vector<std::int16_t>> wavSamples(const std::string& d) {
    // Walks the chunks from byte 12. A "fmt " chunk must come before "data"; otherwise format is
    // still 0 at the data chunk and nothing is returned.
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) return std::nullopt;
    std::uint32_t channels = 0, rate = 0, bits = 0, format = 0;
    for (std::size_t at = 12; at + 8 <= d.size();) {
        std::uint32_t size = readLittle(d, at + 4, 4);
        std::size_t body = at + 8;
        // Clamps a chunk that claims more than the file holds, so a truncated data chunk yields
        // the frames actually present.
        std::size_t present = std::min<std::size_t>(size, d.size() - body);
        if (d.compare(at, 4, "fmt ") == 0 && present >= 16) {
            format = readLittle(d, body, 2);
            channels = readLittle(d, body + 2, 2);
            rate = readLittle(d, body + 4, 4);
            bits = readLittle(d, body + 14, 2);
        } else if (d.compare(at, 4, "data") == 0) {
            if (format != 1 || bits != 16 || channels == 0 || rate == 0) return std::nullopt;
            // One 16-bit sample per channel per frame; a trailing partial frame is dropped.
            std::size_t frames = present / (2 * channels);
            std::vector<std::int16_t> mono(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                long sum = 0;
                for (std::uint32_t c = 0; c < channels; ++c)
                    sum += static_cast<std::int16_t>(readLittle(d, body + (f * channels + c) * 2, 2));
                // Channels are averaged with truncation toward zero: a stereo frame of 3 and -2
                // gives 0.
                mono[f] = static_cast<std::int16_t>(sum / static_cast<long>(channels));
            }
            if (rate == AudioInput::kSampleRate) return mono;
            // Resamples by taking the source frame at or before each output time. At 16000 Hz, 100
            // frames give 50 samples, and sample i comes from frame 2i.
            std::vector<std::int16_t> out(frames * AudioInput::kSampleRate / rate);
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = mono[std::min(frames - 1, i * rate / AudioInput::kSampleRate)];
            return out;
        }
        // A chunk running past the end stops the walk; otherwise the next chunk starts after the
        // body plus a pad byte when the size is odd.
        if (size > d.size() - body) break;
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// Decibels over the last kMeterSamples before `end`: root mean square, or the largest magnitude
// when `peak`. Samples are scaled to -1..1, so -32768 gives 0 dB and a half-amplitude sine's RMS
// is about -9 dB. No samples, or zero level, gives the -160 floor.
double powerOf(const std::vector<std::int16_t>& s, std::size_t end, bool peak) {
    std::size_t begin = end > kMeterSamples ? end - kMeterSamples : 0;
    if (begin == end) return -160;
    double acc = 0;
    for (std::size_t i = begin; i < end; ++i) {
        double v = s[i] / 32768.0;
        acc = peak ? std::max(acc, std::abs(v)) : acc + v * v;
    }
    double level = peak ? acc : std::sqrt(acc / static_cast<double>(end - begin));
    return level <= 0 ? -160 : std::max(-160.0, 20 * std::log10(level));
}

}  // namespace

void AudioInput::useSilence() {
    MutexLock lock(input().mutex);
    input().kind = InputState::Kind::Silence;
    input().file.clear();
}

void AudioInput::useTone(double frequency, double amplitude) {
    MutexLock lock(input().mutex);
    input().kind = InputState::Kind::Tone;
    input().frequency = frequency;
    input().amplitude = std::clamp(amplitude, 0.0, 1.0);
}

// A valid 16-bit PCM WAV file is converted, and any other RIFF file is refused with the input
// unchanged. Anything else is taken as bare samples, dropping an odd last byte, so an empty file
// is heard as silence.
bool AudioInput::useFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    if (auto wav = wavSamples(data)) {
        samples = std::move(*wav);
    } else if (data.compare(0, 4, "RIFF") == 0) {
        return false;  // a WAV file of another format
    } else {
        samples.resize(data.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(readLittle(data, 2 * i, 2));
    }
    MutexLock lock(input().mutex);
    input().kind = InputState::Kind::File;
    input().file = std::move(samples);
    return true;
}

// Computed from the index, so each recording starts its tone at phase zero and its file at the
// first sample.
std::int16_t AudioInput::sample(std::size_t index) {
    auto& s = input();
    MutexLock lock(s.mutex);
    switch (s.kind) {
        case InputState::Kind::Silence:
            return 0;
        case InputState::Kind::Tone: {
            double t = static_cast<double>(index) / kSampleRate;
            // At amplitude 1 the tone peaks at ±32767.
            return static_cast<std::int16_t>(
                std::lround(s.amplitude * 32767 * std::sin(2 * std::numbers::pi * s.frequency * t)));
        }
        case InputState::Kind::File:
            return index < s.file.size() ? s.file[index] : 0;
    }
    return 0;
}

std::shared_ptr<AudioRecorder> AudioRecorder::withURL(const std::string& path, const AudioRecordSettings& settings,
                                                      bool* error) {
    // `error` may be null; when given, it is set on success too.
    bool supported = settings.sampleRate == AudioInput::kSampleRate && settings.numberOfChannels == 1 &&
                     settings.bitDepth == 16 && !settings.isBigEndian && !settings.isFloat &&
                     !settings.isNonInterleaved && !path.empty();
    if (error) *error = !supported;
    if (!supported) return nullptr;
    auto recorder = std::shared_ptr<AudioRecorder>(new AudioRecorder());
    recorder->path_ = path;
    return recorder;
}

AudioRecorder::~AudioRecorder() {
    // Completes the file if the recorder dies mid-recording.
    if (recording_) stop();
}

bool AudioRecorder::prepareToRecord() {
    return !path_.empty();
}

// A call while recording keeps the running recording. Otherwise the file, buffer and write
// position all start over, so input is heard again from index 0.
bool AudioRecorder::record() {
    if (recording_) return true;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << cafHeader();
    if (!out) return false;
    samples_.clear();
    written_ = 0;
    recording_ = true;
    startedAt_ = clock().now();
    ++g_recordings;
    return true;
}

// target = floor(elapsed × 8000 + 0.01); the 0.01 absorbs rounding in the large clock values, so
// 1.2999999 s gives 10400 samples, not 10399. Of those 10400, only whole blocks are written: 8000
// go to the file and 2400 wait.
void AudioRecorder::catchUp() {
    if (!recording_) return;
    double elapsed = std::max(0.0, clock().now() - startedAt_);
    // The clock counts seconds since 1970, good to a microsecond or so.
    auto target = static_cast<std::size_t>(std::floor(elapsed * AudioInput::kSampleRate + 0.01));
    samples_.reserve(target);
    while (samples_.size() < target) samples_.push_back(AudioInput::sample(samples_.size()));
    writeSamples(samples_.size() / kBlockSamples * kBlockSamples);
}

// Appends samples [written_, upTo) low byte first. This relies on the file already holding the
// header and the first written_ samples.
void AudioRecorder::writeSamples(std::size_t upTo) {
    if (upTo <= written_) return;
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    std::string bytes;
    bytes.reserve((upTo - written_) * 2);
    for (std::size_t i = written_; i < upTo; ++i) {
        auto v = static_cast<std::uint16_t>(samples_[i]);
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    }
    out << bytes;
    written_ = upTo;
}

// Catches up to the current clock, writes the partial block, then reopens the file without
// truncation so only the 8 size bytes change. The size is 4 plus 2 per sample: 8000 samples give
// 16004.
void AudioRecorder::stop() {
    if (!recording_) return;
    catchUp();
    writeSamples(samples_.size());
    recording_ = false;
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    if (file) {
        std::string size;
        putBigEndian(size, 4 + 2 * static_cast<std::uint64_t>(written_), 8);
        file.seekp(static_cast<std::streamoff>(kDataSizeOffset));
        file.write(size.data(), static_cast<std::streamsize>(size.size()));
    }
}

bool AudioRecorder::deleteRecording() {
    // Clears the flag without writing the tail; removal errors go to ec and the result is false.
    recording_ = false;
    std::error_code ec;
    return std::filesystem::remove(path_, ec);
}

double AudioRecorder::currentTime() const {
    // Clock-based, so it can run ahead of the samples catchUp() has gathered.
    return recording_ ? std::max(0.0, clock().now() - startedAt_) : 0;
}

void AudioRecorder::updateMeters() {
    // Catches up even with metering off, so blocks keep reaching the file.
    catchUp();
    if (!meteringEnabled) return;
    averagePower_ = powerOf(samples_, samples_.size(), false);
    peakPower_ = powerOf(samples_, samples_.size(), true);
}

double AudioRecorder::averagePowerForChannel(int channel) const {
    // Mono: any channel but 0, or metering off, reads the -160 floor.
    return channel == 0 && meteringEnabled ? averagePower_ : -160;
}

double AudioRecorder::peakPowerForChannel(int channel) const {
    return channel == 0 && meteringEnabled ? peakPower_ : -160;
}

int AudioRecorder::recordingsStarted() {
    return g_recordings;
}

void AudioRecorder::reset() {
    g_recordings = 0;
    AudioInput::reset();
}

}  // namespace platform
