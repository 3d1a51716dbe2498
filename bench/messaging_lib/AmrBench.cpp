// Voice conversion speed: one minute of speech encoded to AMR-NB and decoded
// back to WAV.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "messaging/lib/AmrDataConverter.h"

namespace {

std::string minuteOfSine() {
    std::string pcm;
    for (int i = 0; i < 8000 * 60; ++i) {
        auto s = static_cast<std::int16_t>(std::lround(7000 * std::sin(2 * M_PI * 350.0 * i / 8000.0)));
        // 480,000 samples (8,000 a second for 60 seconds) of a 350 Hz sine at amplitude 7,000,
        // about a fifth of the int16 range.
        pcm.push_back(static_cast<char>(s & 0xFF));
        // Each sample is stored low byte first, so the string is 960,000 bytes of little-endian
        // 16-bit PCM.
        pcm.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    return pcm;
}

void EncodeMinute(benchmark::State& state) {
    // The sine is built once, outside the timed loop, so each round times only the encoding of the
    // whole minute.
    std::string pcm = minuteOfSine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AmrDataConverter::shareAmrDataConverter().EncodeWAVEToAMR(pcm, 1, 16));
    }
}
BENCHMARK(EncodeMinute)->Unit(benchmark::kMillisecond);

void DecodeMinute(benchmark::State& state) {
    // The encoding is done once before the loop, so only the decoding is timed.
    auto amr = AmrDataConverter::shareAmrDataConverter().EncodeWAVEToAMR(minuteOfSine(), 1, 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AmrDataConverter::shareAmrDataConverter().DecodeAMRToWAVE(amr));
    }
}
BENCHMARK(DecodeMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
