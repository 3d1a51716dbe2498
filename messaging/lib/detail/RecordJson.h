// Helpers of the record builders. Pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/lib/TKMessageContent.h"
#include "platform/Json.h"

namespace tkdetail {

// The member read as a 32-bit integer (wrapped like a 32-bit conversion).
inline std::int32_t int32Value(const platform::Json& json, const char* key) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(platform::jInt(json, key)));
}

// The content of a stored row: its "content" text decoded through the
// registry with `objectName`; nothing for an unregistered name.
std::shared_ptr<TKMessageContent> contentFromRecord(const platform::Json& json, const std::string& objectName);

}  // namespace tkdetail
