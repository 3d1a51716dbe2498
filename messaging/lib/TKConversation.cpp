/*
 * Builds a conversation record from one store result's JSON dictionary. Each known key is copied
 * into a field, and the whole dictionary is kept alongside.
 */
#include "messaging/lib/TKConversation.h"

#include "messaging/lib/detail/RecordJson.h"
#include "platform/Json.h"

std::shared_ptr<TKConversation> TKConversation::conversationWithProperties(const platform::Json* properties) {
    if (!properties) return nullptr;
    using namespace platform;
    const Json& json = *properties;
    auto c = std::make_shared<TKConversation>();
    c->jsonDict = json;
    // The store's category key becomes the conversation type.
    c->conversationType = static_cast<std::uint64_t>(jInt(json, "conversation_category"));
    c->targetId = jString(json, "target_id");
    c->conversationTitle = jString(json, "conversation_title");
    c->unreadMessageCount = jInt(json, "unread_count");
    c->isTop = jBool(json, "is_top");
    // The 32-bit value is widened as unsigned, so -1 becomes 4294967295.
    c->receivedStatus = static_cast<std::uint32_t>(tkdetail::int32Value(json, "read_status"));
    c->sentStatus = static_cast<std::uint32_t>(tkdetail::int32Value(json, "send_status"));
    c->receivedTime = jInt(json, "receive_time");
    c->sentTime = jInt(json, "send_time");
    c->draft = jString(json, "draft_message");
    c->objectName = jString(json, "object_name");
    c->senderUserId = jString(json, "sender_user_id");
    c->lastestMessageId = jInt(json, "last_message_id");
    // Message content is parsed only when an object name is present; otherwise lastestMessage
    // stays null.
    if (!c->objectName.empty()) c->lastestMessage = tkdetail::contentFromRecord(json, c->objectName);
    return c;
}
