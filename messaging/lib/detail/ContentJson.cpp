#include "messaging/lib/detail/ContentJson.h"

#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/detail/Base64.h"

namespace tkdetail {

std::string thumbnailText(const std::shared_ptr<const platform::Image>& thumbnail) {
    if (!thumbnail) return {};
    return base64Encode(thumbnail->jpegData(0.3));
}

std::shared_ptr<const platform::Image> receivedThumbnail(std::string_view jpeg, platform::Size bound) {
    constexpr long long kMaxPixels = 4096LL * 4096;
    auto size = platform::Image::jpegPixelSize(jpeg);
    if (!size || static_cast<long long>(size->first) * size->second > kMaxPixels) return nullptr;
    std::shared_ptr<const platform::Image> decoded = platform::Image::decodeJpeg(jpeg, bound);
    if (decoded && (decoded->size().width > bound.width || decoded->size().height > bound.height))
        decoded = TKUtilities::imageByScalingAndCropSize(decoded, bound);
    return decoded;
}

}  // namespace tkdetail
