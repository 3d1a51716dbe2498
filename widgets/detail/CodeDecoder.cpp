/*
 * Decodes codes in a crop of an RGB picture. The crop is turned into whole pixels and copied as
 * grey levels into a buffer, which a zbar image then owns. A scanner set up for QR codes only, or
 * for every symbology, runs over it, and each symbol's type and bytes are copied out before the
 * zbar objects are destroyed.
 */
#include "widgets/detail/CodeDecoder.h"

#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace zbar;

namespace homedetail {

std::vector<CodeSymbol> decodeSymbols(const platform::Image& image, platform::Rect crop, bool qrOnly) {
    const long w = image.pixelWidth(), h = image.pixelHeight();
    // Refusing oversized pictures also keeps the later products w * h * 3 well within long.
    if (w <= 0 || h <= 0 || w * h > kMaxPixels) return {};
    // The crop in whole pixels, kept inside the picture.
    long x0 = std::clamp(static_cast<long>(std::floor(crop.x() * w)), 0L, w);
    long y0 = std::clamp(static_cast<long>(std::floor(crop.y() * h)), 0L, h);
    // The ends are clamped no lower than the starts, so a negative crop becomes an empty one and
    // returns below.
    long x1 = std::clamp(static_cast<long>(std::ceil((crop.x() + crop.width()) * w)), x0, w);
    long y1 = std::clamp(static_cast<long>(std::ceil((crop.y() + crop.height()) * h)), y0, h);
    const long cw = x1 - x0, ch = y1 - y0;
    if (cw <= 0 || ch <= 0) return {};

    const auto& rgb = image.rgb();
    // The indexing assumes tightly packed rows of 3 bytes per pixel with no padding, so a shorter
    // buffer is refused.
    if (rgb.size() < static_cast<std::size_t>(w * h * 3)) return {};
    // malloc is used because zbar_image_free_data releases the buffer with free once zbar owns it.
    auto* grey = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(cw * ch)));
    if (!grey) return {};
    for (long y = 0; y < ch; ++y)
        for (long x = 0; x < cw; ++x) {
            const std::uint8_t* p = &rgb[static_cast<std::size_t>(((y0 + y) * w + (x0 + x)) * 3)];
            // Integer luma with weights 0.299, 0.587 and 0.114 never goes above 255; pure red
            // (255, 0, 0) gives 76245 / 1000 = 76.
            grey[y * cw + x] = static_cast<unsigned char>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        }

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    if (qrOnly) {
        // Turning every symbology off first leaves QR as the only one switched on by the next
        // line.
        zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
        zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    } else {
        zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    }
    // QR texts as the bytes the code holds (phones write UTF-8), not as
    // zbar's guess of a legacy encoding.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* zimage = zbar_image_create();
    // Y800 is 8-bit grey at one byte per pixel, which matches the buffer built above.
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, static_cast<unsigned>(cw), static_cast<unsigned>(ch));
    // From here on zimage owns grey, and zbar_image_destroy frees it, so the buffer is never freed
    // here.
    zbar_image_set_data(zimage, grey, static_cast<unsigned long>(cw * ch), zbar_image_free_data);

    std::vector<CodeSymbol> out;
    // zbar_scan_image returns the number of symbols found, or a negative value on error, so both
    // zero and errors give an empty result.
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s)) {
            CodeSymbol d;
            zbar_symbol_type_t type = zbar_symbol_get_type(s);
            d.typeName = zbar_get_symbol_name(type);
            d.isQrCode = type == ZBAR_QRCODE;
            const char* data = zbar_symbol_get_data(s);
            // The copy goes by length, so zero bytes inside binary QR data are kept.
            if (data) d.data.assign(data, zbar_symbol_get_data_length(s));
            out.push_back(std::move(d));
        }
    }
    // Every symbol's data has already been copied into out, so destroying the image and the
    // scanner leaves the result intact.
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return out;
}

}  // namespace homedetail
