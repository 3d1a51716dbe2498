/*
 * Reads the values carried by the account replies out of the reply JSON. The Text readers use
 * platform::jOptString and may give nothing. sessionIdPresent checks the key first, and photoPath
 * reads through platform::jString and always returns a string.
 */
#include "account/AccountOperations.h"

#include "platform/Json.h"

using platform::Json;

namespace accountreply {

std::optional<std::string> sessionIdText(const Json& reply) {
    return platform::jOptString(reply, "sessionId");
}

std::optional<std::string> sessionIdPresent(const Json& reply) {
    if (!platform::jHas(reply, "sessionId")) return std::nullopt;
    return platform::jString(reply, "sessionId");
}

std::optional<std::string> photoPathText(const Json& reply) {
    return platform::jOptString(platform::jObject(reply, "RESULT"), "returnNotify");
}

std::string photoPath(const Json& reply) {
    return platform::jString(platform::jObject(reply, "RESULT"), "returnNotify");
}

}  // namespace accountreply
