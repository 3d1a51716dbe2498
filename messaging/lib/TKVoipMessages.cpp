/*
 * Implements the three VoIP signalling contents, none of them stored or counted. Call messages
 * share one read() between messageWithProperties and decodeWithData, covering the session, the
 * address, two ports and both parties. Accept messages carry only toId; finish messages carry toId
 * and a finish state. Absent texts are encoded as empty strings, so decoding a body encoded here
 * yields empty strings, not absent values.
 */
#include "messaging/lib/TKVoipMessages.h"

#include "messaging/lib/detail/ContentJson.h"

TK_CONTENT_CLASS_DEFINE(TKVoipCallMessage, "TK:VoipCallMsg", 0)
TK_CONTENT_CLASS_DEFINE(TKVoipAcceptMessage, "TK:VoipAcceptMsg", 0)
TK_CONTENT_CLASS_DEFINE(TKVoipFinishMessage, "TK:VoipFinishMsg", 0)

namespace {
std::optional<std::string> text(const platform::Json& body, const char* key) {
    // Only a missing key gives nothing; a present key is read through jString.
    if (!platform::jHas(body, key)) return std::nullopt;
    return platform::jString(body, key);
}

// A port as a call message carries it: a number or a text of digits, 1 to
// 65535. Anything else (missing, not numeric, out of range) reads as 0, no
// port: never a value that only narrowing brought into range.
std::int32_t portValue(const platform::Json& body, const char* key) {
    if (!body.is_object()) return 0;
    auto it = body.find(key);
    if (it == body.end()) return 0;
    std::int64_t value = 0;
    if (it->is_number()) {
        value = platform::asInt(*it);
    } else if (it->is_string()) {
        const auto& digits = it->get_ref<const std::string&>();
        // At most five digits keeps the accumulated value below 100000, so it cannot overflow:
        // "8080" gives 8080, "80a" gives 0 and "123456" gives 0 by length.
        if (digits.empty() || digits.size() > 5) return 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
        }
    }
    // Other JSON types such as booleans, null or arrays leave the value at 0, which the final
    // check turns into no port.
    return TKVoipCallMessage::isUsablePort(value) ? static_cast<std::int32_t>(value) : 0;
}
}  // namespace

std::shared_ptr<TKVoipCallMessage> TKVoipCallMessage::messageWithProperties(const platform::Json& properties) {
    auto message = std::make_shared<TKVoipCallMessage>();
    // A properties value that is not an object leaves every field at its default.
    if (properties.is_object()) message->read(properties);
    return message;
}

void TKVoipCallMessage::read(const platform::Json& body) {
    sessionId = text(body, "sessionId");
    ip = text(body, "ip");
    port = portValue(body, "remoteTransferPort");
    controlPort = portValue(body, "remoteControlPort");
    toId = text(body, "toId");
    toUserName = text(body, "toUserName");
    fromId = text(body, "fromId");
    fromUserName = text(body, "fromUserName");
}

TKData TKVoipCallMessage::encode() const {
    platform::Json body = platform::Json::object();
    body["sessionId"] = sessionId.value_or("");
    body["ip"] = ip.value_or("");
    // Ports are written as numbers, 0 when none was read.
    body["remoteTransferPort"] = port;
    body["remoteControlPort"] = controlPort;
    body["toId"] = toId.value_or("");
    body["toUserName"] = toUserName.value_or("");
    body["fromId"] = fromId.value_or("");
    body["fromUserName"] = fromUserName.value_or("");
    return platform::toJsonText(body);
}

void TKVoipCallMessage::decodeWithData(const TKData& data) {
    if (auto body = tkdetail::parseBody(data)) read(*body);
}

std::shared_ptr<TKVoipAcceptMessage> TKVoipAcceptMessage::messageWithProperties(const platform::Json& properties) {
    auto message = std::make_shared<TKVoipAcceptMessage>();
    // Only toId is taken from the properties.
    message->toId = text(properties, "toId");
    return message;
}

TKData TKVoipAcceptMessage::encode() const {
    platform::Json body = platform::Json::object();
    body["toId"] = toId.value_or("");
    return platform::toJsonText(body);
}

void TKVoipAcceptMessage::decodeWithData(const TKData& data) {
    if (auto body = tkdetail::parseBody(data)) toId = text(*body, "toId");
}

std::shared_ptr<TKVoipFinishMessage> TKVoipFinishMessage::messageWithProperties(const platform::Json& properties) {
    auto message = std::make_shared<TKVoipFinishMessage>();
    message->toId = text(properties, "toId");
    // The signed value is reinterpreted as unsigned, so -1 becomes the largest 64-bit value.
    message->finishState = static_cast<std::uint64_t>(platform::jInt(properties, "finish_state"));
    return message;
}

TKData TKVoipFinishMessage::encode() const {
    platform::Json body = platform::Json::object();
    // Without toId the body is an empty object, and the finish state is dropped with it.
    if (toId) {
        body["toId"] = *toId;
        // The state is written as a 32-bit signed number.
        body["finish_state"] = static_cast<std::int32_t>(finishState);
    }
    return platform::toJsonText(body);
}

void TKVoipFinishMessage::decodeWithData(const TKData& data) {
    auto body = tkdetail::parseBody(data);
    // Data that does not parse keeps the previous toId and finish state.
    if (!body) return;
    toId = text(*body, "toId");
    finishState = static_cast<std::uint64_t>(platform::jInt(*body, "finish_state"));
}
