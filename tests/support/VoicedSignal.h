// A voiced test signal for the voice path, and the measure that says whether
// it came through a lossy codec recognisably.
//
// The signal is built like voiced speech: a glottal-like source (every
// harmonic of a fundamental that glides between 100 and 250 Hz, falling off
// with frequency) shaped by three formant resonances that move from vowel to
// vowel, in syllables of about 200 ms, in phrases separated by pauses that
// hold only a faint noise floor. A pure tone is what a noise suppressor
// learns as noise and what voice detection takes for background; this
// signal is what they are built to let through, and its pauses are what
// silence suppression is built to leave out.
//
// The measure is a per-window aligned correlation: each phrase is aligned
// on its own (a jitter buffer may move the delay across a pause), then each
// 32 ms window of the phrase is correlated with the received audio around
// that delay (a couple of milliseconds either way) and the windows' scores
// are averaged. A codec that codes the waveform keeps it well above what a
// tone, silence or another voice scores.
//
// Thread contract: plain functions on values; any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct VoicedSignal {
    struct Span {
        std::size_t begin, end;  // samples
    };
    int sampleRate = 16000;
    std::vector<std::int16_t> samples;
    std::vector<Span> speech;  // the phrases, in order; the rest is pause
};

struct VoicedSignalParams {
    unsigned seed = 1;  // picks the vowels and each phrase's pitch contour
    int phrases = 4;
    int leadMs = 300;  // pause before the first phrase
    int speechMs = 900;
    int pauseMs = 700;
    double lowHz = 100, highHz = 250;  // the fundamental's range
    double peak = 9000;                // the loudest sample (of 32767)
    double noiseFloor = 20;            // peak of the noise in the pauses and under the voice
    int sampleRate = 16000;
};

inline VoicedSignal MakeVoicedSignal(const VoicedSignalParams& p = {}) {
    struct Vowel {
        double f1, f2, f3;
    };
    // /a/ /i/ /u/ /e/ /o/
    static constexpr Vowel kVowels[] = {
        {730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}, {530, 1840, 2480}, {570, 840, 2410}};
    constexpr double kBandwidth[3] = {80, 100, 130};
    constexpr int kSyllableMs = 225;

    std::uint32_t state = p.seed * 2654435761u + 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);  // [0, 1)
    };

    const double rate = p.sampleRate;
    const auto ms = [&](int m) { return static_cast<std::size_t>(std::llround(m * rate / 1000)); };
    VoicedSignal out;
    out.sampleRate = p.sampleRate;
    std::size_t total = ms(p.leadMs) + static_cast<std::size_t>(p.phrases) * (ms(p.speechMs) + ms(p.pauseMs));
    std::vector<double> voice(total, 0.0);

    const double nyquist = rate / 2 - 400;
    std::vector<double> gains;
    std::size_t at = ms(p.leadMs);
    double phase = 0;
    for (int phrase = 0; phrase < p.phrases; ++phrase) {
        const std::size_t length = ms(p.speechMs);
        out.speech.push_back({at, at + length});
        // A rise and fall of pitch, each phrase its own, inside the range.
        double start = p.lowHz + (p.highHz - p.lowHz) * (0.05 + 0.35 * next());
        double top = p.lowHz + (p.highHz - p.lowHz) * (0.6 + 0.4 * next());
        double end = p.lowHz + (p.highHz - p.lowHz) * 0.3 * next();
        const int syllables = std::max(1, p.speechMs / kSyllableMs);
        std::vector<int> vowels(static_cast<std::size_t>(syllables) + 1);
        for (int& v : vowels) v = static_cast<int>(next() * 5) % 5;
        constexpr std::size_t kBlock = 16;  // the envelope is updated every millisecond
        for (std::size_t i = 0; i < length; ++i) {
            double t = double(i) / double(length);  // 0..1 through the phrase
            double f0 = t < 0.4 ? start + (top - start) * std::sin(t / 0.4 * M_PI / 2)
                                : end + (top - end) * std::cos((t - 0.4) / 0.6 * M_PI / 2);
            f0 *= 1 + 0.01 * std::sin(2 * M_PI * 5.5 * double(i) / rate);  // a little vibrato
            if (i % kBlock == 0) {
                // Formants glide from this syllable's vowel to the next one's.
                double s = t * syllables;
                auto k = static_cast<std::size_t>(std::min<double>(s, syllables - 1));
                double f = s - double(k);
                double blend = f < 0.6 ? 0 : (f - 0.6) / 0.4;
                const Vowel& a = kVowels[vowels[k]];
                const Vowel& b = kVowels[vowels[k + 1]];
                double formants[3] = {a.f1 + (b.f1 - a.f1) * blend, a.f2 + (b.f2 - a.f2) * blend,
                                      a.f3 + (b.f3 - a.f3) * blend};
                // Syllables swell and fade; the phrase starts and ends softly.
                double syllable = 0.35 + 0.65 * std::pow(std::sin(M_PI * f), 0.7);
                double edge = std::min({1.0, double(i) / ms(30), double(length - i) / ms(30)});
                int harmonics = static_cast<int>(nyquist / f0);
                gains.assign(static_cast<std::size_t>(harmonics) + 1, 0.0);
                for (int h = 1; h <= harmonics; ++h) {
                    double hz = h * f0;
                    double g = 1.0 / h;  // the source falls off with frequency
                    for (int r = 0; r < 3; ++r) {
                        double fr = formants[r];
                        g *= fr * fr / std::sqrt(std::pow(fr * fr - hz * hz, 2) + std::pow(kBandwidth[r] * hz, 2));
                    }
                    gains[static_cast<std::size_t>(h)] = g * syllable * edge;
                }
            }
            phase += 2 * M_PI * f0 / rate;
            if (phase > 2 * M_PI) phase -= 2 * M_PI;
            // sin(h·phase) for every harmonic by the recurrence of multiple angles.
            double twoCos = 2 * std::cos(phase), before = 0, current = std::sin(phase), v = 0;
            for (std::size_t h = 1; h < gains.size(); ++h) {
                v += gains[h] * current;
                double following = twoCos * current - before;
                before = current;
                current = following;
            }
            voice[at + i] = v;
        }
        at += length + ms(p.pauseMs);
    }
    double loudest = 0;
    for (double v : voice) loudest = std::max(loudest, std::fabs(v));
    double scale = loudest > 0 ? p.peak / loudest : 0;
    out.samples.resize(total);
    for (std::size_t i = 0; i < total; ++i) {
        double noise = (2 * next() - 1) * p.noiseFloor;
        out.samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(voice[i] * scale + noise), -32768L, 32767L));
    }
    return out;
}

