// An image message ("TK:ImgMsg", stored and counted as unread).
// Body: {"content": base64 of the thumbnail as JPEG quality 0.3 ("" without
// one), "imageUri": the uploaded image's address, "extra"}.
// Thread contract: a plain value; one thread at a time.
#pragma once

#include "messaging/lib/TKMessageContent.h"
#include "platform/Image.h"

class TKImageMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    using ImagePtr = std::shared_ptr<const platform::Image>;

    // Keeps the image as originalImage; the thumbnail fits 240 x 240 points.
    static std::shared_ptr<TKImageMessage> messageWithImage(ImagePtr image);
    // A local image file: its path becomes imageUrl, its picture the thumbnail.
    static std::shared_ptr<TKImageMessage> messageWithImageURI(const std::string& imageURI);

    TKData encode() const override;
    // The thumbnail is read only from strictly valid base64, and fits
    // 240 x 240 points: a larger one is reduced while decoding, one beyond
    // 4096 x 4096 pixels is refused (no thumbnail).
    void decodeWithData(const TKData& data) override;

    std::optional<std::string> extra;
    ImagePtr thumbnailImage;
    std::optional<std::string> imageUrl;
    ImagePtr originalImage;
};
