#include "platform/Image.h"

#include <turbojpeg.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <mutex>

#include "platform/AppHome.h"
#include "platform/Json.h"
#include "platform/ThreadSafety.h"

namespace platform {

namespace {

Mutex g_pixelMutex;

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

namespace {

// What a decode came to.
enum class JpegOutcome { Decoded, NotJpeg, TooManyPixels, TooMuchCoefficientMemory, TooManyScans };

Mutex g_observerMutex;
std::shared_ptr<const Image::ScanObserver> g_scanObserver GUARDED_BY(g_observerMutex);

// One decode through libjpeg's own interface, which lets us watch the scans
// and read the header before anything large is allocated. Everything the
// decode changes lives here, outside the function that calls setjmp, so a
// jump back from libjpeg leaves every value defined and skips no destructor.
struct JpegDecode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    JpegOutcome outcome = JpegOutcome::NotJpeg;
    int lastScan = 0;
    std::shared_ptr<const Image::ScanObserver> observer;
    std::vector<std::uint8_t> rgb;
    std::vector<JSAMPROW> rows;
    int width = 0, height = 0;              // as decoded
    int targetWidth = 0, targetHeight = 0;  // as kept
};

JpegDecode& decodeOf(j_common_ptr common) {
    return *static_cast<JpegDecode*>(common->client_data);
}

[[noreturn]] void giveUp(j_common_ptr common, JpegOutcome outcome) {
    JpegDecode& d = decodeOf(common);
    d.outcome = outcome;
    std::longjmp(d.jump, 1);
}

// A broken stream ends the decode.
[[noreturn]] void onJpegError(j_common_ptr common) {
    giveUp(common, JpegOutcome::NotJpeg);
}

// A warning (data cut short or corrupt, an impossible progression) ends it
// too, at once: such a picture has always been refused, and finishing its
// scans first only cost time. Traces are dropped.
void onJpegMessage(j_common_ptr common, int level) {
    if (level < 0) giveUp(common, JpegOutcome::NotJpeg);
}

void silentJpegOutput(j_common_ptr) {}

// Called before each step of the input: a new scan is counted, and one past
// the limit ends the decode before its data is read.
void watchJpegScans(j_common_ptr common) {
    JpegDecode& d = decodeOf(common);
    const int scan = d.info.input_scan_number;
    if (scan == d.lastScan) return;
    d.lastScan = scan;
    if (d.observer) (*d.observer)(scan);
    if (scan > Image::kMaxJpegScans) giveUp(common, JpegOutcome::TooManyScans);
}

// The bytes libjpeg keeps for the whole picture's coefficients when it is
// read in several scans (progressive, or one scan per component): 64
// coefficients of two bytes per block, blocks rounded up to whole
// sampling units as its coefficient buffer is. Zero for one scan, which is
// decoded a few rows at a time.
long long coefficientBytes(const jpeg_decompress_struct& info) {
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info))) return 0;
    long long bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& c = info.comp_info[i];
        const long long across =
            (static_cast<long long>(c.width_in_blocks) + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const long long down =
            (static_cast<long long>(c.height_in_blocks) + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += across * down * static_cast<long long>(sizeof(JBLOCK));
    }
    return bytes;
}

// The scale of libjpeg's reductions (M/8 for M = 1…8) that gives the
// smallest size still at least `tw` x `th`.
int reductionEighths(int w, int h, int tw, int th) {
    for (int m = 1; m < 8; ++m) {
        const long long sw = (static_cast<long long>(w) * m + 7) / 8, sh = (static_cast<long long>(h) * m + 7) / 8;
        if (sw >= tw && sh >= th) return m;
    }
    return 8;
}

// Makes `d` ready to read a picture: libjpeg's errors and warnings end the
// read through d.jump.
void prepareJpegDecode(JpegDecode& d) {
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = onJpegError;
    d.errors.emit_message = onJpegMessage;
    d.errors.output_message = silentJpegOutput;
    // Kept by jpeg_create_decompress, which runs after the setjmp.
    d.info.client_data = &d;
}

// Reads the header of `bytes` with libjpeg itself, so the picture's size and
// layout are known whatever its sampling; false when it does not read (not a
// JPEG, cut short, no size). Only trivially destructible locals here: a jump
// from libjpeg returns to the setjmp.
bool readJpegHeader(JpegDecode& d, std::string_view bytes) {
    if (bytes.size() < 4) return false;
    if (setjmp(d.jump)) return false;
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK && d.info.image_width > 0 && d.info.image_height > 0;
}

