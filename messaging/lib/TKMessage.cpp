/*
 * Builds messages either from caller fields, naming the content through the shared TKMessageMapper
 * registry, or from one store record, whose object name is read first and then used to rebuild the
 * content.
 */
#include "messaging/lib/TKMessage.h"

#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/detail/RecordJson.h"
#include "platform/Clock.h"
#include "platform/Json.h"

TKMessage::TKMessage(std::uint64_t type, std::string target, std::uint64_t direction, std::int64_t id,
                     std::shared_ptr<TKMessageContent> messageContent)
    : conversationType(type),
      targetId(std::move(target)),
      messageId(id),
      messageDirection(direction),
      content(std::move(messageContent)) {
    if (content) {
        // An unregistered content class leaves objectName empty; a null content skips the look-up,
        // so objectName stays empty too.
        objectName = TKMessageMapper::sharedMapper().messageTypeIdentifierForClass(content->klass()).value_or("");
    }
    // The clock reading is truncated to an integer before being scaled by 1000.
    sentTime = static_cast<std::int64_t>(platform::clock().now()) * 1000;
}

std::shared_ptr<TKMessage> TKMessage::initWithType(std::uint64_t type, std::string target, std::uint64_t direction,
                                                   std::int64_t id, std::shared_ptr<TKMessageContent> content) {
    return std::make_shared<TKMessage>(type, std::move(target), direction, id, std::move(content));
}

std::shared_ptr<TKMessage> TKMessage::messageWithJSON(const platform::Json& json) {
    using namespace platform;
    auto m = std::make_shared<TKMessage>();
    m->conversationType = static_cast<std::uint64_t>(jInt(json, "conversation_category"));
    m->targetId = jString(json, "target_id");
    m->messageId = jInt(json, "id");
    // A true flag gives 2 (received) and false gives 1 (sent).
    m->messageDirection = jBool(json, "message_direction") ? TKMessageDirectionReceive : TKMessageDirectionSend;
    m->senderUserId = jString(json, "sender_user_id");
    m->receivedStatus = static_cast<std::uint32_t>(tkdetail::int32Value(json, "read_status"));
    m->sentStatus = static_cast<std::uint32_t>(tkdetail::int32Value(json, "send_status"));
    m->receivedTime = jInt(json, "receive_time");
    m->sentTime = jInt(json, "send_time");
    m->objectName = jString(json, "object_name");
    m->extra = jString(json, "extra");
    // objectName must already be set here, since it selects the content class for this record.
    m->content = tkdetail::contentFromRecord(json, m->objectName);
    return m;
}