// A sine of `hz` at `amplitude` in the phrases of `like`, the noise floor's
// silence in its pauses: the tone control of the measure.
inline std::vector<std::int16_t> ToneInPhrases(const VoicedSignal& like, double hz, double amplitude) {
    std::vector<std::int16_t> out(like.samples.size(), 0);
    for (const auto& span : like.speech) {
        for (std::size_t i = span.begin; i < span.end; ++i) {
            out[i] = static_cast<std::int16_t>(
                std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / like.sampleRate)));
        }
    }
    return out;
}

struct SpeechMatch {
    double mean = 0;   // the windows' average correlation
    double worst = 0;  // the lowest window's
    int windows = 0;
};

// How recognisably the phrases of `sent` arrive in `received` (see the top
// of this file). `maxLagMs`: the longest delay looked for.
inline SpeechMatch MatchSpeech(const VoicedSignal& sent, const std::vector<std::int16_t>& received,
                               int maxLagMs = 200) {
    const std::size_t window = static_cast<std::size_t>(sent.sampleRate) * 32 / 1000;
    const std::size_t refine = static_cast<std::size_t>(sent.sampleRate) * 2 / 1000;
    const std::size_t maxLag = static_cast<std::size_t>(sent.sampleRate) * static_cast<std::size_t>(maxLagMs) / 1000;
    const std::int16_t* s = sent.samples.data();
    const std::int16_t* r = received.data();
    // The normalised correlation of sent[begin, begin + n) with received from begin + lag.
    // Every `stride`th sample only, for a quick estimate.
    auto correlate = [&](std::size_t begin, std::size_t n, std::size_t lag, std::size_t stride = 1) {
        if (begin + lag + n > received.size()) return 0.0;
        double dot = 0, sentEnergy = 0, receivedEnergy = 0;
        for (std::size_t i = begin; i < begin + n; i += stride) {
            double a = s[i], b = r[i + lag];
            dot += a * b;
            sentEnergy += a * a;
            receivedEnergy += b * b;
        }
        return sentEnergy > 0 && receivedEnergy > 0 ? dot / std::sqrt(sentEnergy * receivedEnergy) : 0.0;
    };
    SpeechMatch match;
    match.worst = 1;
    double sum = 0;
    for (const auto& span : sent.speech) {
        std::size_t n = span.end - span.begin;
        std::size_t lag = 0;
        double best = -2;
        for (std::size_t l = 0; l <= maxLag; ++l) {
            double c = correlate(span.begin, n, l, 4);
            if (c > best) best = c, lag = l;
        }
        for (std::size_t at = span.begin; at + window <= span.end; at += window) {
            double c = 0;
            for (std::size_t l = lag > refine ? lag - refine : 0; l <= lag + refine; ++l) {
                c = std::max(c, correlate(at, window, l));
            }
            sum += c;
            match.worst = std::min(match.worst, c);
            ++match.windows;
        }
    }
    match.mean = match.windows ? sum / match.windows : 0;
    if (!match.windows) match.worst = 0;
    return match;
}

}  // namespace testsupport
