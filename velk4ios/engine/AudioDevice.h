// The audio devices of the voice engine. There is no sound card anywhere:
// a device hands the engine 10 ms of microphone samples at a time and takes
// 10 ms of played samples. SyntheticAudioDevice plays a tone or a buffer
// into the microphone and keeps the last minutes of what is played and
// recorded in memory (optionally feeding an echo of it back into the
// microphone); WavFileAudioDevice reads the microphone from a WAV file or a
// tone and streams what is played to another WAV file (or drops it): the
// device a call in the terminal uses.
//
// Devices are mono, 16-bit, at their own sample rate; the engine resamples.
// No device holds more than a bounded history, however long a call runs.
//
// Thread contract: Record10ms and Play10ms run on the engine's tick; the
// other operations may be called from any thread (the devices lock).
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int SampleRate() const = 0;
    virtual std::string Name() const = 0;
    // Fills SampleRate() / 100 samples with the next 10 ms of input.
    virtual void Record10ms(std::int16_t* samples) = 0;
    // Takes the next 10 ms of output (SampleRate() / 100 samples).
    virtual void Play10ms(const std::int16_t* samples) = 0;

    // What an engine gets when nobody gives it a device: what the factory
    // set makes (the application's calls: the terminal's device), else a
    // silent synthetic device at 16 kHz that keeps nothing.
    static std::shared_ptr<AudioDevice> CreateDefault();
    // Any thread; an empty factory restores the silent device.
    static void SetDefaultFactory(std::function<std::shared_ptr<AudioDevice>()> factory);
};

class SyntheticAudioDevice final : public AudioDevice {
public:
    // `historySeconds`: how much of what was played and recorded the device
    // keeps (the oldest samples go first).
    explicit SyntheticAudioDevice(int sampleRate = 16000, std::string name = "Synthetic", double historySeconds = 120);

    int SampleRate() const override { return rate_; }
    std::string Name() const override { return name_; }
    void Record10ms(std::int16_t* samples) override;
    void Play10ms(const std::int16_t* samples) override;

    // The microphone hears a sine of `hz` at `amplitude` (of 32767) for
    // `seconds` (0: without end), then silence.
    void SetTone(double hz, double amplitude, double seconds = 0);
    // The microphone hears `samples`, once or over and over.
    void SetInput(std::vector<std::int16_t> samples, bool loop = false);
    // What is played comes back into the microphone `delayMs` later, scaled by `gain`.
    void SetEcho(double gain, int delayMs);

    // The kept history (at most `historySeconds`) of what was played and of
    // what the microphone delivered.
    std::vector<std::int16_t> Played() const;
    std::vector<std::int16_t> Recorded() const;
    // Forgets what was played and recorded so far.
    void ClearHistory();

private:
    void Trim();

    const int rate_;
    const std::string name_;
    const std::size_t keep_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> input_;
    bool loop_ = false;
    std::size_t position_ = 0;
    double toneHz_ = 0, toneAmplitude_ = 0;
    std::int64_t toneSamples_ = 0, toneEnd_ = 0;
    double echoGain_ = 0;
    std::size_t echoDelay_ = 0;
    std::deque<std::int16_t> played_;
    std::deque<std::int16_t> recorded_;
    std::uint64_t playedTotal_ = 0, recordedTotal_ = 0;  // samples since the start
};

class WavFileAudioDevice final : public AudioDevice {
public:
    // Reads the microphone from `inputPath` (silence after its end, or from
    // its start again with `loop`); streams the played samples to
    // `outputPath` (none when empty), whose header is complete after each
    // Flush and when the device goes away.
    WavFileAudioDevice(const std::string& inputPath, const std::string& outputPath, bool loop = false);
    // The microphone hears a sine of `hz` at `amplitude` (of 32767) without
    // end, at 16 kHz; the output as above.
    static std::shared_ptr<WavFileAudioDevice> WithTone(double hz, double amplitude, const std::string& outputPath);
    ~WavFileAudioDevice() override;

    bool ok() const { return ok_; }
    int SampleRate() const override { return rate_; }
    std::string Name() const override { return "WAV file"; }
    void Record10ms(std::int16_t* samples) override;
    void Play10ms(const std::int16_t* samples) override;
    bool Flush();

private:
    WavFileAudioDevice() = default;
    void OpenOutput(const std::string& outputPath);

    std::mutex mutex_;
    std::vector<std::int16_t> input_;
    std::size_t position_ = 0;
    bool loop_ = false;
    double toneHz_ = 0, toneAmplitude_ = 0;
    std::uint64_t toneSamples_ = 0;
    int rate_ = 16000;
    bool ok_ = false;
    std::ofstream output_;
    std::uint32_t outputSamples_ = 0;
    bool outputFailed_ = false;
};

namespace wav {
// Reads a mono or stereo (left channel taken) 16-bit PCM, mu-law or A-law WAV file.
bool Read(const std::string& path, std::vector<std::int16_t>* samples, int* sampleRate);
// The 44-byte header of a mono 16-bit PCM file of `samples` samples.
std::string Header(std::uint32_t samples, int sampleRate);
// Writes mono 16-bit PCM, or mu-law when `mulaw` is set.
bool Write(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate, bool mulaw = false);
}  // namespace wav
