#include "messaging/lib/detail/ContentJson.h"

#include "messaging/lib/detail/Base64.h"

namespace tkdetail {

std::string thumbnailText(const std::shared_ptr<const platform::Image>& thumbnail) {
    if (!thumbnail) return {};
    return base64Encode(thumbnail->jpegData(0.3));
}

}  // namespace tkdetail
