// Images: decoded pixels or named resources, with JPEG through libjpeg-turbo.
//
// A named image ("mk_back.png") is looked up in the resource folder's
// images/ (AppHome::resources()); the headless layer never draws, so a named
// image needs only its name and size. A JPEG resource is decoded for real;
// any other named image is a placeholder whose size comes from
// resources/images/sizes.json ({"name": [width, height]}), 30 x 30 points
// when not listed there, with a flat grey pixel buffer made on demand.
//
// Images are immutable once made; share them freely across threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

class Image {
public:
    // RGB pixels, 3 bytes each, row by row.
    static std::shared_ptr<Image> fromRgb(int width, int height, std::vector<std::uint8_t> rgb, double scale = 1.0);
    // RGB pixels and their coverage: `rgba` holds 4 bytes a pixel (red, green,
    // blue, alpha; the colour not premultiplied).
    static std::shared_ptr<Image> fromRgba(int width, int height, const std::vector<std::uint8_t>& rgba,
                                           double scale = 1.0);
    // The most pixels a JPEG may have to be decoded: 64 megapixels (an
    // 8000 x 8000 camera original), 192 MB when decoded whole.
    static constexpr long long kMaxJpegPixels = 64LL * 1024 * 1024;
    // A JPEG read in several scans (progressive, or one scan per
    // component) is held whole as coefficients while it decodes, whatever
    // the size it is reduced to: at most 64 MB of them (a progressive
    // 21-megapixel picture at the usual 4:2:0 sampling), told from its
    // header before anything is allocated.
    static constexpr long long kMaxJpegCoefficientBytes = 64LL << 20;
    // The most scans a JPEG may have. Each scan passes over the whole
    // picture, and a crafted one repeats cheap scans by the thousand;
    // encoders write about 10.
    static constexpr int kMaxJpegScans = 64;
    // The pixel size in a JPEG's header (width, height) as libjpeg reads it,
    // whatever the picture's sampling; nothing when `bytes` is not a JPEG or
    // its header does not read.
    static std::optional<std::pair<int, int>> jpegPixelSize(std::string_view bytes);
    // Nothing when `bytes` is not a JPEG (a stream cut short or corrupt, or a
    // header libjpeg cannot read, included: refused before anything is
    // decoded), has more than kMaxJpegPixels, more scans than
    // kMaxJpegScans (given up as the one over the limit starts), or more
    // coefficients to hold than kMaxJpegCoefficientBytes (refused from the
    // header). With a `fit` (in pixels), a larger picture is reduced while it is
    // decoded (by 1/2 to 1/8) and then to the smallest size that still
    // covers `fit`; it keeps its size in points (its scale grows), so what
    // lays it out reads the picture's own size. Any thread.
    static std::shared_ptr<Image> decodeJpeg(std::string_view bytes, Size fit = {});
    // Why decodeJpeg refuses `bytes`, in words: "not a JPEG picture",
    // "too large a picture (…), the limit is …", "too large a progressive
    // picture (…), the limit is …" or "a picture of too many scans, the
    // limit is …"; "" when it does not.
    static std::string refusal(std::string_view bytes);
    // Tests: called on the decoding thread as a JPEG decode reaches each
    // scan (1, 2, …; every decode reaches 1), before that scan's data is
    // read. The decode waits while it runs. Null (the default): none.
    using ScanObserver = std::function<void(int scan)>;
    static void setScanObserver(ScanObserver observer);
    // The JPEG picture in the file at `path`; nothing when unreadable or not a JPEG.
    static std::shared_ptr<Image> fromFile(const std::string& path);
    // The named resource image, or nothing when the name is empty.
    static std::shared_ptr<Image> named(const std::string& name);

    const std::string& name() const { return name_; }
    // A named image with no picture of its own (a resource that is not a
    // JPEG file): its pixels are a flat grey stand-in.
    bool isPlaceholder() const { return placeholder_; }
    // Size in points (pixels / scale).
    Size size() const;
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    const std::vector<std::uint8_t>& rgb() const;
    // One coverage byte a pixel (255 opaque); empty for an opaque picture.
    const std::vector<std::uint8_t>& alpha() const { return alpha_; }
    bool hasAlpha() const { return !alpha_.empty(); }
    // The bytes its pixels take (made or not).
    std::size_t pixelBytes() const { return static_cast<std::size_t>(width_) * height_ * 3; }

    // JPEG data at `quality` 0…1.
    std::string jpegData(double quality) const;
    // A copy drawn into `size` points at scale 1 (nearest neighbour; opaque).
    std::shared_ptr<Image> scaledTo(Size size) const;

    // The stretchable caps of a resizable image (left, top); zero when plain.
    std::shared_ptr<Image> stretchable(double leftCap, double topCap) const;
    double leftCap() const { return leftCap_; }
    double topCap() const { return topCap_; }

private:
    Image() = default;

    std::string name_;
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    double leftCap_ = 0, topCap_ = 0;
    mutable std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> alpha_;
    mutable bool pixelsMade_ = true;
    bool placeholder_ = false;
};

}  // namespace platform
