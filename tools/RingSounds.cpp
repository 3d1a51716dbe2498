/*
 * Synthesises the two call sounds as 16-bit samples at kSampleRate and writes each as a WAV file.
 * Each tone is built by appending faded bursts and zero-filled silences in order. writeAll creates
 * the "voip" folder first, then writes the ring and the ring-back in turn, stopping at the first
 * failure.
 */
#include "tools/RingSounds.h"

#include <cmath>
#include <numbers>

#include "platform/AppHome.h"
#include "velk4ios/engine/AudioDevice.h"

namespace ringsounds {

namespace {

constexpr double kAmplitude = 9000;
constexpr double kFadeSeconds = 0.005;  // no click at the edges of a burst

std::size_t samplesOf(double seconds) {
    // Rounds to whole samples, so 0.15 s gives 1200 samples at 8 kHz.
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

// Appends `seconds` of the sum of `tone(t)` (t from the burst's start),
// faded in and out.
template <typename Tone>
void burst(std::vector<std::int16_t>& out, double seconds, Tone tone) {
    std::size_t n = samplesOf(seconds);
    // The fade lasts 0.005 × 8000 = 40 samples.
    double fade = kFadeSeconds * kSampleRate;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // The gain rises linearly from 0 at the first sample and falls to 0 at the last. For
        // example, sample 20 gets 0.5, and everything from sample 40 to n−41 gets 1.
        double edge = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(n - 1 - i) / fade});
        out.push_back(static_cast<std::int16_t>(std::lround(kAmplitude * edge * tone(t))));
    }
}

void silence(std::vector<std::int16_t>& out, double seconds) {
    out.insert(out.end(), samplesOf(seconds), 0);
}

double sine(double hz, double t) {
    return std::sin(2 * std::numbers::pi * hz * t);
}

}  // namespace

std::vector<std::int16_t> ring() {
    std::vector<std::int16_t> out;
    // The warble switches pitch every 0.05 s: 1000 Hz for t in [0,0.05), 1250 Hz for [0.05,0.1),
    // and so on.
    auto warble = [](double t) { return sine(static_cast<int>(t / 0.05) % 2 == 0 ? 1000 : 1250, t); };
    burst(out, 0.3, warble);
    silence(out, 0.15);
    burst(out, 0.3, warble);
    silence(out, 0.6);
    return out;
}

std::vector<std::int16_t> ringBack() {
    std::vector<std::int16_t> out;
    // Halving the sum keeps its peak at or below 1, so samples stay within ±9000.
    burst(out, 0.6, [](double t) { return 0.5 * (sine(440, t) + sine(480, t)); });
    silence(out, 0.6);
    return out;
}

bool writeAll(const std::string& bundle) {
    platform::fs_util::createDirectories(bundle + "/voip");
    return wav::Write(bundle + "/" + kRingFile, ring(), kSampleRate) &&
           wav::Write(bundle + "/" + kRingBackFile, ringBack(), kSampleRate);
}

}  // namespace ringsounds
