#include "platform/Image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/AppHome.h"
#include "platform/Json.h"

namespace platform {

namespace {

std::mutex g_pixelMutex;

Size placeholderSize(const std::string& name) {
    static std::once_flag once;
    static Json sizes;
    std::call_once(once, [] {
        if (auto path = AppHome::resourcePath("images/sizes.json")) {
            if (auto text = fs_util::readFile(*path)) {
                if (auto v = parseJson(*text); v && v->is_object()) sizes = *v;
            }
        }
    });
    const Json& entry = jArray(sizes, name);
    if (entry.size() == 2) return {asDouble(entry[0]), asDouble(entry[1])};
    return {30, 30};
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::shared_ptr<Image> Image::fromRgb(int width, int height, std::vector<std::uint8_t> rgb, double scale) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) return nullptr;
    std::shared_ptr<Image> img(new Image());
    img->width_ = width;
    img->height_ = height;
    img->scale_ = scale > 0 ? scale : 1.0;
    img->rgb_ = std::move(rgb);
    return img;
}

std::shared_ptr<Image> Image::fromRgba(int width, int height, const std::vector<std::uint8_t>& rgba, double scale) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
    const std::size_t n = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> rgb(n * 3), alpha(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::copy(&rgba[i * 4], &rgba[i * 4] + 3, &rgb[i * 3]);
        alpha[i] = rgba[i * 4 + 3];
    }
    auto img = fromRgb(width, height, std::move(rgb), scale);
    img->alpha_ = std::move(alpha);
    return img;
}

std::optional<std::pair<int, int>> Image::jpegPixelSize(std::string_view bytes) {
    if (bytes.size() < 4) return std::nullopt;
    tjhandle h = tjInitDecompress();
    if (!h) return std::nullopt;
    int w = 0, hgt = 0, sub = 0, cs = 0;
    std::optional<std::pair<int, int>> size;
    if (tjDecompressHeader3(h, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<unsigned long>(bytes.size()), &w, &hgt, &sub, &cs) == 0 &&
        w > 0 && hgt > 0)
        size = std::pair{w, hgt};
    tjDestroy(h);
    return size;
}

namespace {

// `rgb` (w x h) averaged down to tw x th, each target pixel the mean of the
// source pixels it covers.
std::vector<std::uint8_t> boxReduce(const std::vector<std::uint8_t>& rgb, int w, int h, int tw, int th) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * th * 3);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(tw) * 3);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(tw));
    int y = 0;
    for (int ty = 0; ty < th; ++ty) {
        int yEnd = static_cast<int>(static_cast<long long>(ty + 1) * h / th);
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (; y < yEnd; ++y) {
            const std::uint8_t* row = &rgb[static_cast<std::size_t>(y) * w * 3];
            for (int x = 0; x < w; ++x) {
                auto tx = static_cast<std::size_t>(static_cast<long long>(x) * tw / w);
                sums[tx * 3] += row[x * 3];
                sums[tx * 3 + 1] += row[x * 3 + 1];
                sums[tx * 3 + 2] += row[x * 3 + 2];
                ++counts[tx];
            }
        }
        for (std::size_t tx = 0; tx < static_cast<std::size_t>(tw); ++tx)
            for (int c = 0; c < 3; ++c)
                out[(static_cast<std::size_t>(ty) * tw + tx) * 3 + c] =
                    static_cast<std::uint8_t>(counts[tx] ? sums[tx * 3 + c] / counts[tx] : 0);
    }
    return out;
}

}  // namespace

std::shared_ptr<Image> Image::decodeJpeg(std::string_view bytes, Size fit) {
    auto size = jpegPixelSize(bytes);
    if (!size) return nullptr;
    auto [w, hgt] = *size;
    if (static_cast<long long>(w) * hgt > kMaxJpegPixels) return nullptr;
    // The target: the whole picture, or the least that covers `fit`.
    int tw = w, th = hgt;
    if (fit.width >= 1 && fit.height >= 1) {
        double factor = std::max(fit.width / w, fit.height / hgt);
        if (factor < 1) {
            tw = std::clamp(static_cast<int>(std::ceil(w * factor)), 1, w);
            th = std::clamp(static_cast<int>(std::ceil(hgt * factor)), 1, hgt);
        }
    }
    // The smallest of libjpeg-turbo's reductions (1/8 to 1) still at least
    // as large as the target.
    int dw = w, dh = hgt;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        int sw = TJSCALED(w, f), sh = TJSCALED(hgt, f);
        if (sw >= tw && sh >= th && static_cast<long long>(sw) * sh < static_cast<long long>(dw) * dh) {
            dw = sw;
            dh = sh;
        }
    }
    tjhandle h = tjInitDecompress();
    if (!h) return nullptr;
    std::shared_ptr<Image> img;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(dw) * dh * 3);
    if (tjDecompress2(h, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                      rgb.data(), dw, 0, dh, TJPF_RGB, 0) == 0) {
        if (dw > tw || dh > th) {
            rgb = boxReduce(rgb, dw, dh, tw, th);
            dw = tw;
            dh = th;
        }
        img = fromRgb(dw, dh, std::move(rgb), static_cast<double>(dw) / w);
    }
    tjDestroy(h);
    return img;
}

