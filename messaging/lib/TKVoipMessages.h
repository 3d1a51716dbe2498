// The three contents that set up a voice call between the two users of a
// private chat (neither stored nor counted, flag 0):
//
//   TKVoipCallMessage    "TK:VoipCallMsg"    "sessionId", "ip", "remoteTransferPort" (number),
//                                            "remoteControlPort" (number), "toId", "toUserName",
//                                            "fromId", "fromUserName"
//   TKVoipAcceptMessage  "TK:VoipAcceptMsg"  "toId"
//   TKVoipFinishMessage  "TK:VoipFinishMsg"  "toId", "finish_state" (number)
//
// Decoding reads the same keys; numbers are read from a number or a numeric
// text; a missing key gives 0 or no text. A port that is not 1 to 65535
// (missing, not numeric, out of range) reads as 0: the call cannot be
// answered (hasUsableAddress() is false), whatever a narrowing would make. A body that is not a JSON object
// leaves every field unset. The finish message writes its keys in order and
// stops at the first missing value ("{}" without a "toId"). They live with
// the library's contents because the chat kit lists, describes and
// registers them below the call screens.
//
// Thread contract: plain values; one thread at a time.
#pragma once

#include <cstdint>

#include "messaging/lib/TKMessageContent.h"

class TKVoipCallMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    static std::shared_ptr<TKVoipCallMessage> messageWithProperties(const platform::Json& properties);
    static bool isUsablePort(std::int64_t port) { return port >= 1 && port <= 65535; }

    TKData encode() const override;
    void decodeWithData(const TKData& data) override;

    // A session id, the relay's address and both ports: what an answer needs.
    bool hasUsableAddress() const {
        return sessionId && !sessionId->empty() && ip && !ip->empty() && isUsablePort(port) &&
               isUsablePort(controlPort);
    }

    std::optional<std::string> sessionId;
    std::optional<std::string> ip;
    std::int32_t port = 0;         // "remoteTransferPort": the relay's port
    std::int32_t controlPort = 0;  // "remoteControlPort": the voice server's port
    std::optional<std::string> toId;
    std::optional<std::string> toUserName;
    std::optional<std::string> fromId;
    std::optional<std::string> fromUserName;

private:
    void read(const platform::Json& body);
};

class TKVoipAcceptMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    static std::shared_ptr<TKVoipAcceptMessage> messageWithProperties(const platform::Json& properties);

    TKData encode() const override;
    void decodeWithData(const TKData& data) override;

    std::optional<std::string> toId;
};

class TKVoipFinishMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    static std::shared_ptr<TKVoipFinishMessage> messageWithProperties(const platform::Json& properties);

    TKData encode() const override;
    void decodeWithData(const TKData& data) override;

    std::optional<std::string> toId;
    // 1 when the callee ended a call it never answered, else 0.
    std::uint64_t finishState = 0;
};
