/*
 * Defines the object names and storage flags of the six notification contents, and their
 * factories, which only set fields; encoding and decoding come from TKNotificationMessage through
 * each class's textFields and, for discussions, the leading numeric type.
 */
#include "messaging/lib/TKNotificationMessages.h"
#include "platform/Json.h"

namespace {
// The store bit only: these contents are kept in the local store but never counted as unread.
constexpr std::uint32_t kStoredOnly = TKPersistentStore;
}  // namespace

// Each line defines getObjectName, persistentFlag and the cached contentClass, whose create makes
// an empty instance for the registry.
TK_CONTENT_CLASS_DEFINE(TKDiscussionNotification, "TK:DizNtf", kStoredOnly)
TK_CONTENT_CLASS_DEFINE(TKContactNotificationMessage, "TK:ContactNtf", kStoredOnly)
TK_CONTENT_CLASS_DEFINE(TKGroupNotificationMessage, "TK:GrpNtf", kStoredOnly)
TK_CONTENT_CLASS_DEFINE(TKInformationNotificationMessage, "TK:InfoNtf", kStoredOnly)
TK_CONTENT_CLASS_DEFINE(TKCommandNotificationMessage, "TK:CmdNtf", kStoredOnly)
TK_CONTENT_CLASS_DEFINE(TKProfileNotificationMessage, "TK:ProfileNtf", kStoredOnly)

std::shared_ptr<TKDiscussionNotification> TKDiscussionNotification::notificationWithType(
    std::int64_t type, std::optional<std::string> operatorId, std::optional<std::string> extension) {
    auto n = std::make_shared<TKDiscussionNotification>();
    n->type = type;
    n->operatorId = std::move(operatorId);
    n->extension = std::move(extension);
    return n;
}

// Written before the text fields, so notificationWithType(3, "u1", std::nullopt) encodes "type": 3
// and "operator": "u1" but no "extension" key.
void TKDiscussionNotification::encodeLeadingFields(platform::Json& body) const {
    body["type"] = type;
}

void TKDiscussionNotification::decodeLeadingFields(const platform::Json& body) {
    // Read as a number on every decode, alongside the text fields that decodeFields overwrites.
    type = platform::jInt(body, "type");
}

std::shared_ptr<TKContactNotificationMessage> TKContactNotificationMessage::notificationWithOperation(
    std::optional<std::string> operation, std::optional<std::string> sourceUserId,
    std::optional<std::string> targetUserId, std::optional<std::string> message, std::optional<std::string> extra) {
    // Each argument is moved in unchanged; absent ones are left out of the encoded body.
    auto n = std::make_shared<TKContactNotificationMessage>();
    n->operation = std::move(operation);
    n->sourceUserId = std::move(sourceUserId);
    n->targetUserId = std::move(targetUserId);
    n->message = std::move(message);
    n->extra = std::move(extra);
    return n;
}

// The arguments come operation first, but the body writes operatorUserId first, following
// textFields.
std::shared_ptr<TKGroupNotificationMessage> TKGroupNotificationMessage::notificationWithOperation(
    std::optional<std::string> operation, std::optional<std::string> operatorUserId, std::optional<std::string> data,
    std::optional<std::string> message, std::optional<std::string> extra) {
    auto n = std::make_shared<TKGroupNotificationMessage>();
    n->operation = std::move(operation);
    n->operatorUserId = std::move(operatorUserId);
    n->data = std::move(data);
    n->message = std::move(message);
    n->extra = std::move(extra);
    return n;
}

std::shared_ptr<TKInformationNotificationMessage> TKInformationNotificationMessage::notificationWithMessage(
    std::optional<std::string> message, std::optional<std::string> extra) {
    // Both fields may stay absent; such a content encodes to an empty JSON object.
    auto n = std::make_shared<TKInformationNotificationMessage>();
    n->message = std::move(message);
    n->extra = std::move(extra);
    return n;
}

std::shared_ptr<TKCommandNotificationMessage> TKCommandNotificationMessage::notificationWithName(
    std::optional<std::string> name, std::optional<std::string> data) {
    auto n = std::make_shared<TKCommandNotificationMessage>();
    n->name = std::move(name);
    n->data = std::move(data);
    return n;
}

std::shared_ptr<TKProfileNotificationMessage> TKProfileNotificationMessage::notificationWithOperation(
    std::optional<std::string> operation, std::optional<std::string> data, std::optional<std::string> extra) {
    auto n = std::make_shared<TKProfileNotificationMessage>();
    n->operation = std::move(operation);
    n->data = std::move(data);
    n->extra = std::move(extra);
    return n;
}
