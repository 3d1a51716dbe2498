// Finds QR codes and bar codes in a picture with zbar. The picture is turned
// to grey levels, and only the part inside a crop rectangle (fractions of
// the picture's width and height) is searched. Pictures larger than
// kMaxPixels are refused rather than copied.
//
// Thread-safe: each call uses its own scanner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "widgets/CodeReaderView.h"

namespace homedetail {

constexpr long kMaxPixels = 16L * 1024 * 1024;

// Every symbol found in the crop of `image`, in zbar's order. `qrOnly`
// switches every other symbology off.
std::vector<CodeSymbol> decodeSymbols(const platform::Image& image, platform::Rect crop = {0, 0, 1, 1},
                                      bool qrOnly = false);

}  // namespace homedetail
