// RTP and RTCP of the voice engine (RFC 3550): the fixed RTP header, the
// receiver statistics (loss, extended highest sequence number, interarrival
// jitter) and the sender and receiver reports with one report block.
//
// Thread contract: pure functions; a ReceiveStatistics belongs to one
// channel and is guarded by its engine's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtp {

constexpr std::size_t kHeaderSize = 12;

struct Header {
    std::uint8_t payloadType = 0;
    bool marker = false;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
    std::size_t headerLength = 0;   // fixed header, CSRCs and extension
    std::size_t payloadLength = 0;  // without padding
};

std::size_t WriteHeader(std::uint8_t* out, std::uint8_t payloadType, bool marker, std::uint16_t sequence,
                        std::uint32_t timestamp, std::uint32_t ssrc);
// False for anything that is not a complete version-2 RTP packet.
bool ParseHeader(const std::uint8_t* data, std::size_t length, Header* header);

struct ReportBlockData {
    std::uint32_t ssrc = 0;
    std::uint8_t fractionLost = 0;
    std::int32_t cumulativeLost = 0;
    std::uint32_t extendedMax = 0;
    std::uint32_t jitter = 0;
    std::uint32_t lastSR = 0;
    std::uint32_t delaySinceLastSR = 0;
};

// The receiver side of one RTP stream (RFC 3550 appendix A.1, A.3, A.8).
class ReceiveStatistics {
public:
    // `arrival` in the stream's RTP clock units.
    void Received(std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t arrival, std::size_t bytes);
    // A packet too late to be played: counted as received (RFC 3550 counts
    // late packets), but its delay is no measure of the network's jitter.
    void ReceivedLate(std::uint16_t sequence, std::size_t bytes);
    // The block for a report, moving the "since the last report" marks.
    ReportBlockData MakeReport();
    // The figures now, with the fraction lost of the last report.
    ReportBlockData Current() const;
    bool started() const { return started_; }
    std::uint32_t packets() const { return received_; }
    std::uint32_t bytes() const { return bytes_; }
    std::uint32_t maxJitter() const { return maxJitter_; }
    std::uint32_t averageJitter() const;
    std::int32_t cumulativeLost() const;

private:
    std::uint32_t ExtendedMax() const { return cycles_ + maxSeq_; }

    bool started_ = false;
    std::uint16_t maxSeq_ = 0;
    std::uint32_t cycles_ = 0;
    std::uint32_t baseSeq_ = 0;
    std::uint32_t received_ = 0;
    std::uint32_t bytes_ = 0;
    std::uint32_t expectedPrior_ = 0;
    std::uint32_t receivedPrior_ = 0;
    std::uint8_t lastFraction_ = 0;
    std::int64_t transit_ = 0;
    bool haveTransit_ = false;
    double jitter_ = 0;  // RTP units
    std::uint32_t maxJitter_ = 0;
    double jitterSum_ = 0;
    std::uint32_t jitterCount_ = 0;
};

// RTCP packets: a sender report (with `blocks` report blocks, 0 or 1) or a
// receiver report. Returns the bytes written into `out` (at least 52).
std::size_t WriteSenderReport(std::uint8_t* out, std::uint32_t ssrc, std::uint64_t ntp, std::uint32_t rtpTimestamp,
                              std::uint32_t packets, std::uint32_t octets, const ReportBlockData* block);
std::size_t WriteReceiverReport(std::uint8_t* out, std::uint32_t ssrc, const ReportBlockData* block);

struct RtcpInfo {
    bool hasSenderInfo = false;
    std::uint32_t senderSsrc = 0;
    std::uint64_t ntp = 0;
    std::uint32_t rtpTimestamp = 0;
    std::uint32_t packets = 0;
    std::uint32_t octets = 0;
    std::vector<ReportBlockData> blocks;
};

// Reads the SR and RR packets of a compound RTCP packet (others are
// skipped). False when the packet is malformed.
bool ParseRtcp(const std::uint8_t* data, std::size_t length, RtcpInfo* info);

}  // namespace rtp
