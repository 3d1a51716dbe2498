// Pictures of QR codes for the tests that hold a code before the camera
// stand-in: made with libqrencode (a test program that includes this links
// PkgConfig::QRENCODE) and read back by zbar through the reader screens.
#pragma once

#include <gtest/gtest.h>
#include <qrencode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"

namespace testsupport {

// A white picture of `size` pixels with the QR code of `text` drawn black,
// `module` pixels per module, centred on `centre` (pixels).
inline std::shared_ptr<platform::Image> qrPicture(const std::string& text, platform::Size size, platform::Point centre,
                                                  int module = 4) {
    int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), 255);
    if (!text.empty()) {
        QRcode* qr = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        EXPECT_NE(qr, nullptr);
        if (qr) {
            int side = qr->width * module;
            int x0 = static_cast<int>(centre.x) - side / 2, y0 = static_cast<int>(centre.y) - side / 2;
            for (int my = 0; my < qr->width; ++my)
                for (int mx = 0; mx < qr->width; ++mx) {
                    if (!(qr->data[my * qr->width + mx] & 1)) continue;
                    for (int dy = 0; dy < module; ++dy)
                        for (int dx = 0; dx < module; ++dx) {
                            int x = x0 + mx * module + dx, y = y0 + my * module + dy;
                            if (x < 0 || y < 0 || x >= w || y >= h) continue;
                            auto* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
                            p[0] = p[1] = p[2] = 0;
                        }
                }
            QRcode_free(qr);
        }
    }
    return platform::Image::fromRgb(w, h, std::move(rgb));
}

}  // namespace testsupport
