/*
 * Converts protobuf messages to and from bytes with size and required-field checks. It also writes
 * one four-field message body directly, computing its exact size first so that a single buffer is
 * filled in one pass.
 */
#include "protocol-stack/tksdk/WireCodec.h"

#include <climits>
#include <cstdint>
#include <cstring>

bool encodeBody(const google::protobuf::MessageLite& message, std::string& out) {
    out.clear();
    // A message missing required fields leaves out empty and returns false.
    if (!message.IsInitialized()) return false;
    const std::size_t size = message.ByteSizeLong();
    if (size > static_cast<std::size_t>(INT_MAX)) return false;
    out.resize(size);
    auto* begin = reinterpret_cast<std::uint8_t*>(out.data());
    // ByteSizeLong above cached the sizes this call relies on; a write that ends short of size
    // counts as failure.
    if (message.SerializeWithCachedSizesToArray(begin) != begin + size) {
        out.clear();
        return false;
    }
    return true;
}

bool decodeBody(google::protobuf::MessageLite& message, const void* data, std::size_t length) {
    if (length > static_cast<std::size_t>(INT_MAX) || (data == nullptr && length != 0)) {
        message.Clear();
        return false;
    }
    static const char kEmpty = 0;
    // A zero-length payload with null data is parsed from a dummy byte, so the parser always gets
    // a valid pointer.
    const void* bytes = data != nullptr ? data : &kEmpty;
    if (!message.ParsePartialFromArray(bytes, static_cast<int>(length))) return false;
    // The parse is partial, so a well-formed payload missing required fields still fills the
    // message while the call returns false.
    return message.IsInitialized();
}

namespace {
std::size_t varintSize(std::uint64_t v) {
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}
char* putVarint(char* at, std::uint64_t v) {
    while (v >= 0x80) {
        *at++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *at++ = static_cast<char>(v);
    return at;
}
// Key and length of a length-delimited field, then its bytes.
char* putBytes(char* at, std::uint8_t key, std::string_view bytes) {
    *at++ = static_cast<char>(key);
    at = putVarint(at, bytes.size());
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}
}  // namespace

bool encodeUpStreamMessage(int32_t operateBits, std::string_view objectName, std::string_view content,
                           std::string_view pushText, std::string& out) {
    out.clear();
    // Field 1 (int32, varint: a negative value takes ten bytes), fields 2-4
    // length-delimited, in field order as the generated code writes them.
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(operateBits));
    // For example, operateBits 1, objectName "ab" and empty content and pushText give 2 + 4 + 2 +
    // 2 = 10 bytes; empty texts still get a key and a zero length.
    std::size_t size = 1 + varintSize(bits);
    for (std::string_view text : {objectName, content, pushText}) {
        if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
        size += 1 + varintSize(text.size()) + text.size();
    }
    if (size > static_cast<std::size_t>(INT_MAX)) return false;
    out.resize(size);
    char* at = out.data();
    *at++ = 0x08;
    at = putVarint(at, bits);
    at = putBytes(at, 0x12, objectName);
    at = putBytes(at, 0x1A, content);
    putBytes(at, 0x22, pushText);
    return true;
}
