// The call screens' ring sounds: the bundled files are what the generator
// makes (run `zorvo-ring-sounds resources/Tokalo.bundle` after changing
// it), and each sounds as a ring should: bursts of its tones, then silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/AppHome.h"
#include "tools/RingSounds.h"
#include "velk4ios/engine/AudioDevice.h"

namespace {

// The share of `samples` whose magnitude is above a tenth of full scale.
double loudShare(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    std::size_t loud = 0;
    for (std::size_t i = from; i < to; ++i) loud += std::abs(samples[i]) > 3276;
    return double(loud) / double(to - from);
}

// The energy of `hz` in a stretch (one bin of a discrete Fourier transform).
double power(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to, double hz) {
    double re = 0, im = 0;
    for (std::size_t i = from; i < to; ++i) {
        double phase = 2 * M_PI * hz * double(i) / ringsounds::kSampleRate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return (re * re + im * im) / double(to - from);
}

}  // namespace

TEST(RingSounds, TheBundledFilesAreWhatTheGeneratorMakes) {
    struct Case {
        const char* file;
        std::vector<std::int16_t> made;
    };
    const Case cases[] = {{ringsounds::kRingFile, ringsounds::ring()},
                          {ringsounds::kRingBackFile, ringsounds::ringBack()}};
    for (const auto& c : cases) {
        auto path = platform::AppHome::resourcePath(std::string("Tokalo.bundle/") + c.file);
        ASSERT_TRUE(path) << c.file;
        std::vector<std::int16_t> bundled;
        int rate = 0;
        ASSERT_TRUE(wav::Read(*path, &bundled, &rate)) << c.file;
        EXPECT_EQ(rate, ringsounds::kSampleRate) << c.file;
        ASSERT_EQ(bundled.size(), c.made.size()) << c.file;
        int differing = 0;  // a last-digit difference of the sine is no change
        for (std::size_t i = 0; i < bundled.size(); ++i) differing += std::abs(bundled[i] - c.made[i]) > 1;
        EXPECT_EQ(differing, 0) << c.file;
    }
}

TEST(RingSounds, TheRingWarblesInTwoBurstsAndTheRingBackIsTheTwoToneThenSilence) {
    auto at = [](double seconds) { return static_cast<std::size_t>(std::lround(seconds * ringsounds::kSampleRate)); };
    auto ring = ringsounds::ring();
    ASSERT_EQ(ring.size(), at(1.35));
    EXPECT_GT(loudShare(ring, 0, at(0.3)), 0.5);               // first burst
    EXPECT_EQ(loudShare(ring, at(0.3) + 1, at(0.45)), 0);      // gap
    EXPECT_GT(loudShare(ring, at(0.45), at(0.75)), 0.5);       // second burst
    EXPECT_EQ(loudShare(ring, at(0.75) + 1, ring.size()), 0);  // silence until the loop starts again
    EXPECT_GT(power(ring, 0, at(0.05), 1000), 100 * power(ring, 0, at(0.05), 1250));
    EXPECT_GT(power(ring, at(0.05), at(0.1), 1250), 100 * power(ring, at(0.05), at(0.1), 1000));

    auto back = ringsounds::ringBack();
    ASSERT_EQ(back.size(), at(1.2));
    EXPECT_GT(loudShare(back, 0, at(0.6)), 0.3);
    EXPECT_EQ(loudShare(back, at(0.6) + 1, back.size()), 0);
    double tones = power(back, 0, at(0.6), 440) + power(back, 0, at(0.6), 480);
    EXPECT_GT(tones, 100 * power(back, 0, at(0.6), 1000));
}
