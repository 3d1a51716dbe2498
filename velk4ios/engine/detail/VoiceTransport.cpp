// The voice engine's transport glue: a channel's external transport and
// the packets it hands in. OnRtp checks a received RTP packet, counts it in
// the receiver statistics and puts it into the channel's jitter buffer; the
// RTCP packets go to the statistics (OnRtcp).
//
// Threads: registering on the media session's callers; the received packets
// on the transport's socket thread. Guards: the channel's transport, receive
// statistics and jitter buffer with the engine's `mutex_`. Sends go out from
// the tick with the mutex held, so a transport never calls back in.
#include <vector>

#include "velk4ios/Trace.h"
#include "velk4ios/engine/detail/VoiceEngineImpl.h"

namespace voiceengine {

int VoiceEngineImpl::RegisterExternalTransport(int channel, Transport& transport) {
    return WithChannel(channel, [&](Channel& c) {
        if (c.transport) return Fail(kVoeInvalidArgument);
        c.transport = &transport;
        return 0;
    });
}

int VoiceEngineImpl::DeRegisterExternalTransport(int channel) {
    return WithChannel(channel, [](Channel& c) {
        c.transport = nullptr;
        c.sending = false;
        return 0;
    });
}

int VoiceEngineImpl::ReceivedRTPPacket(int channel, const void* data, std::size_t length) {
    platform::MutexLock lock(mutex_);
    Channel* c = FindChannel(channel);
    return c ? OnRtp(*c, static_cast<const std::uint8_t*>(data), length) : -1;
}

int VoiceEngineImpl::ReceivedRTCPPacket(int channel, const void* data, std::size_t length) {
    platform::MutexLock lock(mutex_);
    Channel* c = FindChannel(channel);
    return c ? OnRtcp(*c, static_cast<const std::uint8_t*>(data), length) : -1;
}

int VoiceEngineImpl::OnRtp(Channel& c, const std::uint8_t* data, std::size_t length) {
    rtp::Header h;
    if (!rtp::ParseHeader(data, length, &h)) {
        ++c.discarded;
        return -1;
    }
    if (!c.receiving || h.payloadLength > kMaxPayloadBytes) {
        ++c.discarded;
        return 0;
    }
    const CodecInst* codec = audiocodecs::FindByPayloadType(h.payloadType);
    if (!codec) {
        ++c.discarded;
        return 0;
    }
    if (!c.decoders.count(h.payloadType)) {
        auto decoder = audiocodecs::MakeDecoder(*codec);
        if (!decoder) {
            ++c.discarded;
            return 0;
        }
        c.decoders[h.payloadType] = std::move(decoder);
    }
    if (c.receivedAny && h.ssrc != c.remoteSsrc) {
        // A new sender: start its statistics and buffer afresh.
        c.receiveStats = rtp::ReceiveStatistics();
        jitter_buffer_reset(c.jitter);
        c.buffering = false;
        c.packetsBuffered = 0;
    }
    c.receivedAny = true;
    c.remoteSsrc = h.ssrc;
    c.lastPayloadType = h.payloadType;
    c.clockRate = codec->plfreq;
    auto arrival = static_cast<std::uint32_t>(elapsedMs_ * codec->plfreq / 1000);
    c.receiveStats.Received(h.sequence, h.timestamp, arrival, h.payloadLength);
    JitterBufferPacket packet{};
    std::vector<char> copy(data + h.headerLength, data + h.headerLength + h.payloadLength);
    packet.data = copy.data();
    packet.len = static_cast<spx_uint32_t>(copy.size());
    // The buffer counts in 16 kHz samples whatever the codec's clock.
    packet.timestamp = static_cast<spx_uint32_t>(static_cast<std::uint64_t>(h.timestamp) * kEngineRate /
                                                 static_cast<std::uint64_t>(codec->plfreq));
    packet.span = static_cast<spx_uint32_t>(audiocodecs::FrameSamples(*codec));
    packet.sequence = h.sequence;
    packet.user_data = h.payloadType;
    // The buffer library complains on standard error for every packet
    // it cannot hold: a full buffer drops the packet here instead, and
    // says so in the trace a bounded number of times.
    spx_int32_t held = 0;
    jitter_buffer_ctl(c.jitter, JITTER_BUFFER_GET_AVALIABLE_COUNT, &held);
    if (held >= kJitterPacketLimit) {
        ++c.discarded;
        if (++c.jitterFullDrops <= 10 || c.jitterFullDrops % 1000 == 0) {
            Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "channel(%d) jitter buffer full, %llu packets dropped", c.id,
                       static_cast<unsigned long long>(c.jitterFullDrops));
        }
        return 0;
    }
    jitter_buffer_put(c.jitter, &packet);
    ++c.packetsBuffered;
    return 0;
}

}  // namespace voiceengine
