// JSON helpers shared by the content bodies. Pure functions, thread-safe.
#pragma once

#include <optional>
#include <string>

#include "messaging/lib/TKMessageContent.h"
#include "platform/Image.h"
#include "platform/Json.h"

namespace tkdetail {

// Adds `key` when `value` is present.
inline void putText(platform::Json& body, const char* key, const std::optional<std::string>& value) {
    if (value) body[key] = *value;
}

// The body as a JSON object; nothing for absent bytes or a body that is not
// a JSON object.
inline std::optional<platform::Json> parseBody(const TKData& data) {
    if (!data) return std::nullopt;
    auto body = platform::parseJson(*data);
    if (!body || !body->is_object()) return std::nullopt;
    return body;
}

// Base64 of the thumbnail as JPEG quality 0.3; empty without a thumbnail.
std::string thumbnailText(const std::shared_ptr<const platform::Image>& thumbnail);

// A received thumbnail's JPEG decoded to fit `bound` (points): a larger one
// is reduced while decoding and then fitted; one beyond 4096 x 4096 pixels,
// or no JPEG (or one Image::decodeJpeg refuses), is none (a peer may send
// anything). A message is decoded again each time it is read back from the
// store, so the answers for the latest thumbnails are kept by their bytes
// (a SHA-1 digest) and bound: each decodes, or is refused, once while it
// stays among them (decoded pictures up to 8 MB of pixels, 1,024 answers).
std::shared_ptr<const platform::Image> receivedThumbnail(std::string_view jpeg, platform::Size bound);
// Forgets the kept answers (tests).
void forgetReceivedThumbnails();

}  // namespace tkdetail
