/*
 * Draws the sample's pictures from a path and a colour text. samplePictureKind() picks a kind from
 * substrings of the path. drawSamplePicture() paints that kind on a Canvas whose size is fixed per
 * kind. samplePictureJpeg() encodes the result once per path and colour for the whole process.
 * Shapes are tests on coordinates from 0 to 1 along each axis, and a hash of the path varies
 * pictures of one kind.
 */
#include "tools/SamplePictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

Rgb parseColour(const std::string& hex) {
    unsigned long v = 0x999999;
    // Only '#' followed by exactly six hex digits is read. Anything else keeps the grey 0x999999.
    // For example, "#FF8000" gives 255, 128, 0.
    if (hex.size() == 7 && hex[0] == '#' && hex.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
        v = std::stoul(hex.substr(1), nullptr, 16);
    return {static_cast<double>((v >> 16) & 0xff), static_cast<double>((v >> 8) & 0xff), static_cast<double>(v & 0xff)};
}

Rgb mix(Rgb a, Rgb b, double t) {
    // t of 0 gives `a`, t of 1 gives `b`, and values between blend linearly.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

const Rgb kWhite{255, 255, 255};
const Rgb kDark{40, 40, 48};

// A canvas painted shape by shape; each pixel is sampled 4 times, so edges
// come out smooth.
class Canvas {
public:
    Canvas(int w, int h, Rgb ground) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, ground) {}

    // Paints where `inside(x, y)` holds (x, y in 0…1 of the width and the
    // height), in `colour(x, y)`.
    void paint(const std::function<bool(double, double)>& inside, const std::function<Rgb(double, double)>& colour) {
        static const double kOffsets[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Each pixel is tested at four points. If two of four fall inside, the pixel moves
                // halfway toward the colour, which is taken at the pixel's centre.
                int hits = 0;
                for (auto& o : kOffsets) hits += inside((x + o[0]) / w_, (y + o[1]) / h_);
                if (hits == 0) continue;
                Rgb& p = px_[static_cast<std::size_t>(y) * w_ + x];
                p = mix(p, colour((x + 0.5) / w_, (y + 0.5) / h_), hits / 4.0);
            }
    }
    void paint(const std::function<bool(double, double)>& inside, Rgb colour) {
        paint(inside, [colour](double, double) { return colour; });
    }
    std::shared_ptr<platform::Image> image() const {
        std::vector<std::uint8_t> rgb;
        rgb.reserve(px_.size() * 3);
        // Channels are rounded and clamped, so blends that drift past 0 or 255 still fit a byte.
        auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
        for (auto& p : px_) rgb.insert(rgb.end(), {byte(p.r), byte(p.g), byte(p.b)});
        return platform::Image::fromRgb(w_, h_, std::move(rgb));
    }
    double aspect() const { return static_cast<double>(w_) / h_; }

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

// An ellipse around (cx, cy) with radii rx, ry, in canvas units.
std::function<bool(double, double)> ellipse(double cx, double cy, double rx, double ry) {
    // Coordinates are fractions of width and height. On a canvas that is not square, a round shape
    // needs rx divided by the aspect, as the sun in scene() does.
    return [=](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
}

std::function<bool(double, double)> box(double x0, double y0, double x1, double y1, double radius = 0,
                                        double aspect = 1) {
    return [=](double x, double y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // The rounded corners, the radius measured along y.
        const double rx = radius / aspect, ry = radius;
        // Clamping gives the nearest point of the inner rectangle, shrunk by the corner radii.
        // Along the straight edges that point shares x or y with the sample, so only the corners
        // are cut to an ellipse. A radius of 0 leaves a plain rectangle.
        const double cx = std::clamp(x, x0 + rx, x1 - rx), cy = std::clamp(y, y0 + ry, y1 - ry);
        if (rx <= 0 || ry <= 0) return true;
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
}

// A number from the path, so that pictures of one kind differ.
unsigned seedOf(const std::string& path) {
    // Each byte of the path is mixed in by xor then multiply, so the same path always gives the
    // same seed.
    unsigned h = 2166136261u;
    for (unsigned char c : path) h = (h ^ c) * 16777619u;
    return h;
}

void portrait(Canvas& c, Rgb colour) {
    const Rgb face = mix(colour, kWhite, 0.75);
    // The shoulders' centre lies below the bottom edge, so only their top arc shows.
    c.paint(ellipse(0.5, 1.02, 0.36, 0.34), face);  // shoulders
    c.paint(ellipse(0.5, 0.42, 0.19, 0.21), face);  // head
}

void scene(Canvas& c, Rgb colour, unsigned seed) {
    const double a = c.aspect();
    const Rgb sky = mix(colour, kWhite, 0.55), ground = mix(colour, kDark, 0.35);
    c.paint([](double, double) { return true; }, [&](double, double y) { return mix(sky, kWhite, 0.6 * (1 - y)); });
    // The low byte of the seed places the sun between 0.2 and 0.8 across. The next byte sets the
    // phase of the two sine-edged hills.
    const double sunX = 0.2 + 0.6 * ((seed & 0xff) / 255.0);
    c.paint(ellipse(sunX, 0.28, 0.09 / a, 0.09), Rgb{255, 214, 90});
    const double phase = ((seed >> 8) & 0xff) / 255.0 * 6.28;
    c.paint([&](double x, double y) { return y > 0.62 + 0.08 * std::sin(x * 5 + phase); }, mix(colour, kDark, 0.15));
    c.paint([&](double x, double y) { return y > 0.76 + 0.05 * std::sin(x * 9 + phase * 2); }, ground);
}

void banner(Canvas& c, Rgb colour, unsigned seed) {
    scene(c, colour, seed);
    // A card on the left, as a headline would sit.
    c.paint(box(0.06, 0.18, 0.46, 0.5, 0.06, c.aspect()), mix(kWhite, colour, 0.1));
    c.paint(box(0.09, 0.25, 0.40, 0.30), mix(colour, kDark, 0.2));
    c.paint(box(0.09, 0.36, 0.32, 0.40), mix(colour, kWhite, 0.3));
}

void goods(Canvas& c, Rgb colour, unsigned seed) {
    const double a = c.aspect();
    c.paint([](double, double) { return true; }, Rgb{246, 246, 248});
    c.paint(ellipse(0.5, 0.86, 0.32, 0.05), Rgb{222, 222, 226});  // its shadow
    // An odd seed draws a box and an even one a bottle.
    if (seed & 1) {                                               // a box with a lid
        c.paint(box(0.22, 0.32, 0.78, 0.84, 0.04, a), colour);
        c.paint(box(0.18, 0.24, 0.82, 0.36, 0.03, a), mix(colour, kDark, 0.25));
        c.paint(box(0.46, 0.24, 0.54, 0.84), mix(colour, kWhite, 0.5));  // the ribbon
    } else {                                                             // a bottle
        c.paint(box(0.3, 0.34, 0.7, 0.84, 0.1, a), colour);
        c.paint(box(0.42, 0.16, 0.58, 0.36, 0.03, a), mix(colour, kDark, 0.3));
        c.paint(box(0.36, 0.5, 0.64, 0.66, 0.02, a), mix(colour, kWhite, 0.7));  // the label
    }
}

void badge(Canvas& c, Rgb colour) {
    c.paint([](double, double) { return true; }, kWhite);
    c.paint(ellipse(0.5, 0.5, 0.46, 0.46), colour);
    c.paint(ellipse(0.5, 0.5, 0.36, 0.36), kWhite);
    c.paint(ellipse(0.5, 0.5, 0.3, 0.3), colour);
    // A book in the middle.
    c.paint(box(0.33, 0.4, 0.49, 0.62), kWhite);
    c.paint(box(0.51, 0.4, 0.67, 0.62), kWhite);
}

}  // namespace

SamplePictureKind samplePictureKind(const std::string& path) {
    auto has = [&](const char* part) { return path.find(part) != std::string::npos; };
    // The order of the tests matters. "/shop/g" is goods before "/shop/cat" and "/shop/m" are
    // badges, and any other shop path becomes a scene.
    if (has("/head/") || has("/love/LA")) return SamplePictureKind::Portrait;
    if (has("/banner/") || has("/class/")) return SamplePictureKind::Banner;
    if (has("/shop/g")) return SamplePictureKind::Goods;
    if (has("/logo/") || has("/shop/cat") || has("/shop/m")) return SamplePictureKind::Badge;
    return SamplePictureKind::Scene;
}

std::shared_ptr<platform::Image> drawSamplePicture(const std::string& path, const std::string& colourText) {
    const Rgb colour = parseColour(colourText);
    const unsigned seed = seedOf(path);
    switch (samplePictureKind(path)) {
        case SamplePictureKind::Portrait: {
            Canvas c(96, 96, colour);
            portrait(c, colour);
            return c.image();
        }
        case SamplePictureKind::Banner: {
            // A 640×256 banner has aspect 2.5, which box() and ellipse() calls use to keep corners
            // and the sun round.
            Canvas c(640, 256, colour);
            banner(c, colour, seed);
            return c.image();
        }
        case SamplePictureKind::Goods: {
            Canvas c(200, 200, colour);
            goods(c, colour, seed);
            return c.image();
        }
        case SamplePictureKind::Badge: {
            Canvas c(96, 96, colour);
            badge(c, colour);
            return c.image();
        }
        case SamplePictureKind::Scene:
            break;
    }
    Canvas c(240, 180, colour);
    scene(c, colour, seed);
    return c.image();
}

std::string samplePictureJpeg(const std::string& path, const std::string& colour) {
    // Drawing and encoding a picture is costly; a process that starts several
    // back ends (the tests) draws each once.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> drawn;
    const auto key = std::make_pair(path, colour);
    {
        std::lock_guard<std::mutex> g(mutex);
        auto it = drawn.find(key);
        if (it != drawn.end()) return it->second;
    }
    std::string jpeg = drawSamplePicture(path, colour)->jpegData(0.85);
    std::lock_guard<std::mutex> g(mutex);
    return drawn.emplace(key, std::move(jpeg)).first->second;
}
