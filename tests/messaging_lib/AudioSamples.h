// Generated audio for the voice tests: a sine as 8 kHz 16-bit samples, the
// samples of a PCM or WAV byte string, and how closely two signals match.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace audiotest {

// `seconds` of a 440 Hz sine at 8 kHz, signed 16-bit little-endian.
std::string sinePcm(double seconds, double amplitude = 8000.0);
// The 16-bit little-endian samples of `pcm` from byte `offset` on.
std::vector<double> samplesOf(const std::string& pcm, std::size_t offset);
// The best normalised correlation of `b` against `a` over lags 0..maxLag,
// skipping the codec's start-up.
double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int maxLag);

}  // namespace audiotest
