/*
 * Builds and serialises image message contents. An image message is made either from an in-memory
 * image, which is kept as the original, or from a local file path, which becomes imageUrl. In both
 * cases a scaled and cropped thumbnail is derived from the picture. encode writes the thumbnail,
 * address and extra into a JSON body, and decodeWithData reads them back into the same fields.
 */
#include "messaging/lib/TKImageMessage.h"

#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/detail/Base64.h"
#include "messaging/lib/detail/ContentJson.h"
#include "platform/AppHome.h"
#include "platform/Json.h"

TK_CONTENT_CLASS_DEFINE(TKImageMessage, "TK:ImgMsg", TKPersistentStore | TKPersistentCount)

namespace {
// The single thumbnail bound, used both when a message is built and when a received thumbnail is
// decoded.
constexpr platform::Size kImageThumbnailSize{240, 240};
}

std::shared_ptr<TKImageMessage> TKImageMessage::messageWithImage(ImagePtr image) {
    auto message = std::make_shared<TKImageMessage>();
    message->originalImage = image;
    message->thumbnailImage = TKUtilities::imageByScalingAndCropSize(image, kImageThumbnailSize);
    return message;
}

std::shared_ptr<TKImageMessage> TKImageMessage::messageWithImageURI(const std::string& imageURI) {
    auto message = std::make_shared<TKImageMessage>();
    message->imageUrl = imageURI;
    // An unreadable file still keeps imageUrl but leaves no thumbnail. The JPEG is decoded at the
    // thumbnail size before being scaled and cropped.
    if (auto bytes = platform::fs_util::readFile(imageURI)) {
        message->thumbnailImage = TKUtilities::imageByScalingAndCropSize(
            platform::Image::decodeJpeg(*bytes, kImageThumbnailSize), kImageThumbnailSize);
    }
    return message;
}

TKData TKImageMessage::encode() const {
    platform::Json body = platform::Json::object();
    body["content"] = tkdetail::thumbnailText(thumbnailImage);
    tkdetail::putText(body, "imageUri", imageUrl);
    tkdetail::putText(body, "extra", extra);
    return platform::toJsonText(body);
}

void TKImageMessage::decodeWithData(const TKData& data) {
    auto body = tkdetail::parseBody(data);
    // A body that fails to parse leaves every field unchanged.
    if (!body) return;
    // Cleared first, so missing or invalid base64 leaves no thumbnail rather than the previous
    // one.
    thumbnailImage = nullptr;
    if (auto jpeg = tkdetail::base64DecodeStrict(platform::jString(*body, "content"))) {
        thumbnailImage = tkdetail::receivedThumbnail(*jpeg, kImageThumbnailSize);
    }
    imageUrl = platform::jOptString(*body, "imageUri");
    extra = platform::jOptString(*body, "extra");
}
