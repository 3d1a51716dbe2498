/*
 * Builds, encodes and decodes text messages as one JSON object with the keys "content" and
 * "extra". decodeWithData reads back the keys that encode writes.
 */
#include "messaging/lib/TKTextMessage.h"

#include "messaging/lib/detail/ContentJson.h"
#include "platform/Json.h"

TK_CONTENT_CLASS_DEFINE(TKTextMessage, "TK:TxtMsg", TKPersistentStore | TKPersistentCount)

std::shared_ptr<TKTextMessage> TKTextMessage::messageWithContent(std::optional<std::string> content) {
    auto message = std::make_shared<TKTextMessage>();
    message->content = std::move(content);
    return message;
}

TKData TKTextMessage::encode() const {
    // Without content there is no body at all, even when extra is set.
    if (!content) return std::nullopt;
    platform::Json body = platform::Json::object();
    tkdetail::putText(body, "content", content);
    tkdetail::putText(body, "extra", extra);
    return platform::toJsonText(body);
}

void TKTextMessage::decodeWithData(const TKData& data) {
    auto body = tkdetail::parseBody(data);
    // Data that does not parse keeps the previous content and extra.
    if (!body) return;
    content = platform::jOptString(*body, "content");
    extra = platform::jOptString(*body, "extra");
}
