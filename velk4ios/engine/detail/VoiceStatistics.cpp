// The voice engine's statistics: RTCP on or off, the SSRCs, the RTCP
// sender and receiver reports sent once a second and those received (round
// trip time, the remote's report blocks and sender info), and the receive
// and jitter buffer statistics.
//
// Threads: the getters on the media session's callers; OnRtcp on the
// transport's socket thread; MaybeSendRtcp on the tick's thread. Guards:
// each channel's counters and report state with the engine's `mutex_`.
#include <algorithm>

#include "velk4ios/engine/detail/VoiceEngineImpl.h"

namespace voiceengine {

// Serves a channel's RTCP settings and statistics, turns each received RTCP packet into the far
// end's figures, and builds the channel's own reports. Each getter runs inside WithChannel and
// converts what the receive statistics hold, counted in RTP clock units or 1/256 fractions, into
// milliseconds and Q14 rates. OnRtcp keeps the middle 32 bits of each followed sender report's NTP
// time and notes when it arrived. MaybeSendRtcp echoes these as LSR and DLSR in its next report
// block. When the far end echoes this side's own report, OnRtcp compares it with NtpNow to get
// rttMs.
int VoiceEngineImpl::SetRTCPStatus(int channel, bool enable) {
    return WithChannel(channel, [&](Channel& c) {
        c.rtcp = enable;
        return 0;
    });
}

int VoiceEngineImpl::GetRTCPStatus(int channel, bool& enabled) {
    return WithChannel(channel, [&](Channel& c) {
        enabled = c.rtcp;
        return 0;
    });
}

int VoiceEngineImpl::GetLocalSSRC(int channel, unsigned int& ssrc) {
    return WithChannel(channel, [&](Channel& c) {
        ssrc = c.ssrc;
        return 0;
    });
}

int VoiceEngineImpl::GetRemoteSSRC(int channel, unsigned int& ssrc) {
    return WithChannel(channel, [&](Channel& c) {
        ssrc = c.remoteSsrc;
        return 0;
    });
}

int VoiceEngineImpl::GetRTCPStatistics(int channel, CallStatistics& stats) {
    return WithChannel(channel, [&](Channel& c) {
        rtp::ReportBlockData b = c.receiveStats.Current();
        stats.fractionLost = b.fractionLost;
        // RTCP's cumulative loss is signed, so duplicates can make it negative; a negative count
        // reads as 0 here.
        stats.cumulativeLost = static_cast<unsigned>(std::max(0, b.cumulativeLost));
        stats.extendedMax = b.extendedMax;
        stats.jitterSamples = b.jitter;
        stats.rttMs = c.rttMs;
        stats.bytesSent = static_cast<int>(c.octetsSent);
        stats.packetsSent = static_cast<int>(c.packetsSent);
        stats.bytesReceived = static_cast<int>(c.receiveStats.bytes());
        stats.packetsReceived = static_cast<int>(c.receiveStats.packets());
        return 0;
    });
}

int VoiceEngineImpl::GetRemoteRTCPReportBlocks(int channel, std::vector<ReportBlock>* blocks) {
    // A null output fails before any channel is looked up.
    if (!blocks) return Fail(kVoeInvalidArgument);
    return WithChannel(channel, [&](Channel& c) {
        *blocks = c.remoteBlocks;
        return 0;
    });
}

int VoiceEngineImpl::GetRemoteRTCPSenderInfo(int channel, SenderInfo* info) {
    if (!info) return Fail(kVoeInvalidArgument);
    return WithChannel(channel, [&](Channel& c) {
        // Fails until OnRtcp has taken a sender report from the followed stream; haveSenderInfo is
        // set nowhere else.
        if (!c.haveSenderInfo) return Fail(kVoeInvalidArgument);
        *info = c.remoteSender;
        return 0;
    });
}

int VoiceEngineImpl::GetRTPStatistics(int channel, unsigned int& averageJitterMs, unsigned int& maxJitterMs,
                                      unsigned int& discardedPackets) {
    return WithChannel(channel, [&](Channel& c) {
        // Jitter is kept in RTP clock units, so it is divided by samples per millisecond: at 8000
        // Hz perMs is 8, and a jitter of 160 gives 20 ms. The max keeps the divisor at least 1 for
        // clocks below 1000 Hz.
        unsigned perMs = static_cast<unsigned>(std::max(1, c.clockRate / 1000));
        averageJitterMs = c.receiveStats.averageJitter() / perMs;
        maxJitterMs = c.receiveStats.maxJitter() / perMs;
        discardedPackets = c.discarded;
        return 0;
    });
}

int VoiceEngineImpl::GetNetworkStatistics(int channel, NetworkStatistics& stats) {
    return WithChannel(channel, [&](Channel& c) {
        spx_int32_t margin = 0;
        jitter_buffer_ctl(c.jitter, JITTER_BUFFER_GET_MARGIN, &margin);
        int frames = c.framesConcealed + c.framesDecoded;
        // Sizes are in samples at kEngineRate: at 16 kHz, 320 samples give 20 ms.
        stats.currentBufferSize = static_cast<unsigned short>(c.playout.size() * 1000 / kEngineRate);
        stats.preferredBufferSize = static_cast<unsigned short>(std::max(0, margin) * 1000 / kEngineRate);
        rtp::ReportBlockData b = c.receiveStats.Current();
        // fractionLost is out of 256 and the rate is Q14 (16384 is all): 64/256 gives 4096.
        stats.currentPacketLossRate = static_cast<unsigned short>(b.fractionLost * 16384 / 256);
        stats.currentExpandRate =
            static_cast<unsigned short>(frames ? static_cast<long long>(c.framesConcealed) * 16384 / frames : 0);
        stats.packetsReceived = static_cast<int>(c.receiveStats.packets());
        stats.packetsLost = std::max(0, c.receiveStats.cumulativeLost());
        stats.packetsDiscarded = static_cast<int>(c.discarded);
        stats.framesConcealed = c.framesConcealed;
        return 0;
    });
}

int VoiceEngineImpl::OnRtcp(Channel& c, const std::uint8_t* data, std::size_t length) {
    rtp::RtcpInfo info;
    // An unparsable packet counts as discarded and is the only case that returns -1.
    if (!rtp::ParseRtcp(data, length, &info)) {
        ++c.discarded;
        return -1;
    }
    // Only the followed stream's reports count (a stranger's or a forger's
    // at the relay's address would move the far end's figures); before any
    // stream is followed, receiver reports about this side's stream do.
    const bool followed = c.receivedAny && info.senderSsrc == c.remoteSsrc;
    if (c.receivedAny && !followed) return 0;
    // Sender info is taken only from the followed stream, so none is stored before the first RTP
    // packet.
    if (info.hasSenderInfo && followed) {
        c.haveSenderInfo = true;
        c.remoteSender.NTPseconds = static_cast<unsigned>(info.ntp >> 32);
        c.remoteSender.NTPfraction = static_cast<unsigned>(info.ntp);
        c.remoteSender.RTPtimeStamp = info.rtpTimestamp;
        c.remoteSender.senderPacketCount = info.packets;
        c.remoteSender.senderOctetCount = info.octets;
        // The middle 32 bits (the low 16 of the seconds, the high 16 of the fraction) are the LSR
        // form that the next report echoes.
        c.lastSrNtpMiddle = static_cast<std::uint32_t>(info.ntp >> 16);
        c.lastSrArrivalMs = elapsedMs_;
    }
    for (const rtp::ReportBlockData& b : info.blocks) {
        // Only blocks about this side's SSRC matter, and assign keeps just the latest one.
        if (b.ssrc != c.ssrc) continue;
        ReportBlock block;
        block.senderSSRC = info.senderSsrc;
        block.sourceSSRC = b.ssrc;
        block.fractionLost = b.fractionLost;
        block.cumulativeNumPacketsLost = static_cast<unsigned>(std::max(0, b.cumulativeLost));
        block.extendedHighestSequenceNumber = b.extendedMax;
        block.interarrivalJitter = b.jitter;
        block.lastSRTimestamp = b.lastSR;
        block.delaySinceLastSR = b.delaySinceLastSR;
        c.remoteBlocks.assign(1, block);
        // A zero LSR means the far end has had no sender report from here, so no round trip can be
        // measured.
        if (b.lastSR != 0) {
            std::uint32_t now = static_cast<std::uint32_t>(NtpNow() >> 16);
            // Unsigned subtraction in 1/65536 s units stays correct across the wrap; 6554 units
            // become 6554 * 1000 >> 16 = 100 ms.
            std::uint32_t rtt = now - b.lastSR - b.delaySinceLastSR;
            c.rttMs = static_cast<int>((static_cast<std::uint64_t>(rtt) * 1000) >> 16);
        }
    }
    return 0;
}

std::uint64_t VoiceEngineImpl::NtpNow() const {
    double t = baseSeconds_ + static_cast<double>(elapsedMs_) / 1000.0;
    auto seconds = static_cast<std::uint64_t>(t);
    // The fraction is scaled to 2^32: at t = 10.5 it is 0x80000000.
    auto fraction = static_cast<std::uint64_t>((t - static_cast<double>(seconds)) * 4294967296.0);
    return ((seconds + kNtpEpochOffset) << 32) | fraction;
}

void VoiceEngineImpl::MaybeSendRtcp(Channel& c) {
    if (!c.rtcp || !c.transport || !(c.sending || c.receiving)) return;
    // A negative nextRtcpMs means no report is scheduled yet; the first one comes kFirstRtcpMs
    // later, then one every kRtcpIntervalMs.
    if (c.nextRtcpMs < 0) c.nextRtcpMs = elapsedMs_ + kFirstRtcpMs;
    if (elapsedMs_ < c.nextRtcpMs) return;
    c.nextRtcpMs = elapsedMs_ + kRtcpIntervalMs;
    std::uint8_t packet[64];
    rtp::ReportBlockData block;
    // A report block goes out only once RTP has been received, and it describes the followed
    // remote stream.
    bool haveBlock = c.receiveStats.started();
    if (haveBlock) {
        block = c.receiveStats.MakeReport();
        block.ssrc = c.remoteSsrc;
        if (c.lastSrArrivalMs >= 0) {
            block.lastSR = c.lastSrNtpMiddle;
            // DLSR is in 1/65536 s: a report 500 ms after the sender report arrived gives 500 *
            // 65536 / 1000 = 32768.
            block.delaySinceLastSR = static_cast<std::uint32_t>((elapsedMs_ - c.lastSrArrivalMs) * 65536 / 1000);
        }
    }
    std::size_t length;
    // Once any RTP has been sent, the report is a sender report; until then it is a receiver
    // report.
    if (c.packetsSent > 0) {
        length = rtp::WriteSenderReport(packet, c.ssrc, NtpNow(), c.lastRtpTimestamp, c.packetsSent, c.octetsSent,
                                        haveBlock ? &block : nullptr);
    } else {
        length = rtp::WriteReceiverReport(packet, c.ssrc, haveBlock ? &block : nullptr);
    }
    c.transport->SendRTCPPacket(c.id, packet, length);
}

}  // namespace voiceengine
