// Fuzzes the relay header reader and the media frame behind it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "velk4ios/MediaFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::size_t offset = 0;
    if (!mediaframe::StunMsgHeadr::Parse(data, size, &offset)) return 0;
    if (offset > size) std::abort();
    mediaframe::MediaHeader h;
    if (mediaframe::ParseMediaPacket(data + offset, size - offset, &h) && h.payload + h.payloadLength > data + size) {
        std::abort();
    }
    return 0;
}
