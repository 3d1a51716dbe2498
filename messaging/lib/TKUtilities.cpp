/*
 * Implements the helpers on top of OpenSSL's DES, the base64 helpers, the platform image type and
 * the device information. base64StringFromText chains DESEncrypt, keyed with the bundle
 * identifier, with base64 encoding. textFromBase64String reverses the chain: lenient decoding,
 * then DESDecrypt, which checks and strips the padding. The image helpers all end in redraw, which
 * refuses non-positive, non-finite or oversized targets by returning null. currentNetWork creates
 * a local Wi-Fi watcher on every call, only to read its status once.
 */
#include "messaging/lib/TKUtilities.h"

// Single DES is only reachable through the legacy interface of libcrypto.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "messaging/lib/TKReachability.h"
#include "messaging/lib/detail/Base64.h"
#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/DeviceInfo.h"

namespace {

// Runs single DES in ECB mode over whole blocks of `data`.
std::string desBlocks(const std::string& data, const std::string& key, bool encrypt) {
    // Key bytes beyond the eighth are ignored. The unchecked setter takes the bytes without a
    // parity check.
    DES_cblock keyBlock{};
    std::memcpy(keyBlock, key.data(), std::min<std::size_t>(key.size(), sizeof keyBlock));
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    // The output has the input's length. A trailing part shorter than 8 bytes is never processed
    // and stays zero bytes, so callers pass whole blocks.
    std::string out(data.size(), '\0');
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        DES_cblock in, result;
        std::memcpy(in, data.data() + i, 8);
        DES_ecb_encrypt(&in, &result, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
        std::memcpy(out.data() + i, result, 8);
    }
    return out;
}

// A copy of `image` drawn into `w` x `h` pixels at one pixel per point.
TKUtilities::ImagePtr redraw(const TKUtilities::ImagePtr& image, double w, double h) {
    // The negated comparisons also reject NaN, since every comparison with NaN is false.
    if (!image || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return nullptr;
    // Bounded so that no input makes an absurd canvas.
    if (w * h > 64.0 * 1024 * 1024) return nullptr;
    // Example of the bound above: 8192 x 8192 is exactly 64 Mi pixels and passes, while 8193 x
    // 8192 returns null.
    return image->scaledTo(platform::Size{w, h});
}

const std::map<std::string, std::string>& deviceModels() {
    static const std::map<std::string, std::string> table = {
        {"iPhone1,1", "iPhone 2G (A1203)"},
        {"iPhone1,2", "iPhone 3G (A1241/A1324)"},
        {"iPhone2,1", "iPhone 3GS (A1303/A1325)"},
        {"iPhone3,1", "iPhone 4 (A1332)"},
        {"iPhone3,2", "iPhone 4 (A1332)"},
        {"iPhone3,3", "iPhone 4 (A1349)"},
        {"iPhone4,1", "iPhone 4S (A1387/A1431)"},
        {"iPhone5,1", "iPhone 5 (A1428)"},
        {"iPhone5,2", "iPhone 5 (A1429/A1442)"},
        {"iPhone5,3", "iPhone 5c (A1456/A1532)"},
        {"iPhone5,4", "iPhone 5c (A1507/A1516/A1526/A1529)"},
        {"iPhone6,1", "iPhone 5s (A1453/A1533)"},
        {"iPhone6,2", "iPhone 5s (A1457/A1518/A1528/A1530)"},
        {"iPhone7,1", "iPhone 6 Plus (A1522/A1524)"},
        {"iPhone7,2", "iPhone 6 (A1549/A1586)"},
        {"iPod1,1", "iPod Touch 1G (A1213)"},
        {"iPod2,1", "iPod Touch 2G (A1288)"},
        {"iPod3,1", "iPod Touch 3G (A1318)"},
        {"iPod4,1", "iPod Touch 4G (A1367)"},
        {"iPod5,1", "iPod Touch 5G (A1421/A1509)"},
        {"i386", "iPhone Simulator"},
        {"x86_64", "iPhone Simulator"},
        {"iPad1,1", "iPad 1G (A1219/A1337)"},
        {"iPad2,1", "iPad 2 (A1395)"},
        {"iPad2,2", "iPad 2 (A1396)"},
        {"iPad2,3", "iPad 2 (A1397)"},
        {"iPad2,4", "iPad 2 (A1395+New Chip)"},
        {"iPad2,5", "iPad Mini 1G (A1432)"},
        {"iPad2,6", "iPad Mini 1G (A1454)"},
        {"iPad2,7", "iPad Mini 1G (A1455)"},
        {"iPad3,1", "iPad 3 (A1416)"},
        {"iPad3,2", "iPad 3 (A1403)"},
        {"iPad3,3", "iPad 3 (A1430)"},
        {"iPad3,4", "iPad 4 (A1458)"},
        {"iPad3,5", "iPad 4 (A1459)"},
        {"iPad3,6", "iPad 4 (A1460)"},
        {"iPad4,1", "iPad Air (A1474)"},
        {"iPad4,2", "iPad Air (A1475)"},
        {"iPad4,3", "iPad Air (A1476)"},
        {"iPad4,4", "iPad Mini 2G (A1489)"},
        {"iPad4,5", "iPad Mini 2G (A1490)"},
        {"iPad4,6", "iPad Mini 2G (A1491)"},
    };
    // Built once on first use; lookups never change the table.
    return table;
}

}  // namespace

std::optional<std::string> TKUtilities::dataWithBase64EncodedString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // An empty text decodes to empty bytes, which differs from the nothing returned for absent
    // text.
    return tkdetail::base64DecodeLenient(*text);
}

