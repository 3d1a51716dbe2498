// Fuzzes the multi-party header reader; what it reads is written again and
// must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "velk4ios/MediaFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mediaframe::MultiHeader h;
    if (!mediaframe::FXMediaPacketMulti::Parse(data, size, &h)) return 0;
    if (h.payload < data || h.payload + h.payloadLength > data + size) std::abort();
    if (h.payloadLength > mediaframe::kMultiMaxPayload) return 0;
    std::vector<std::uint8_t> out(mediaframe::kMultiHeaderSizeWithDestination + h.payloadLength);
    std::size_t n = mediaframe::FXMediaPacketMulti::Write(
        out.data(), h.video, h.rtcp, h.source, h.hasDestination ? &h.destination : nullptr, h.payload, h.payloadLength);
    // Only the flag bits the header defines survive the round trip.
    if (n == 0 || (out[0] != (data[0] & 0xC1)) || std::memcmp(out.data() + 1, data + 1, n - 1) != 0) std::abort();
    return 0;
}