// After readJpegHeader: checks the bounds and decodes at 1/8…8/8 of the size
// covering `fit` (none: the whole picture) into d.rgb (d.width x d.height);
// d.targetWidth x d.targetHeight is the size it is then reduced to. Only
// trivially destructible locals here: a jump from libjpeg returns to the
// setjmp.
JpegOutcome runJpegDecode(JpegDecode& d, Size fit) {
    if (setjmp(d.jump)) return d.outcome;
    const int w = static_cast<int>(d.info.image_width), h = static_cast<int>(d.info.image_height);
    if (static_cast<long long>(w) * h > Image::kMaxJpegPixels) return JpegOutcome::TooManyPixels;
    if (coefficientBytes(d.info) > Image::kMaxJpegCoefficientBytes) return JpegOutcome::TooMuchCoefficientMemory;
    // The target: the whole picture, or the least that covers `fit`.
    d.targetWidth = w;
    d.targetHeight = h;
    if (fit.width >= 1 && fit.height >= 1) {
        const double factor = std::max(fit.width / w, fit.height / h);
        if (factor < 1) {
            d.targetWidth = std::clamp(static_cast<int>(std::ceil(w * factor)), 1, w);
            d.targetHeight = std::clamp(static_cast<int>(std::ceil(h * factor)), 1, h);
        }
    }
    d.progress.progress_monitor = watchJpegScans;
    d.info.progress = &d.progress;
    d.info.out_color_space = JCS_RGB;
    d.info.scale_num = static_cast<unsigned>(reductionEighths(w, h, d.targetWidth, d.targetHeight));
    d.info.scale_denom = 8;
    // A picture in several scans reads them all here.
    jpeg_start_decompress(&d.info);
    d.width = static_cast<int>(d.info.output_width);
    d.height = static_cast<int>(d.info.output_height);
    if (d.info.output_components != 3) return JpegOutcome::NotJpeg;
    const std::size_t stride = static_cast<std::size_t>(d.width) * 3;
    d.rgb.resize(stride * static_cast<std::size_t>(d.height));
    d.rows.resize(static_cast<std::size_t>(std::max(1, d.info.rec_outbuf_height)));
    while (d.info.output_scanline < d.info.output_height) {
        const JDIMENSION first = d.info.output_scanline;
        std::size_t n = 0;
        for (; n < d.rows.size() && first + n < d.info.output_height; ++n)
            d.rows[n] = d.rgb.data() + (first + n) * stride;
        jpeg_read_scanlines(&d.info, d.rows.data(), static_cast<JDIMENSION>(n));
    }
    jpeg_finish_decompress(&d.info);
    return JpegOutcome::Decoded;
}

// Decodes `bytes` reduced to cover `fit` (in pixels; none: whole) into
// `image`, or says why not. A picture whose header libjpeg cannot read is
// refused before anything is decoded.
JpegOutcome decodeJpegBytes(std::string_view bytes, Size fit, std::shared_ptr<Image>& image) {
    JpegDecode d;
    prepareJpegDecode(d);
    {
        MutexLock g(g_observerMutex);
        d.observer = g_scanObserver;
    }
    const JpegOutcome outcome = readJpegHeader(d, bytes) ? runJpegDecode(d, fit) : JpegOutcome::NotJpeg;
    jpeg_destroy_decompress(&d.info);  // nothing to free when creating it failed
    if (outcome != JpegOutcome::Decoded) return outcome;
    const int tw = d.targetWidth, th = d.targetHeight;
    int dw = d.width, dh = d.height;
    if (dw > tw || dh > th) {
        d.rgb = boxReduce(d.rgb, dw, dh, tw, th);
        dw = tw;
        dh = th;
    }
    image = Image::fromRgb(dw, dh, std::move(d.rgb), static_cast<double>(dw) / static_cast<int>(d.info.image_width));
    return image ? JpegOutcome::Decoded : JpegOutcome::NotJpeg;
}

}  // namespace

std::optional<std::pair<int, int>> Image::jpegPixelSize(std::string_view bytes) {
    JpegDecode d;
    prepareJpegDecode(d);
    std::optional<std::pair<int, int>> size;
    if (readJpegHeader(d, bytes))
        size = std::pair{static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height)};
    jpeg_destroy_decompress(&d.info);
    return size;
}

void Image::setScanObserver(ScanObserver observer) {
    MutexLock g(g_observerMutex);
    g_scanObserver = observer ? std::make_shared<const ScanObserver>(std::move(observer)) : nullptr;
}

std::shared_ptr<Image> Image::decodeJpeg(std::string_view bytes, Size fit) {
    std::shared_ptr<Image> image;
    decodeJpegBytes(bytes, fit, image);
    return image;
}

std::string Image::refusal(std::string_view bytes) {
    std::shared_ptr<Image> image;
    switch (decodeJpegBytes(bytes, {1, 1}, image)) {
        case JpegOutcome::Decoded:
            return "";
        case JpegOutcome::NotJpeg:
            return "not a JPEG picture";
        case JpegOutcome::TooManyScans:
            return "a picture of too many scans, the limit is " + std::to_string(kMaxJpegScans);
        case JpegOutcome::TooManyPixels:
        case JpegOutcome::TooMuchCoefficientMemory:
            break;
    }
    auto [w, h] = jpegPixelSize(bytes).value_or(std::pair{0, 0});
    const std::string pixels = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (static_cast<long long>(w) * h > kMaxJpegPixels) {
        return "too large a picture (" + pixels + ", " +
               std::to_string((static_cast<long long>(w) * h + 500000) / 1000000) +
               " megapixels), the limit is 64 megapixels (8192 x 8192)";
    }
    return "too large a progressive picture (" + pixels + "), the limit is " +
           std::to_string(kMaxJpegCoefficientBytes >> 20) + " MB to decode";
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
    MutexLock g(g_pixelMutex);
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
