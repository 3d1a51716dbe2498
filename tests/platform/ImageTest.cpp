#include <gtest/gtest.h>

#include "platform/Image.h"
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

}  // namespace
