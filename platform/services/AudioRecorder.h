// Stand-in for the platform's audio recorder: records linear PCM at 8000
// samples per second, one channel, 16-bit little-endian integers, into a CAF
// file (chunks "desc", "free", "data", as the system's recorder writes them).
//
// What the microphone hears is set process-wide with AudioInput: silence
// (the default), a generated tone, or the samples of a sound file (a WAV file
// of 16-bit PCM, mixed to one channel and resampled to 8 kHz, or bare 8 kHz
// 16-bit little-endian samples); every recording hears its input from the
// start, and silence once a file has run out. The recording follows the
// process clock: after record(), each second of clock time is 8000 samples.
// Like the system's recorder the file is written in blocks of half a second
// while recording, and only stop() writes the last samples and the data
// chunk's final size: a file read before stop() lacks the tail.
//
// Metering: after updateMeters(), averagePowerForChannel(0) is the power in
// decibels (0 at full scale, -160 for silence) of the last 0.1 s recorded.
//
// Main thread only (the clock drives it; no thread of its own).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioRecordSettings {
    double sampleRate = 8000;
    int numberOfChannels = 1;
    int bitDepth = 16;
    bool isBigEndian = false;
    bool isFloat = false;
    bool isNonInterleaved = false;
};

// What the microphone hears.
class AudioInput {
public:
    static constexpr int kSampleRate = 8000;

    static void useSilence();
    // A sine of `frequency` Hz at `amplitude` (0…1 of full scale).
    static void useTone(double frequency, double amplitude);
    // The samples of a WAV or bare-PCM file; false (input unchanged) when
    // the file cannot be read or is not 16-bit PCM.
    static bool useFile(const std::string& path);
    // Sample `index` (8 kHz) of what is heard from the start of a recording.
    static std::int16_t sample(std::size_t index);
    static void reset() { useSilence(); }
};

class AudioRecorder {
public:
    // A recorder writing to `path`; nothing (and `error` set) when the
    // settings ask for another format than 8 kHz mono 16-bit little-endian
    // interleaved integers.
    static std::shared_ptr<AudioRecorder> withURL(const std::string& path, const AudioRecordSettings& settings,
                                                  bool* error);
    ~AudioRecorder();

    bool meteringEnabled = false;

    bool prepareToRecord();
    // Starts recording into a fresh file; false when the file cannot be made.
    bool record();
    // Ends the recording and completes the file.
    void stop();
    bool isRecording() const { return recording_; }
    // Stops and removes the file; false when there was none.
    bool deleteRecording();
    // Seconds recorded so far; 0 when not recording.
    double currentTime() const;
    const std::string& url() const { return path_; }

    void updateMeters();
    double averagePowerForChannel(int channel) const;
    double peakPowerForChannel(int channel) const;

    // Recorders made and recordings started in the process (tests).
    static int recordingsStarted();
    static void reset();

private:
    AudioRecorder() = default;
    void catchUp();
    void writeSamples(std::size_t upTo);

    std::string path_;
    bool recording_ = false;
    double startedAt_ = 0;
    std::vector<std::int16_t> samples_;
    std::size_t written_ = 0;
    double averagePower_ = -160;
    double peakPower_ = -160;
};

}  // namespace platform
