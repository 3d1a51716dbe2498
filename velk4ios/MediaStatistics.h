// The statistics records the media session fills for its callers (32-bit
// fields, in the order the getters document).
#pragma once

#include <cstdint>

// Every field is std::int32_t, so the trailing slot numbers follow declaration order; this record
// spans slots 0 to 18.
struct VideoSendStatistics {
    std::int32_t totalBitrate, videoBitrate, fecBitrate, nackBitrate;       // 0-3
    std::int32_t estimatedSendBandwidth;                                    // 4
    std::int32_t bytesSent, packetsSent, bytesReceived, packetsReceived;    // 5-8
    std::int32_t fractionLost, cumulativeLost, extendedMax, jitter, rttMs;  // 9-13
    // Hold slots 14 and 15, so that maxFramerate stays at slot 16 and the encoder fields at 17 and
    // 18.
    std::int32_t reserved14, reserved15;
    std::int32_t maxFramerate;                      // 16
    std::int32_t encoderFramerate, encoderBitrate;  // 17-18
};

// Slots 0 to 13. Unlike the send record, it starts with the bandwidth estimate rather than
// bitrates, and it ends with the decoded frame size.
struct VideoRecvStatistics {
    std::int32_t estimatedReceiveBandwidth;                                 // 0
    std::int32_t bytesSent, packetsSent, bytesReceived, packetsReceived;    // 1-4
    std::int32_t fractionLost, cumulativeLost, extendedMax, jitter, rttMs;  // 5-9
    std::int32_t decoderFramerate, decoderBitrate;                          // 10-11
    std::int32_t width, height;                                             // 12-13
};

// Six slots, 0 to 5: the local counters come first, then four loss and jitter values.
struct AudioSendStatistics {
    std::int32_t bytesSent, packetsSent;                             // 0-1
    std::int32_t fractionLost, cumulativeLost, extendedMax, jitter;  // 2-5: the remote end's report
};

// Twelve slots, 0 to 11. Loss figures come first here, unlike the send records, which open with
// counters or bitrates.
struct AudioRecvStatistics {
    std::int32_t fractionLost, cumulativeLost, extendedMax, jitter, rttMs;  // 0-4
    std::int32_t bytesReceived, packetsReceived;                            // 5-6
    std::int32_t averageJitterMs, maxJitterMs, discardedPackets;            // 7-9
    std::int32_t remotePacketsSent, remoteOctetsSent;                       // 10-11
};
