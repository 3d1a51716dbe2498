#include "support/LargePicture.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cstdint>
#include <vector>

namespace testsupport {

namespace {

// `width` x `height` pixels from `pixel(x, y, rgb)` a row at a time, with
// `setUp` choosing sampling and scans after the defaults.
template <typename Pixel, typename SetUp>
std::string writeJpeg(int width, int height, Pixel pixel, SetUp setUp) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    setUp(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixel(x, y, &row[static_cast<std::size_t>(x) * 3]);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return jpeg;
}

// The gradient with its grain.
struct Gradient {
    int width, height, seed;
    std::uint32_t grain;
    Gradient(int w, int h, int s)
        : width(w), height(h), seed(s), grain(2463534242u + static_cast<std::uint32_t>(s) * 7919u) {}
    void operator()(int x, int y, std::uint8_t* p) {
        grain ^= grain << 13;
        grain ^= grain >> 17;
        grain ^= grain << 5;
        p[0] = static_cast<std::uint8_t>(x * 255 / width);
        p[1] = static_cast<std::uint8_t>(y * 255 / height);
        p[2] = static_cast<std::uint8_t>((seed * 37 + (grain & 31)) & 0xFF);
    }
};

// Where each scan of `jpeg` begins (its tables before its SOS marker, i.e.
// where the previous scan's data ends) and where its data ends.
struct ScanBytes {
    std::size_t begin, end;
};
std::vector<ScanBytes> scansOf(const std::string& jpeg) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    std::vector<ScanBytes> scans;
    std::size_t i = 2, previousEnd = 2;  // after SOI
    while (i + 4 <= jpeg.size() && byte(i) == 0xFF) {
        const unsigned char marker = byte(i + 1);
        if (marker == 0xD9) break;  // EOI
        const std::size_t length = (static_cast<std::size_t>(byte(i + 2)) << 8) | byte(i + 3);
        i += 2 + length;
        if (marker != 0xDA) continue;
        // Entropy-coded data runs to the next marker that is neither a
        // stuffed zero nor a restart.
        while (i + 1 < jpeg.size() &&
               !(byte(i) == 0xFF && byte(i + 1) != 0x00 && (byte(i + 1) < 0xD0 || byte(i + 1) > 0xD7)))
            ++i;
        scans.push_back({previousEnd, i});
        previousEnd = i;
    }
    return scans;
}

}  // namespace

std::string largeJpeg(int width, int height, int seed) {
    return writeJpeg(width, height, Gradient(width, height, seed), [](jpeg_compress_struct&) {});
}

std::string progressiveJpeg(int width, int height, bool fullColour, int seed) {
    return writeJpeg(width, height, Gradient(width, height, seed), [&](jpeg_compress_struct& info) {
        if (fullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
        jpeg_simple_progression(&info);
    });
}

std::string sampledJpeg(int width, int height, int horizontal, int vertical, int seed) {
    return writeJpeg(width, height, Gradient(width, height, seed), [&](jpeg_compress_struct& info) {
        info.comp_info[0].h_samp_factor = horizontal;
        info.comp_info[0].v_samp_factor = vertical;
    });
}

std::string manyScansJpeg(int width, int height, int scans) {
    static jpeg_scan_info script[] = {{3, {0, 1, 2, 0}, 0, 0, 0, 0},    // DC of the three components
                                      {1, {0, 0, 0, 0}, 1, 63, 0, 0},   // brightness AC
                                      {1, {1, 0, 0, 0}, 1, 63, 0, 0},   // blue AC
                                      {1, {2, 0, 0, 0}, 1, 63, 0, 0}};  // red AC
    std::string jpeg = writeJpeg(
        width, height,
        [](int, int, std::uint8_t* p) {
            p[0] = 90;
            p[1] = 140;
            p[2] = 200;
        },
        [](jpeg_compress_struct& info) {
            info.scan_info = script;
            info.num_scans = 4;
        });
    auto found = scansOf(jpeg);
    if (found.size() != 4 || scans <= 4) return jpeg;
    // The brightness AC scan with its tables, again and again after itself.
    const std::string again = jpeg.substr(found[1].begin, found[1].end - found[1].begin);
    std::string repeats;
    repeats.reserve(again.size() * static_cast<std::size_t>(scans - 4));
    for (int n = 4; n < scans; ++n) repeats += again;
    jpeg.insert(found[1].end, repeats);
    return jpeg;
}

}  // namespace testsupport