std::string TKUtilities::base64EncodedStringFrom(const std::optional<std::string>& bytes) {
    return bytes ? tkdetail::base64Encode(*bytes) : std::string();
}

std::optional<std::string> TKUtilities::DESEncrypt(const std::string& data, const std::string& key) {
    std::string padded = data;
    // Padding is always added: 13 bytes get three bytes of 3 to reach 16, and 16 bytes get a full
    // block of eight bytes of 8.
    std::size_t pad = 8 - data.size() % 8;
    padded.append(pad, static_cast<char>(pad));
    return desBlocks(padded, key, true);
}

std::optional<std::string> TKUtilities::DESDecrypt(const std::string& data, const std::string& key) {
    // Cipher text from DESEncrypt is never empty and is always whole blocks, so anything else is
    // refused before decryption.
    if (data.empty() || data.size() % 8 != 0) return std::nullopt;
    std::string plain = desBlocks(data, key, false);
    // The last byte gives the pad length. A value outside 1..8, or any pad byte that differs from
    // it, returns nothing rather than a wrongly trimmed text.
    auto pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > 8) return std::nullopt;
    // plain holds at least 8 bytes here and pad is at most 8, so plain.size() - pad cannot wrap
    // around.
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
        if (static_cast<unsigned char>(plain[i]) != pad) return std::nullopt;
    }
    plain.resize(plain.size() - pad);
    return plain;
}

std::string TKUtilities::base64StringFromText(const std::optional<std::string>& text) {
    // Absent and empty text both give an empty string instead of one block of encrypted padding.
    if (!text || text->empty()) return {};
    auto cipher = DESEncrypt(*text, platform::DeviceInfo::bundleIdentifier());
    return base64EncodedStringFrom(cipher);
}

std::optional<std::string> TKUtilities::textFromBase64String(const std::optional<std::string>& text) {
    auto cipher = dataWithBase64EncodedString(text);
    if (!cipher) return std::nullopt;
    // Decryption needs the same bundle identifier that was used for encryption.
    return DESDecrypt(*cipher, platform::DeviceInfo::bundleIdentifier());
}

TKUtilities::ImagePtr TKUtilities::imageByScalingAndCropSize(const ImagePtr& image, platform::Size targetSize) {
    if (!image) return nullptr;
    platform::Size size = image->size();
    // A zero width or height would make the ratios below divide by zero.
    if (size.width <= 0 || size.height <= 0) return nullptr;
    // The smaller ratio keeps the whole image inside the target: 400x200 into 100x100 gives
    // min(0.25, 0.5) = 0.25, so 100x50; a 50x50 image into 100x100 gets factor 2.
    double factor = std::min(targetSize.width / size.width, targetSize.height / size.height);
    return redraw(image, size.width * factor, size.height * factor);
}

TKUtilities::ImagePtr TKUtilities::scaleImage(const ImagePtr& image, float scale) {
    if (!image) return nullptr;
    platform::Size size = image->size();
    // A zero or negative scale gives a non-positive size, which redraw refuses by returning null.
    return redraw(image, size.width * scale, size.height * scale);
}

