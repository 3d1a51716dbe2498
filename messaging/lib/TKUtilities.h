// Class-level helpers of the messaging library: base64, DES, image scaling
// and JPEG compression, folder paths and the device information sent to the
// messaging service.
//
// Thread contract: every operation is a pure function or reads the platform
// stand-ins; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/Image.h"

class TKUtilities {
public:
    using ImagePtr = std::shared_ptr<const platform::Image>;

    // Lenient decoding: white space and "=" are skipped anywhere; nothing
    // for absent text, non-ASCII text, other characters outside the
    // alphabet, or a last group of a single character. Empty text gives
    // empty bytes.
    static std::optional<std::string> dataWithBase64EncodedString(const std::optional<std::string>& text);
    // Standard alphabet, "=" padding, no line breaks; empty for absent bytes.
    static std::string base64EncodedStringFrom(const std::optional<std::string>& bytes);

    // Single DES, ECB, PKCS#7 padding; the key is the first 8 bytes of
    // `key` (zero-filled). Nothing when the cipher fails.
    static std::optional<std::string> DESEncrypt(const std::string& data, const std::string& key);
    static std::optional<std::string> DESDecrypt(const std::string& data, const std::string& key);
    // Reversible obfuscation keyed with the bundle identifier.
    static std::string base64StringFromText(const std::optional<std::string>& text);
    static std::optional<std::string> textFromBase64String(const std::optional<std::string>& text);

    // Aspect fit into `targetSize` (small images are enlarged), drawn at
    // one pixel per point.
    static ImagePtr imageByScalingAndCropSize(const ImagePtr& image, platform::Size targetSize);
    // The image at its size times `scale`, one pixel per point.
    static ImagePtr scaleImage(const ImagePtr& image, float scale);
    // A canvas of `size` with the image fitted (by its pixel size) and
    // centred; uncovered pixels are black.
    static ImagePtr scaleToSize(platform::Size size, const ImagePtr& original);
    // JPEG at quality 1.0; when longer than `maxDataLength`, again at
    // quality maxDataLength / length.
    static std::optional<std::string> compressedImageWithMaxDataLength(const ImagePtr& image,
                                                                       std::size_t maxDataLength);
    static std::optional<std::string> compressedImageAndScalingSize_targetSize_maxDataLen(const ImagePtr& image,
                                                                                          platform::Size targetSize,
                                                                                          std::size_t maxDataLen);
    static std::optional<std::string> compressedImageAndScalingSize_targetSize_percent(const ImagePtr& image,
                                                                                       platform::Size targetSize,
                                                                                       double percent);

    // Marks a file or folder as excluded from backups; false when it does
    // not exist.
    static bool excludeBackupKeyForURL(const std::string& path);
    static std::string applicationDocumentsDirectory();
    static std::string tokaloDocumentsDirectory();
    static std::string tokaloImageCacheDirectory();

    // Local time as "yyyy-MM-dd HH:mm:ss".
    static std::string currentSystemTime();
    static std::string currentSystemVersion();
    // Mobile country code then mobile network code; empty parts when absent.
    static std::string currentCarrier();
    // "WIFI" on the local Wi-Fi link, else the radio technology name.
    static std::optional<std::string> currentNetWork();
    // The marketing name of the hardware identifier, or the identifier.
    static std::string currentDeviceModel();
    static std::string deviceModelForIdentifier(const std::string& identifier);
};