std::string Image::refusal(std::string_view bytes) {
    auto size = jpegPixelSize(bytes);
    if (!size) return "not a JPEG picture";
    auto [w, h] = *size;
    if (static_cast<long long>(w) * h > kMaxJpegPixels) {
        return "too large a picture (" + std::to_string(w) + " x " + std::to_string(h) + " pixels, " +
               std::to_string((static_cast<long long>(w) * h + 500000) / 1000000) +
               " megapixels), the limit is 64 megapixels (8192 x 8192)";
    }
    return decodeJpeg(bytes, {1, 1}) ? "" : "not a JPEG picture";
}

std::shared_ptr<Image> Image::fromFile(const std::string& path) {
    auto data = fs_util::readFile(path);
    return data ? decodeJpeg(*data) : nullptr;
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty()) return nullptr;
    if (endsWith(name, ".jpg") || endsWith(name, ".jpeg")) {
        if (auto path = AppHome::resourcePath("images/" + name)) {
            if (auto data = fs_util::readFile(*path)) {
                if (auto img = decodeJpeg(*data)) {
                    img->name_ = name;
                    return img;
                }
            }
        }
    }
    std::shared_ptr<Image> img(new Image());
    img->name_ = name;
    Size s = placeholderSize(name);
    img->scale_ = 2.0;
    img->width_ = std::max(1, static_cast<int>(std::lround(s.width * 2)));
    img->height_ = std::max(1, static_cast<int>(std::lround(s.height * 2)));
    img->pixelsMade_ = false;
    img->placeholder_ = true;
    return img;
}

Size Image::size() const {
    return {width_ / scale_, height_ / scale_};
}

const std::vector<std::uint8_t>& Image::rgb() const {
    std::lock_guard<std::mutex> g(g_pixelMutex);
    if (!pixelsMade_) {
        rgb_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0x80);
        pixelsMade_ = true;
    }
    return rgb_;
}

std::string Image::jpegData(double quality) const {
    const auto& pixels = rgb();
    int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    tjhandle h = tjInitCompress();
    if (!h) return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string data;
    if (tjCompress2(h, pixels.data(), width_, 0, height_, TJPF_RGB, &out, &size, TJSAMP_420, q, 0) == 0) {
        data.assign(reinterpret_cast<const char*>(out), size);
    }
    tjFree(out);
    tjDestroy(h);
    return data;
}

std::shared_ptr<Image> Image::scaledTo(Size target) const {
    int w = std::max(1, static_cast<int>(std::lround(target.width)));
    int h = std::max(1, static_cast<int>(std::lround(target.height)));
    const auto& src = rgb();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        int sy = std::min(height_ - 1, static_cast<int>(static_cast<long long>(y) * height_ / h));
        for (int x = 0; x < w; ++x) {
            int sx = std::min(width_ - 1, static_cast<int>(static_cast<long long>(x) * width_ / w));
            const std::uint8_t* p = &src[(static_cast<std::size_t>(sy) * width_ + sx) * 3];
            std::copy(p, p + 3, &out[(static_cast<std::size_t>(y) * w + x) * 3]);
        }
    }
    auto img = fromRgb(w, h, std::move(out), 1.0);
    img->name_ = name_;
    img->placeholder_ = placeholder_;
    return img;
}

std::shared_ptr<Image> Image::stretchable(double leftCap, double topCap) const {
    std::shared_ptr<Image> img(new Image(*this));
    img->leftCap_ = leftCap;
    img->topCap_ = topCap;
    return img;
}

}  // namespace platform