TKUtilities::ImagePtr TKUtilities::scaleToSize(platform::Size size, const ImagePtr& original) {
    if (!original || original->pixelWidth() <= 0 || original->pixelHeight() <= 0) return nullptr;
    auto canvasW = static_cast<int>(std::lround(size.width));
    auto canvasH = static_cast<int>(std::lround(size.height));
    // The canvas uses the rounded size and is bounded like redraw's canvas before any allocation.
    if (canvasW <= 0 || canvasH <= 0 || static_cast<double>(canvasW) * canvasH > 64.0 * 1024 * 1024) return nullptr;
    // Fitting uses pixel size: 200x100 pixels into 100x100 gives factor 0.5, a fitted 100x50, offY
    // = 25 and black bands of 25 rows above and below.
    double factor = std::min(size.width / original->pixelWidth(), size.height / original->pixelHeight());
    auto fitted = redraw(original, original->pixelWidth() * factor, original->pixelHeight() * factor);
    if (!fitted) return nullptr;
    int offX = std::max(0, static_cast<int>((size.width - original->pixelWidth() * factor) / 2));
    int offY = std::max(0, static_cast<int>((size.height - original->pixelHeight() * factor) / 2));
    // Zero-filled RGB, three bytes per pixel, is black wherever the image does not land.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(canvasW) * canvasH * 3, 0);
    const auto& src = fitted->rgb();
    // Clamping to the canvas minus the offset keeps every copied row, and the row count, inside
    // the canvas, whatever pixel size the redrawn image has.
    int copyW = std::min(fitted->pixelWidth(), canvasW - offX);
    int copyH = std::min(fitted->pixelHeight(), canvasH - offY);
    for (int y = 0; y < copyH; ++y) {
        // Source rows are packed at the fitted width times three bytes.
        const std::uint8_t* from = &src[static_cast<std::size_t>(y) * fitted->pixelWidth() * 3];
        std::uint8_t* to = &canvas[(static_cast<std::size_t>(y + offY) * canvasW + offX) * 3];
        std::copy(from, from + static_cast<std::size_t>(copyW) * 3, to);
    }
    return platform::Image::fromRgb(canvasW, canvasH, std::move(canvas));
}

std::optional<std::string> TKUtilities::compressedImageWithMaxDataLength(const ImagePtr& image,
                                                                         std::size_t maxDataLength) {
    if (!image) return std::nullopt;
    std::string data = image->jpegData(1.0);
    if (data.size() > maxDataLength) {
        // Quality shrinks with the overshoot: a 400000-byte JPEG against a limit of 100000 is
        // encoded again at 0.25.
        data = image->jpegData(static_cast<double>(maxDataLength) / static_cast<double>(data.size()));
    }
    return data;
}

std::optional<std::string> TKUtilities::compressedImageAndScalingSize_targetSize_maxDataLen(const ImagePtr& image,
                                                                                            platform::Size targetSize,
                                                                                            std::size_t maxDataLen) {
    // A null from scaling (null, zero-sized or oversized image) becomes nothing through the null
    // check of the compressor.
    return compressedImageWithMaxDataLength(imageByScalingAndCropSize(image, targetSize), maxDataLen);
}

std::optional<std::string> TKUtilities::compressedImageAndScalingSize_targetSize_percent(const ImagePtr& image,
                                                                                         platform::Size targetSize,
                                                                                         double percent) {
    auto scaled = imageByScalingAndCropSize(image, targetSize);
    if (!scaled) return std::nullopt;
    // percent is handed to the encoder as the JPEG quality unchanged.
    return scaled->jpegData(percent);
}

bool TKUtilities::excludeBackupKeyForURL(const std::string& path) {
    if (!platform::fs_util::exists(path)) return false;
    // Best effort: file systems without user attributes still hold the file.
    static const char kValue = '1';
    // The return value of setxattr is not checked, so true only means that the path exists.
    setxattr(path.c_str(), "user.zorvo.exclude-from-backup", &kValue, 1, 0);
    return true;
}

std::string TKUtilities::applicationDocumentsDirectory() {
    return platform::AppHome::documents();
}

std::string TKUtilities::tokaloDocumentsDirectory() {
    return applicationDocumentsDirectory() + "/io.tokalo";
}

std::string TKUtilities::tokaloImageCacheDirectory() {
    // Shares the library's documents subfolder, so cached images sit beside the other files there.
    return tokaloDocumentsDirectory();
}

std::string TKUtilities::currentSystemTime() {
    // The quoted literals keep the separators fixed whatever the locale.
    return platform::formatDate(platform::clock().now(), "yyyy'-'MM'-'dd' 'HH':'mm':'ss");
}

std::string TKUtilities::currentSystemVersion() {
    return platform::DeviceInfo::systemVersion();
}

std::string TKUtilities::currentCarrier() {
    // Country "123" and network "45" give "12345"; a missing part adds nothing, so both missing
    // give "".
    return platform::DeviceInfo::carrierMobileCountryCode().value_or("") +
           platform::DeviceInfo::carrierMobileNetworkCode().value_or("");
}

std::optional<std::string> TKUtilities::currentNetWork() {
    // Any status other than TKNotReachable gives "WIFI"; otherwise the radio technology, which may
    // be absent.
    if (TKReachability::reachabilityForLocalWiFi()->currentReachabilityStatus() != TKNotReachable) return "WIFI";
    return platform::DeviceInfo::radioAccessTechnology();
}

std::string TKUtilities::currentDeviceModel() {
    return deviceModelForIdentifier(platform::DeviceInfo::hardwareMachine());
}

std::string TKUtilities::deviceModelForIdentifier(const std::string& identifier) {
    auto it = deviceModels().find(identifier);
    // Unknown identifiers come back unchanged, so "iPhone8,1" returns "iPhone8,1".
    return it == deviceModels().end() ? identifier : it->second;
}
