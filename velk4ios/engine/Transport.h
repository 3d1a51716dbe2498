// What an engine channel sends its RTP and RTCP packets through (the
// external-transport hook of the voice and video engines). The media
// transport's FXSendTransport implements it.
//
// Thread contract: called on the engine's sending threads; implementations
// guard their own state.
#pragma once

#include <cstddef>

class Transport {
public:
    virtual ~Transport() = default;
    // Returns the bytes handed on, 0 when the packet was dropped, -1 on error.
    virtual int SendPacket(int channel, const void* data, std::size_t length) = 0;
    virtual int SendRTCPPacket(int channel, const void* data, std::size_t length) = 0;
};
