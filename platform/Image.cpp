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

std::shared_ptr<Image> Image::decodeJpeg(std::string_view bytes) {
    if (bytes.size() < 4) return nullptr;
    tjhandle h = tjInitDecompress();
    if (!h) return nullptr;
    int w = 0, hgt = 0, sub = 0, cs = 0;
    auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    std::shared_ptr<Image> img;
    if (tjDecompressHeader3(h, src, static_cast<unsigned long>(bytes.size()), &w, &hgt, &sub, &cs) == 0 && w > 0 &&
        hgt > 0 && static_cast<long long>(w) * hgt <= 64LL * 1024 * 1024) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * hgt * 3);
        if (tjDecompress2(h, src, static_cast<unsigned long>(bytes.size()), rgb.data(), w, 0, hgt, TJPF_RGB, 0) == 0) {
            img = fromRgb(w, hgt, std::move(rgb));
        }
    }
    tjDestroy(h);
    return img;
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
