#include <gtest/gtest.h>

#include "platform/Image.h"
#include "support/DecodeWatch.h"
#include "support/LargePicture.h"

using namespace platform;

namespace {

TEST(Image, JpegRoundTripKeepsSizeAndRoughColour) {
    std::vector<std::uint8_t> rgb(40 * 20 * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    auto img = Image::fromRgb(40, 20, rgb);
    ASSERT_TRUE(img);
    std::string jpeg = img->jpegData(0.99);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    auto back = Image::decodeJpeg(jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 40);
    EXPECT_EQ(back->pixelHeight(), 20);
    EXPECT_NEAR(back->rgb()[0], 200, 8);
    EXPECT_LT(img->jpegData(0.1).size(), jpeg.size());
}

TEST(Image, RefusesBadInputAndNamesPlaceholders) {
    EXPECT_FALSE(Image::decodeJpeg("not a jpeg"));
    EXPECT_FALSE(Image::decodeJpeg(std::string("\xFF\xD8\xFF\xE0", 4)));
    EXPECT_FALSE(Image::fromRgb(2, 2, std::vector<std::uint8_t>(5)));
    auto back = Image::named("mk_back.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "mk_back.png");
    EXPECT_GT(back->size().width, 0);
    EXPECT_FALSE(back->jpegData(0.5).empty());
    EXPECT_FALSE(Image::named(""));
}

// Pictures beyond 64 megapixels are refused (their header still reads);
// within, a fit reduces while decoding to the least that covers it.
TEST(Image, LargePicturesAreRefusedOrReducedToTheirFit) {
    auto huge = testsupport::largeJpeg(10000, 10000);
    EXPECT_EQ(Image::jpegPixelSize(huge), (std::pair{10000, 10000}));
    EXPECT_FALSE(Image::decodeJpeg(huge, {100, 100}));
    EXPECT_FALSE(Image::jpegPixelSize("not a jpeg"));

    auto original = testsupport::largeJpeg(8000, 8000);
    struct Case {
        Size fit;
        int width, height;
    } cases[] = {{{240, 240}, 240, 240}, {{1000, 10}, 1000, 1000}, {{2000, 1500}, 2000, 2000}};
    for (auto& c : cases) {
        auto img = Image::decodeJpeg(original, c.fit);
        ASSERT_TRUE(img) << c.fit.width;
        EXPECT_EQ(img->pixelWidth(), c.width) << c.fit.width;
        EXPECT_EQ(img->pixelHeight(), c.height) << c.fit.width;
        EXPECT_NEAR(img->size().width, 8000, 1) << c.fit.width;
        EXPECT_EQ(img->pixelBytes(), static_cast<std::size_t>(c.width) * c.height * 3);
    }
    // A fit larger than the picture keeps it whole.
    auto whole = Image::decodeJpeg(testsupport::largeJpeg(300, 200), {9000, 9000});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->pixelWidth(), 300);
    EXPECT_EQ(whole->scale(), 1.0);
}

// The bounds and the reduction read the picture's size from libjpeg's own
// header read, whatever its sampling: a picture with its brightness sampled
// 3 x 1 (a layout the fast header readers refuse) is reduced to its fit
// like any other, not decoded whole, and is refused beyond the pixel bound
// with its size named.
TEST(Image, AnyLumaSamplingIsBoundedAndReducedFromLibjpegsHeader) {
    struct Case {
        int horizontal, vertical;
    } cases[] = {{3, 1}, {1, 3}, {2, 2}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " x " << c.vertical);
        const std::string jpeg = testsupport::sampledJpeg(2400, 1800, c.horizontal, c.vertical);
        EXPECT_EQ(Image::jpegPixelSize(jpeg), (std::pair{2400, 1800}));
        auto small = Image::decodeJpeg(jpeg, {180, 180});
        ASSERT_TRUE(small);
        EXPECT_EQ(small->pixelWidth(), 240);
        EXPECT_EQ(small->pixelHeight(), 180);
        EXPECT_NEAR(small->size().width, 2400, 1);
        EXPECT_EQ(Image::refusal(jpeg), "");
    }
    // Beyond the bound: a small 3 x 1 picture whose header claims 9000 x 8000.
    std::string beyond = testsupport::sampledJpeg(48, 16, 3, 1);
    const std::size_t frame = beyond.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    const char claimed[] = {'\x1F', '\x40', '\x23', '\x28'};  // height 8000, width 9000
    beyond.replace(frame + 5, 4, claimed, 4);
    EXPECT_EQ(Image::jpegPixelSize(beyond), (std::pair{9000, 8000}));
    EXPECT_FALSE(Image::decodeJpeg(beyond, {180, 180}));
    EXPECT_EQ(Image::refusal(beyond),
              "too large a picture (9000 x 8000 pixels, 72 megapixels), the limit is 64 megapixels (8192 x 8192)");
}

// A picture that repeats a cheap scan (some 40 bytes each, a pass over the
// whole picture each to decode) is given up as the scan over the limit
// starts, whatever size it is reduced to; one within the limit decodes.
TEST(Image, APictureOfTooManyScansIsGivenUpAtTheLimit) {
    const int limit = Image::kMaxJpegScans;
    struct Case {
        int scans;
        Size fit;
        bool decodes;
    } cases[] = {
        {4000, {}, false}, {4000, {64, 64}, false}, {limit + 1, {}, false}, {limit, {}, true}, {10, {64, 64}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scans << " scans, fit " << c.fit.width);
        const std::string jpeg = testsupport::manyScansJpeg(1024, 1024, c.scans);
        testsupport::DecodeWatch watch;
        auto image = Image::decodeJpeg(jpeg, c.fit);
        EXPECT_EQ(image != nullptr, c.decodes);
        EXPECT_EQ(watch.mostScans(), std::min(c.scans, limit + 1));
        if (!c.decodes) {
            EXPECT_EQ(Image::refusal(jpeg), "a picture of too many scans, the limit is 64");
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_NEAR(image->size().width, 1024, 1);
        EXPECT_NEAR(image->rgb()[0], 90, 4);
    }
    // 4000 repeats cost fewer bytes than a camera picture.
    EXPECT_LT(testsupport::manyScansJpeg(1024, 1024, 4000).size(), 200u * 1024);
}

// A picture read in several scans is held whole as coefficients while it
// decodes, however small it is shown: beyond the bound it is refused from
// its header, before any scan is read; within, it decodes reduced as any
// other. A picture cut short is refused as before.
TEST(Image, AProgressivePictureBeyondTheCoefficientBoundIsRefusedFromItsHeader) {
    // 3400 x 3400 at full colour: 425 x 425 blocks of 128 bytes in each of
    // three components, 69 MB.
    const std::string beyond = testsupport::progressiveJpeg(3400, 3400, true);
    {
        testsupport::DecodeWatch watch;
        EXPECT_FALSE(Image::decodeJpeg(beyond, {180, 180}));
        EXPECT_EQ(watch.mostScans(), 0);
    }
    EXPECT_EQ(Image::refusal(beyond),
              "too large a progressive picture (3400 x 3400 pixels), the limit is 64 MB to decode");
    // The same pixels in one scan decode in a few rows at a time.
    EXPECT_TRUE(Image::decodeJpeg(testsupport::largeJpeg(3400, 3400), {180, 180}));

    const std::string within = testsupport::progressiveJpeg(2000, 1500);
    auto small = Image::decodeJpeg(within, {200, 150});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 200);
    EXPECT_EQ(small->pixelHeight(), 150);
    EXPECT_NEAR(small->size().width, 2000, 1);
    auto whole = Image::decodeJpeg(within);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->pixelWidth(), 2000);
    EXPECT_EQ(Image::refusal(within), "");

    EXPECT_FALSE(Image::decodeJpeg(within.substr(0, within.size() / 2)));
    EXPECT_FALSE(Image::decodeJpeg(testsupport::largeJpeg(300, 200).substr(0, 2000)));
}

}  // namespace
