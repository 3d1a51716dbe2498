/*
 * Builds, encodes and decodes rich-content messages. The factory moves the four optional texts
 * into a new message, encode writes them into one JSON object through putText, and decodeWithData
 * reads the same four keys back. The digest travels under the key "content", so the field name and
 * the wire key differ.
 */
#include "messaging/lib/TKRichContentMessage.h"

#include "messaging/lib/detail/ContentJson.h"
#include "platform/Json.h"

// Registers the type under "TK:ImgTextMsg" with both the store and the count flag, combined with
// bitwise or.
TK_CONTENT_CLASS_DEFINE(TKRichContentMessage, "TK:ImgTextMsg", TKPersistentStore | TKPersistentCount)

std::shared_ptr<TKRichContentMessage> TKRichContentMessage::messageWithTitle(std::optional<std::string> title,
                                                                             std::optional<std::string> digest,
                                                                             std::optional<std::string> imageURL,
                                                                             std::optional<std::string> extra) {
    auto message = std::make_shared<TKRichContentMessage>();
    message->title = std::move(title);
    message->digest = std::move(digest);
    message->imageURL = std::move(imageURL);
    message->extra = std::move(extra);
    return message;
}

TKData TKRichContentMessage::encode() const {
    platform::Json body = platform::Json::object();
    tkdetail::putText(body, "title", title);
    tkdetail::putText(body, "content", digest);
    tkdetail::putText(body, "imageUri", imageURL);
    tkdetail::putText(body, "extra", extra);
    return platform::toJsonText(body);
}

void TKRichContentMessage::decodeWithData(const TKData& data) {
    auto body = tkdetail::parseBody(data);
    // Data that does not parse leaves all four fields as they were; a parsed body overwrites each
    // field from its key.
    if (!body) return;
    title = platform::jOptString(*body, "title");
    digest = platform::jOptString(*body, "content");
    imageURL = platform::jOptString(*body, "imageUri");
    extra = platform::jOptString(*body, "extra");
}
