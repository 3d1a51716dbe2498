#include "protocol-stack/tksdk/WireCodec.h"

#include <climits>
#include <cstdint>

bool encodeBody(const google::protobuf::MessageLite& message, std::string& out) {
    out.clear();
    if (!message.IsInitialized()) return false;
    const std::size_t size = message.ByteSizeLong();
    if (size > static_cast<std::size_t>(INT_MAX)) return false;
    out.resize(size);
    auto* begin = reinterpret_cast<std::uint8_t*>(out.data());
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
    const void* bytes = data != nullptr ? data : &kEmpty;
    if (!message.ParsePartialFromArray(bytes, static_cast<int>(length))) return false;
    return message.IsInitialized();
}
