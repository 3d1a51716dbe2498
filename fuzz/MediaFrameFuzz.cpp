// Fuzzes the two-person media frame reader and what it hands on: the RTP
// header and the RTCP reports of the voice engine. A frame that is read
// must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "velk4ios/MediaFrame.h"
#include "velk4ios/engine/Rtp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mediaframe::MediaHeader h;
    if (!mediaframe::ParseMediaPacket(data, size, &h)) return 0;
    if (h.payload < data || h.payload + h.payloadLength > data + size) std::abort();
    if (h.rtcp) {
        rtp::RtcpInfo info;
        rtp::ParseRtcp(h.payload, h.payloadLength, &info);
    } else {
        rtp::Header header;
        if (rtp::ParseHeader(h.payload, h.payloadLength, &header) &&
            header.headerLength + header.payloadLength > h.payloadLength) {
            std::abort();
        }
    }
    return 0;
}
