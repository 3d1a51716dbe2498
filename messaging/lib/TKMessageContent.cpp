/*
 * Defines the class answers of the base content and the three notification bases, and the shared
 * JSON coding that notifications use: leading non-text fields first, then the text fields from
 * textFields().
 */
#include "messaging/lib/TKMessageContent.h"

#include "messaging/lib/detail/ContentJson.h"
#include "platform/Json.h"

const TKContentClass& TKMessageContent::contentClass() {
    static const TKContentClass value{"TKMessageContent", getObjectName(), persistentFlag(), true,
                                      [] { return std::make_shared<TKMessageContent>(); }};
    return value;
}

TK_CONTENT_CLASS_DEFINE(TKNotificationMessage, std::nullopt, TKPersistentStore | TKPersistentCount)
TK_CONTENT_CLASS_DEFINE(TKHasReadNotificationMessage, std::nullopt, TKPersistentStore | TKPersistentCount)
TK_CONTENT_CLASS_DEFINE(TKHasReceivedNotificationMessage, std::nullopt, TKPersistentStore | TKPersistentCount)

TKData TKNotificationMessage::encodeFields() const {
    platform::Json body = platform::Json::object();
    encodeLeadingFields(body);
    // textFields() is non-const because it hands out member pointers, which are only read here;
    // absent fields get no key.
    for (const auto& [key, field] : const_cast<TKNotificationMessage*>(this)->textFields()) {
        if (*field) body[key] = **field;
    }
    return platform::toJsonText(body);
}

void TKNotificationMessage::decodeFields(const TKData& data) {
    if (!data) return;
    auto body = tkdetail::parseBody(data);
    // A body that does not parse leaves every field unchanged and keeps only the raw bytes.
    if (!body) {
        rawJSONData = data;
        return;
    }
    decodeLeadingFields(*body);
    for (auto& [key, field] : textFields()) *field = platform::jOptString(*body, key);
}
