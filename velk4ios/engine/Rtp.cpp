/*
 * Builds and reads RTP fixed headers and RTCP sender and receiver reports that carry at most one
 * report block, and keeps the receive-side counts those reports need. ReceiveStatistics extends
 * 16-bit sequence numbers across wrap, smooths interarrival jitter, and turns its counts into
 * cumulative and per-interval loss. MakeReport starts a new interval on each call, while Current
 * only reads. ParseRtcp walks a compound packet and collects every report block it finds.
 */
#include "velk4ios/engine/Rtp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "velk4ios/detail/BigEndian.h"

namespace rtp {

namespace {

using bigendian::get16;
using bigendian::get32;
using bigendian::put16;
using bigendian::put32;

void writeBlock(std::uint8_t* p, const ReportBlockData& b) {
    put32(p, b.ssrc);
    // Cumulative loss is a signed 24-bit field, so it is clamped to that range and its low 24 bits
    // are packed under the fraction byte.
    std::int32_t lost = std::clamp<std::int32_t>(b.cumulativeLost, -0x800000, 0x7FFFFF);
    put32(p + 4, (std::uint32_t{b.fractionLost} << 24) | (static_cast<std::uint32_t>(lost) & 0xFFFFFF));
    put32(p + 8, b.extendedMax);
    put32(p + 12, b.jitter);
    put32(p + 16, b.lastSR);
    put32(p + 20, b.delaySinceLastSR);
}

ReportBlockData readBlock(const std::uint8_t* p) {
    ReportBlockData b;
    b.ssrc = get32(p);
    b.fractionLost = p[4];
    std::uint32_t lost = get32(p + 4) & 0xFFFFFF;
    // This sign-extends the 24-bit field, so 0xFFFFFF reads back as -1.
    b.cumulativeLost =
        (lost & 0x800000) ? static_cast<std::int32_t>(lost | 0xFF000000u) : static_cast<std::int32_t>(lost);
    b.extendedMax = get32(p + 8);
    b.jitter = get32(p + 12);
    b.lastSR = get32(p + 16);
    b.delaySinceLastSR = get32(p + 20);
    return b;
}

}  // namespace

std::size_t WriteHeader(std::uint8_t* out, std::uint8_t payloadType, bool marker, std::uint16_t sequence,
                        std::uint32_t timestamp, std::uint32_t ssrc) {
    // Version 2 with no padding, extension or CSRCs; the marker is the top bit of byte 1, and the
    // payload type is its low seven bits.
    out[0] = 0x80;
    out[1] = static_cast<std::uint8_t>((marker ? 0x80 : 0) | (payloadType & 0x7F));
    put16(out + 2, sequence);
    put32(out + 4, timestamp);
    put32(out + 8, ssrc);
    return kHeaderSize;
}

bool ParseHeader(const std::uint8_t* data, std::size_t length, Header* h) {
    if (!data || length < kHeaderSize || (data[0] >> 6) != 2) return false;
    // The parse skips the CSRC list, then an extension whose length in 32-bit words sits in its
    // third and fourth bytes, then trailing padding whose count is the last byte. A padding count
    // of zero, or one that reaches into the headers, rejects the packet.
    std::size_t csrc = data[0] & 0x0F;
    std::size_t at = kHeaderSize + 4 * csrc;
    if (at > length) return false;
    if (data[0] & 0x10) {
        if (at + 4 > length) return false;
        std::size_t words = get16(data + at + 2);
        at += 4 + 4 * words;
        if (at > length) return false;
    }
    std::size_t padding = 0;
    if (data[0] & 0x20) {
        padding = data[length - 1];
        if (padding == 0 || padding > length - at) return false;
    }
    h->marker = (data[1] & 0x80) != 0;
    h->payloadType = data[1] & 0x7F;
    h->sequence = static_cast<std::uint16_t>(get16(data + 2));
    h->timestamp = get32(data + 4);
    h->ssrc = get32(data + 8);
    h->headerLength = at;
    h->payloadLength = length - at - padding;
    return true;
}

void ReceiveStatistics::Received(std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t arrival,
                                 std::size_t bytes) {
    ReceivedLate(sequence, bytes);
    // Transit is arrival minus the RTP timestamp, and the jitter moves a sixteenth of the way
    // toward each change in transit: transits 100 then 260 move it from 0 to 10. The first packet
    // only sets the reference.
    std::int64_t transit = static_cast<std::int64_t>(arrival) - static_cast<std::int64_t>(timestamp);
    if (haveTransit_) {
        double d = std::fabs(static_cast<double>(transit - transit_));
        jitter_ += (d - jitter_) / 16.0;
        auto j = static_cast<std::uint32_t>(jitter_);
        if (j > maxJitter_) maxJitter_ = j;
        jitterSum_ += jitter_;
        ++jitterCount_;
    }
    transit_ = transit;
    haveTransit_ = true;
}

void ReceiveStatistics::ReceivedLate(std::uint16_t sequence, std::size_t bytes) {
    if (!started_) {
        started_ = true;
        maxSeq_ = sequence;
        baseSeq_ = sequence;
        cycles_ = 0;
    } else {
        // A forward distance under 0x8000 means a newer packet; if its number is below the old
        // maximum it has wrapped, so 65535 followed by 2 adds 65536 to cycles_.
        auto delta = static_cast<std::uint16_t>(sequence - maxSeq_);
        if (delta < 0x8000) {
            if (sequence < maxSeq_) cycles_ += 0x10000;
            maxSeq_ = sequence;
        }
        // Older (reordered or duplicated) packets still count as received.
    }
    ++received_;
    bytes_ += static_cast<std::uint32_t>(bytes);
}

std::int32_t ReceiveStatistics::cumulativeLost() const {
    if (!started_) return 0;
    // Expected counts every number from the first to the highest, and duplicates can push the
    // result below zero. For example, base 10, highest 19 and 8 received give 2.
    std::int64_t expected = static_cast<std::int64_t>(ExtendedMax()) - baseSeq_ + 1;
    return static_cast<std::int32_t>(expected - received_);
}

std::uint32_t ReceiveStatistics::averageJitter() const {
    return jitterCount_ ? static_cast<std::uint32_t>(jitterSum_ / jitterCount_) : 0;
}

ReportBlockData ReceiveStatistics::Current() const {
    ReportBlockData b;
    b.fractionLost = lastFraction_;
    b.cumulativeLost = cumulativeLost();
    b.extendedMax = started_ ? ExtendedMax() : 0;
    b.jitter = static_cast<std::uint32_t>(jitter_);
    return b;
}

ReportBlockData ReceiveStatistics::MakeReport() {
    if (started_) {
        std::uint32_t expected = ExtendedMax() - baseSeq_ + 1;
        // These counts cover the interval since the previous MakeReport. The fraction is lost *
        // 256 / expected, capped at 255, and is 0 when nothing was expected or duplicates
        // outnumber losses; 5 lost of 50 gives 25.
        std::uint32_t expectedInterval = expected - expectedPrior_;
        std::uint32_t receivedInterval = received_ - receivedPrior_;
        expectedPrior_ = expected;
        receivedPrior_ = received_;
        std::int64_t lostInterval = static_cast<std::int64_t>(expectedInterval) - receivedInterval;
        lastFraction_ =
            (expectedInterval == 0 || lostInterval <= 0)
                ? 0
                : static_cast<std::uint8_t>(std::min<std::int64_t>(255, (lostInterval << 8) / expectedInterval));
    }
    return Current();
}

std::size_t WriteSenderReport(std::uint8_t* out, std::uint32_t ssrc, std::uint64_t ntp, std::uint32_t rtpTimestamp,
                              std::uint32_t packets, std::uint32_t octets, const ReportBlockData* block) {
    int count = block ? 1 : 0;
    // 28 bytes of header and sender info plus 24 per block; the length field is in 32-bit words
    // minus one, so 52 bytes give 12.
    std::size_t length = 28 + 24 * static_cast<std::size_t>(count);
    out[0] = static_cast<std::uint8_t>(0x80 | count);
    out[1] = 200;
    put16(out + 2, static_cast<std::uint32_t>(length / 4 - 1));
    put32(out + 4, ssrc);
    put32(out + 8, static_cast<std::uint32_t>(ntp >> 32));
    put32(out + 12, static_cast<std::uint32_t>(ntp));
    put32(out + 16, rtpTimestamp);
    put32(out + 20, packets);
    put32(out + 24, octets);
    if (block) writeBlock(out + 28, *block);
    return length;
}

std::size_t WriteReceiverReport(std::uint8_t* out, std::uint32_t ssrc, const ReportBlockData* block) {
    int count = block ? 1 : 0;
    std::size_t length = 8 + 24 * static_cast<std::size_t>(count);
    out[0] = static_cast<std::uint8_t>(0x80 | count);
    out[1] = 201;
    put16(out + 2, static_cast<std::uint32_t>(length / 4 - 1));
    put32(out + 4, ssrc);
    if (block) writeBlock(out + 8, *block);
    return length;
}

bool ParseRtcp(const std::uint8_t* data, std::size_t length, RtcpInfo* info) {
    if (!data || length < 4) return false;
    std::size_t at = 0;
    bool any = false;
    while (at + 4 <= length) {
        const std::uint8_t* p = data + at;
        if ((p[0] >> 6) != 2) return false;
        // Each packet's length comes from its own header, and other packet types are stepped over.
        // A bad version or an overrunning length fails the whole parse, and the result is true
        // only if an SR or RR was read.
        std::size_t packetLength = 4 * (get16(p + 2) + 1);
        if (packetLength > length - at) return false;
        std::size_t count = p[0] & 0x1F;
        if (p[1] == 200 || p[1] == 201) {
            bool sr = p[1] == 200;
            std::size_t blocksAt = sr ? 28 : 8;
            if (blocksAt + 24 * count > packetLength) return false;
            // A later report overwrites senderSsrc, and its blocks are appended after the earlier
            // ones.
            info->senderSsrc = get32(p + 4);
            if (sr) {
                info->hasSenderInfo = true;
                info->ntp = (std::uint64_t{get32(p + 8)} << 32) | get32(p + 12);
                info->rtpTimestamp = get32(p + 16);
                info->packets = get32(p + 20);
                info->octets = get32(p + 24);
            }
            for (std::size_t i = 0; i < count; ++i) info->blocks.push_back(readBlock(p + blocksAt + 24 * i));
            any = true;
        }
        at += packetLength;
    }
    return any;
}

}  // namespace rtp
