#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AudioSamples.h"
#include "messaging/lib/AmrDataConverter.h"

namespace {

using namespace audiotest;

AmrDataConverter& converter() {
    return AmrDataConverter::shareAmrDataConverter();
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

void putBe32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putBe64(std::string& out, std::uint64_t v) {
    putBe32(out, static_cast<std::uint32_t>(v >> 32));
    putBe32(out, static_cast<std::uint32_t>(v));
}

// A CAF file as the recorder writes it: desc, free, data (edit count, samples).
std::string cafOf(const std::string& samples) {
    std::string caf = "caff";
    caf.append("\x00\x01\x00\x00", 4);
    caf += "desc";
    putBe64(caf, 32);
    caf.append(32, '\x11');
    caf += "free";
    putBe64(caf, 20);
    caf.append(20, '\0');
    caf += "data";
    putBe64(caf, static_cast<std::uint64_t>(samples.size() + 4));
    caf.append(4, '\0');
    return caf + samples;
}

std::string amrFrames(const std::string& amrFile) {
    return amrFile.substr(6);
}

}  // namespace

TEST(AmrDataConverter, OneSecondSineRoundTripsWithTheFrameLayoutAndCorrelates) {
    std::string pcm = sinePcm(1.0);
    ASSERT_EQ(pcm.size(), 16000u);

    auto amr = converter().EncodeWAVEToAMR(pcm, 1, 16);
    ASSERT_TRUE(amr);
    ASSERT_EQ(amr->size(), 1606u);
    EXPECT_EQ(amr->substr(0, 6), "#!AMR\n");
    for (std::size_t f = 0; f < 50; ++f) {
        EXPECT_EQ(static_cast<unsigned char>((*amr)[6 + 32 * f]), 0x3C) << "frame " << f;
    }

    auto wav = converter().DecodeAMRToWAVE(amr);
    ASSERT_TRUE(wav);
    ASSERT_EQ(wav->size(), 48u + 50 * 320);
    EXPECT_EQ(wav->substr(0, 4), "RIFF");
    EXPECT_EQ(le32(*wav, 4), 40u + 50 * 320);
    EXPECT_EQ(wav->substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(*wav, 16), 20u);
    EXPECT_EQ(le32(*wav, 24), 8000u);
    EXPECT_EQ(le32(*wav, 28), 16000u);
    EXPECT_EQ(wav->substr(40, 4), "data");
    EXPECT_EQ(le32(*wav, 44), 16000u);

    EXPECT_GT(bestCorrelation(samplesOf(pcm, 0), samplesOf(*wav, 48), 200), 0.9);
}

TEST(AmrDataConverter, EncoderSizesAndSampleOffsets) {
    std::string samples = sinePcm(0.2);
    struct Case {
        const char* name;
        std::string input;
        int channels, bits;
        std::size_t size;
    } cases[] = {
        {"short of one frame", std::string(319, '\0'), 1, 16, 6},
        {"exactly one frame", std::string(320, '\0'), 1, 16, 38},
        // A WAV header is taken as samples: 44 + 300 bytes still make a frame.
        {"wav from offset 0", "RIFF" + std::string(40, '\0') + std::string(300, '\0'), 1, 16, 38},
        {"stereo needs 640 bytes", std::string(639, '\0'), 2, 16, 6},
        {"8-bit mono frames of 160 bytes need 320", std::string(319, '\x80'), 1, 8, 6},
        {"caf recording", cafOf(samples), 1, 16, 6 + 10 * 32},
        {"caf whose data runs short", cafOf("").substr(0, 70), 1, 16, 6},
    };
    for (const auto& c : cases) {
        auto amr = converter().EncodeWAVEToAMR(c.input, c.channels, c.bits);
        ASSERT_TRUE(amr) << c.name;
        EXPECT_EQ(amr->size(), c.size) << c.name;
    }
    EXPECT_FALSE(converter().EncodeWAVEToAMR(std::nullopt, 1, 16));
    EXPECT_FALSE(converter().EncodeWAVEToAMR(samples, 3, 16));
    EXPECT_FALSE(converter().EncodeWAVEToAMR(samples, 1, 24));

    // The samples of a CAF file encode exactly like the bare samples.
    EXPECT_EQ(converter().EncodeWAVEToAMR(cafOf(samples), 1, 16), converter().EncodeWAVEToAMR(samples, 1, 16));
    // Chunks out of order: the whole file is taken as samples.
    std::string odd = cafOf(samples);
    odd.replace(8, 4, "free");
    EXPECT_EQ(converter().EncodeWAVEToAMR(odd, 1, 16)->size(), 6 + odd.size() / 320 * 32);
}

TEST(AmrDataConverter, StereoAndEightBitInputBecomeTheSameSpeech) {
    std::string mono = sinePcm(0.5);
    std::string stereo, eightBit;
    for (std::size_t i = 0; i + 1 < mono.size(); i += 2) {
        stereo += mono.substr(i, 2) + mono.substr(i, 2);
        auto s = static_cast<std::int16_t>(static_cast<unsigned char>(mono[i]) |
                                           (static_cast<unsigned char>(mono[i + 1]) << 8));
        eightBit.push_back(static_cast<char>(128 + s / 256));
    }
    EXPECT_EQ(converter().EncodeWAVEToAMR(stereo, 2, 16), converter().EncodeWAVEToAMR(mono, 1, 16));

    // 8-bit samples are centred on 128: the decoded audio follows the sine
    // without a constant offset.
    auto wav = converter().DecodeAMRToWAVE(converter().EncodeWAVEToAMR(eightBit, 1, 8));
    ASSERT_TRUE(wav);
    auto decoded = samplesOf(*wav, 48);
    double mean = 0;
    for (double s : decoded) mean += s;
    mean /= static_cast<double>(decoded.size());
    EXPECT_LT(std::fabs(mean), 500.0);
    EXPECT_GT(bestCorrelation(samplesOf(mono, 0), decoded, 200), 0.9);
}

TEST(AmrDataConverter, DecoderFramingAndUnreadableInput) {
    std::string amr = *converter().EncodeWAVEToAMR(sinePcm(0.1), 1, 16);  // 5 frames
    std::string frame = amr.substr(6, 32);

    auto one = converter().DecodeAMRToWAVE("#!AMR\n" + frame);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 368u);
    EXPECT_EQ(le32(*one, 4), 360u);

