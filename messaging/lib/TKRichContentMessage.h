// A rich-content message ("TK:ImgTextMsg", stored and counted as unread): a
// title, a digest and an image address.
// Body: {"title", "content" (digest), "imageUri", "extra"}, present keys only.
// Thread contract: a plain value; one thread at a time.
#pragma once

#include "messaging/lib/TKMessageContent.h"

class TKRichContentMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    static std::shared_ptr<TKRichContentMessage> messageWithTitle(std::optional<std::string> title,
                                                                  std::optional<std::string> digest,
                                                                  std::optional<std::string> imageURL,
                                                                  std::optional<std::string> extra);

    TKData encode() const override;
    void decodeWithData(const TKData& data) override;

    std::optional<std::string> title;
    std::optional<std::string> digest;
    std::optional<std::string> imageURL;
    std::optional<std::string> extra;
};
