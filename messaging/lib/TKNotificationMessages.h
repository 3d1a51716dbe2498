// The notification contents (stored, never counted as unread). Each body is a
// JSON object of its present fields in declaration order; a body that is not
// a JSON object is kept in rawJSONData.
//
//   TKDiscussionNotification          "TK:DizNtf"      "type" (number), "operator", "extension"
//   TKContactNotificationMessage      "TK:ContactNtf"  operation, sourceUserId, targetUserId, message, extra
//   TKGroupNotificationMessage        "TK:GrpNtf"      operatorUserId, operation, data, message, extra
//   TKInformationNotificationMessage  "TK:InfoNtf"     message, extra
//   TKCommandNotificationMessage      "TK:CmdNtf"      name, data
//   TKProfileNotificationMessage      "TK:ProfileNtf"  operation, data, extra
//
// Thread contract: plain values; one thread at a time.
#pragma once

#include "messaging/lib/TKMessageContent.h"

#define TK_NOTIFICATION_CODING()                       \
    TKData encode() const override {                   \
        return encodeFields();                         \
    }                                                  \
    void decodeWithData(const TKData& data) override { \
        decodeFields(data);                            \
    }

// What happened in a discussion: 1 members added (extension: their ids joined
// by ","), 2 the operator left, 3 renamed (extension: the new name), 4 members
// removed (extension: their ids), 5 invitation setting ("1": closed).
class TKDiscussionNotification : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
    TK_NOTIFICATION_CODING()

    static std::shared_ptr<TKDiscussionNotification> notificationWithType(std::int64_t type,
                                                                          std::optional<std::string> operatorId,
                                                                          std::optional<std::string> extension);

    std::int64_t type = 0;
    std::optional<std::string> operatorId;
    std::optional<std::string> extension;

protected:
    Fields textFields() override { return {{"operator", &operatorId}, {"extension", &extension}}; }
    void encodeLeadingFields(platform::Json& body) const override;
    void decodeLeadingFields(const platform::Json& body) override;
};

class TKContactNotificationMessage : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
    TK_NOTIFICATION_CODING()

    static std::shared_ptr<TKContactNotificationMessage> notificationWithOperation(
        std::optional<std::string> operation, std::optional<std::string> sourceUserId,
        std::optional<std::string> targetUserId, std::optional<std::string> message, std::optional<std::string> extra);

    std::optional<std::string> operation;
    std::optional<std::string> sourceUserId;
    std::optional<std::string> targetUserId;
    std::optional<std::string> message;
    std::optional<std::string> extra;

protected:
    Fields textFields() override {
        return {{"operation", &operation},
                {"sourceUserId", &sourceUserId},
                {"targetUserId", &targetUserId},
                {"message", &message},
                {"extra", &extra}};
    }
};

class TKGroupNotificationMessage : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
    TK_NOTIFICATION_CODING()

    static std::shared_ptr<TKGroupNotificationMessage> notificationWithOperation(
        std::optional<std::string> operation, std::optional<std::string> operatorUserId,
        std::optional<std::string> data, std::optional<std::string> message, std::optional<std::string> extra);

    std::optional<std::string> operatorUserId;
    std::optional<std::string> operation;
    std::optional<std::string> data;
    std::optional<std::string> message;
    std::optional<std::string> extra;

protected:
    Fields textFields() override {
        return {{"operatorUserId", &operatorUserId},
                {"operation", &operation},
                {"data", &data},
                {"message", &message},
                {"extra", &extra}};
    }
};

// A notice line inside a chat, created locally by the kit and the call screens.
class TKInformationNotificationMessage : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
    TK_NOTIFICATION_CODING()

    static std::shared_ptr<TKInformationNotificationMessage> notificationWithMessage(std::optional<std::string> message,
                                                                                     std::optional<std::string> extra);

    std::optional<std::string> message;
    std::optional<std::string> extra;

protected:
    Fields textFields() override { return {{"message", &message}, {"extra", &extra}}; }
};

class TKCommandNotificationMessage : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
    TK_NOTIFICATION_CODING()

    static std::shared_ptr<TKCommandNotificationMessage> notificationWithName(std::optional<std::string> name,
                                                                              std::optional<std::string> data);

    std::optional<std::string> name;
    std::optional<std::string> data;

protected:
    Fields textFields() override { return {{"name", &name}, {"data", &data}}; }
};

class TKProfileNotificationMessage : public TKNotificationMessage {
public:
    TK_CONTENT_CLASS_DECLARE()
    TK_NOTIFICATION_CODING()

    static std::shared_ptr<TKProfileNotificationMessage> notificationWithOperation(std::optional<std::string> operation,
                                                                                   std::optional<std::string> data,
                                                                                   std::optional<std::string> extra);

    std::optional<std::string> operation;
    std::optional<std::string> data;
    std::optional<std::string> extra;

protected:
    Fields textFields() override { return {{"operation", &operation}, {"data", &data}, {"extra", &extra}}; }
};