    // Noise between frames is skipped without losing the next frame.
    auto noisy = converter().DecodeAMRToWAVE("#!AMR\n" + frame + std::string("\x01\x02\x03", 3) + frame);
    ASSERT_TRUE(noisy);
    EXPECT_EQ(noisy->size(), 48u + 2 * 320);

    // A truncated last frame is dropped.
    EXPECT_EQ(converter().DecodeAMRToWAVE("#!AMR\n" + frame + frame.substr(0, 20))->size(), 368u);

    // Frame type 15, a lone header byte or a first frame cut short: returned unchanged.
    for (const std::string& unreadable :
         {std::string("#!AMR\n") + '\x7C' + std::string(31, '\0'), std::string("#!AMR\n") + '\x3C',
          "#!AMR\n" + frame.substr(0, 31), std::string("#!AMR\n")}) {
        EXPECT_EQ(converter().DecodeAMRToWAVE(unreadable), unreadable);
    }

    // Empty, absent, or not AMR-NB at all.
    EXPECT_FALSE(converter().DecodeAMRToWAVE(std::string()));
    EXPECT_FALSE(converter().DecodeAMRToWAVE(std::nullopt));
    EXPECT_FALSE(converter().DecodeAMRToWAVE("#!AM" + frame));
    EXPECT_FALSE(converter().DecodeAMRToWAVE(std::string(100, 'x')));
}

TEST(AmrDataConverter, ThreeGpFilesAreUnwrappedWithinTheirBoxes) {
    std::string amr = *converter().EncodeWAVEToAMR(sinePcm(0.1), 1, 16);
    std::string frames = amrFrames(amr);
    auto expected = converter().DecodeAMRToWAVE(amr);

    auto threeGp = [&](std::uint32_t ftypSize, std::uint32_t mdatSize, const std::string& payload) {
        std::string f;
        putBe32(f, ftypSize);
        f += "ftyp3gp4";
        f.append(12, '\0');  // minor version and brands: a 24-byte box
        putBe32(f, mdatSize);
        f += "mdat";
        return f + payload;
    };

    EXPECT_EQ(converter().DecodeAMRToWAVE(threeGp(24, 8 + frames.size(), frames)), expected);
    // A media box shorter than its content: only the frames inside it count.
    EXPECT_EQ(converter().DecodeAMRToWAVE(threeGp(24, 8 + 64, frames))->size(), 48u + 2 * 320);
    // Box sizes that point past the end of the data, or below the header.
    for (auto [ftyp, mdat] :
         {std::pair<std::uint32_t, std::uint32_t>{24, 8 + 4096}, {24, 0xFFFFFFFF}, {24, 3}, {0x7FFFFFF0, 8}}) {
        EXPECT_FALSE(converter().DecodeAMRToWAVE(threeGp(ftyp, mdat, frames))) << ftyp << " " << mdat;
    }
}
