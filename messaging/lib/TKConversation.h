// One entry of the conversation list, built from a store result.
// Thread contract: a plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "messaging/lib/TKMessageContent.h"
#include "platform/Json.h"

class TKConversation {
public:
    // Nothing for an absent dictionary.
    static std::shared_ptr<TKConversation> conversationWithProperties(const platform::Json* properties);
    static std::shared_ptr<TKConversation> conversationWithProperties(const platform::Json& properties) {
        return conversationWithProperties(&properties);
    }

    std::uint64_t conversationType = 0;
    std::string targetId;
    std::string conversationTitle;
    std::int64_t unreadMessageCount = 0;
    bool isTop = false;
    std::uint64_t receivedStatus = 0;
    std::uint64_t sentStatus = 0;
    std::int64_t receivedTime = 0;
    std::int64_t sentTime = 0;
    std::string draft;
    std::string objectName;
    std::string senderUserId;
    // Never filled by the library.
    std::string senderUserName;
    // The newest message's id; -1 when the conversation has none.
    std::int64_t lastestMessageId = 0;
    std::shared_ptr<TKMessageContent> lastestMessage;
    // The whole dictionary the record was built from.
    platform::Json jsonDict;
};
