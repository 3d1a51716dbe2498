// One message with its content, as the object API hands it to callers.
//
// Values: conversationType 1 private, 2 discussion, 3 group, 4 chat room,
// 5 customer service; messageDirection 1 sent by this user, 2 received;
// receivedStatus 0 unread, 1 read, 2 listened to; sentStatus 10 sending,
// 20 failed, 30 sent, 40 inserted locally for another sender. Times are
// milliseconds since 1970-01-01 UTC.
//
// Thread contract: a plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/lib/TKMessageContent.h"
#include "platform/JsonFwd.h"

enum TKConversationType : std::uint64_t {
    TKConversationTypePrivate = 1,
    TKConversationTypeDiscussion = 2,
    TKConversationTypeGroup = 3,
    TKConversationTypeChatRoom = 4,
    TKConversationTypeCustomerService = 5,
};

enum TKMessageDirection : std::uint64_t {
    TKMessageDirectionSend = 1,
    TKMessageDirectionReceive = 2,
};

enum TKReceivedStatus : std::uint64_t {
    TKReceivedStatusUnread = 0,
    TKReceivedStatusRead = 1,
    TKReceivedStatusListened = 2,
};

enum TKSentStatus : std::uint64_t {
    TKSentStatusSending = 10,
    TKSentStatusFailed = 20,
    TKSentStatusSent = 30,
    TKSentStatusInsertedForOther = 40,
};

class TKMessage {
public:
    TKMessage() = default;
    // A message for sending or inserting: objectName from the registry's
    // name of the content's class, sentTime now.
    TKMessage(std::uint64_t conversationType, std::string targetId, std::uint64_t direction, std::int64_t messageId,
              std::shared_ptr<TKMessageContent> content);
    static std::shared_ptr<TKMessage> initWithType(std::uint64_t conversationType, std::string targetId,
                                                   std::uint64_t direction, std::int64_t messageId,
                                                   std::shared_ptr<TKMessageContent> content);

    // A message from one element of a store result.
    static std::shared_ptr<TKMessage> messageWithJSON(const platform::Json& json);

    std::uint64_t conversationType = 0;
    std::string targetId;
    std::int64_t messageId = 0;
    std::uint64_t messageDirection = 0;
    std::string senderUserId;
    std::uint64_t receivedStatus = 0;
    std::uint64_t sentStatus = 0;
    std::int64_t receivedTime = 0;
    std::int64_t sentTime = 0;
    std::string objectName;
    std::shared_ptr<TKMessageContent> content;
    // Message-level extra text kept in the store (not the content's own).
    std::string extra;
};
