/*
 * Builds a stored row's content by passing its "content" text and the row's object name to the
 * shared mapper, which picks the content class.
 */
#include "messaging/lib/detail/RecordJson.h"

#include "messaging/lib/TKMessageMapper.h"
#include "platform/Json.h"

namespace tkdetail {

std::shared_ptr<TKMessageContent> contentFromRecord(const platform::Json& json, const std::string& objectName) {
    TKData body;
    // A missing or null "content" leaves the body absent rather than empty text.
    if (platform::jHas(json, "content") && !json.at("content").is_null()) body = platform::jString(json, "content");
    return TKMessageMapper::sharedMapper().messageContentWithTypeIdentifier(objectName, body);
}

}  // namespace tkdetail
