/*
 * Produces and inspects 16-bit little-endian PCM for the voice tests. sinePcm writes a 440 Hz tone
 * at 8000 samples per second, and samplesOf reads such bytes back as numbers from any byte offset,
 * such as past a 48-byte WAV header. bestCorrelation then scores how closely a decoded signal
 * follows the original while allowing the codec a delay of up to maxLag samples.
 */
#include "AudioSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace audiotest {

std::string sinePcm(double seconds, double amplitude) {
    std::string pcm;
    // The sample count is 8000 × seconds, truncated: 1.0 s gives 8000 samples, which is 16000
    // bytes.
    const auto n = static_cast<int>(8000 * seconds);
    for (int i = 0; i < n; ++i) {
        auto s = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 440.0 * i / 8000.0)));
        pcm.push_back(static_cast<char>(s & 0xFF));
        pcm.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    return pcm;
}

std::vector<double> samplesOf(const std::string& pcm, std::size_t offset) {
    std::vector<double> out;
    for (std::size_t i = offset; i + 1 < pcm.size(); i += 2) {
        out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(pcm[i]) |
                                                (static_cast<unsigned char>(pcm[i + 1]) << 8)));
    }
    return out;
}

double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int maxLag) {
    double best = -1;
    // Starting at 800 skips the first tenth of a second at 8 kHz. The end is pulled in by maxLag
    // so that b[i + lag] stays inside b at the largest lag.
    const std::size_t from = 800, to = std::min(a.size(), b.size()) - maxLag;
    for (int lag = 0; lag <= maxLag; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = from; i < to; ++i) {
            ab += a[i] * b[i + lag];
            aa += a[i] * a[i];
            bb += b[i + lag] * b[i + lag];
        }
        // A silent stretch makes aa or bb zero and that lag is skipped; if every lag is skipped,
        // -1 is returned.
        if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

}  // namespace audiotest
