// The voice engine's transport glue: a channel's external transport and
// the packets it hands in. OnRtp checks a received RTP packet, counts it in
// the receiver statistics and puts it into the channel's jitter buffer; the
// RTCP packets go to the statistics (OnRtcp).
//
// The jitter buffer (speexdsp) is given only packets of the one stream
// playout follows, each spanning that stream's frame and placed on its
// frame grid, and none far behind or ahead of it: packets of another SSRC
// while the stream is alive and until the other has kept coming
// (kNewStreamPackets), and late or far-ahead ones, are dropped here.
// So the buffer never hands playout less than it asked for, the one case in
// which the library warns on standard error, and a stranger or a burst of
// stale packets can neither restart the buffer nor teach it a delay of
// seconds.
//
// Threads: registering on the media session's callers; the received packets
// on the transport's socket thread. Guards: the channel's transport, receive
// statistics and jitter buffer with the engine's `mutex_`. Sends go out from
// the tick with the mutex held, so a transport never calls back in.
#include <algorithm>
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

namespace {

// Notes a dropped packet in the trace: the first ten of a kind, then every
// thousandth, so a flood leaves a few lines.
void TraceDropped(const Channel& c, std::uint64_t count, const char* why) {
    if (count <= 10 || count % 1000 == 0) {
        Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "channel(%d) %s, %llu packets dropped", c.id, why,
                   static_cast<unsigned long long>(count));
    }
}

}  // namespace

bool VoiceEngineImpl::Persists(Channel& c, const rtp::Header& h, int span) {
    Channel::NewStream& n = c.newStream;
    // Its packets must follow each other: a sender's stream, not junk.
    auto step = static_cast<std::uint16_t>(h.sequence - n.sequence);
    if (n.packets > 0 && n.ssrc == h.ssrc && n.span == span && step >= 1 && step <= 100) {
        ++n.packets;
    } else {
        n = {h.ssrc, span, h.sequence, 1};
    }
    n.sequence = h.sequence;
    return n.packets >= kNewStreamPackets;
}

void VoiceEngineImpl::TakeStream(Channel& c, const rtp::Header& h, const CodecInst& codec, int span) {
    if (!c.receivedAny || h.ssrc != c.remoteSsrc) {
        // A new sender: its statistics start afresh.
        c.receiveStats = rtp::ReceiveStatistics();
        if (c.receivedAny) {
            Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "channel(%d) plays the stream of ssrc 0x%08x", c.id, h.ssrc);
        }
    }
    jitter_buffer_reset(c.jitter);
    c.buffering = false;
    c.packetsBuffered = 0;
    c.receivedAny = true;
    c.remoteSsrc = h.ssrc;
    c.streamSpan = span;
    c.streamTimestamp = h.timestamp;
    c.streamPosition = static_cast<std::uint32_t>(static_cast<std::uint64_t>(h.timestamp) * kEngineRate /
                                                  static_cast<std::uint64_t>(codec.plfreq));
    c.streamNewestMs = c.streamHeardMs = elapsedMs_;
    c.newStream = {};
    c.latePackets = 0;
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
    const int span = codec ? audiocodecs::FrameSamples(*codec) : 0;
    if (span <= 0 || kJitterStep % span != 0) {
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
    // Another sender's packets (a stranger's among the stream, a forger's
    // at the relay's address, or junk) are dropped while the stream is
    // alive, however many come, and then until one of them keeps coming: a
    // far end that starts its channel afresh stops its old stream and sends
    // a new SSRC, and playout then follows it.
    if (!c.receivedAny) {
        TakeStream(c, h, *codec, span);
    } else if (h.ssrc != c.remoteSsrc || span != c.streamSpan) {
        const bool persists = Persists(c, h, span);
        if (!persists || elapsedMs_ - c.streamHeardMs < kStreamSilentMs) {
            ++c.discarded;
            TraceDropped(c, ++c.foreignDrops, "packet of another stream");
            return 0;
        }
        TakeStream(c, h, *codec, span);
    } else {
        c.newStream = {};
    }
    // The buffer counts in 16 kHz samples whatever the codec's clock: the
    // packet's place is carried on from the stream's newest packet, so a
    // change of clock or a wrap of the timestamp makes no jump, and put on
    // the stream's frame grid.
    auto sent = static_cast<std::int32_t>(h.timestamp - c.streamTimestamp);
    std::int64_t at = static_cast<std::int64_t>(c.streamPosition) +
                      static_cast<std::int64_t>(sent) * kEngineRate / static_cast<std::int64_t>(codec->plfreq);
    auto off = static_cast<std::int32_t>(static_cast<std::uint32_t>(at) - c.streamPosition) % span;
    if (off < 0) off += span;
    at += 2 * off < span ? -off : span - off;
    auto position = static_cast<std::uint32_t>(at);
    // Far behind the stream's newest packet or behind playout, or far ahead
    // of where the stream should be by now, at any moment of the call: the
    // jitter buffer would learn a delay that long, and the stream's place
    // and its jitter would move with a packet that is not the stream's. A
    // stream that sends only such packets for a while has moved its
    // timestamps for good, and playout starts afresh with it.
    auto behind = static_cast<std::int32_t>(c.streamPosition - (position + static_cast<std::uint32_t>(span)));
    if (c.buffering) {
        behind = std::max(behind, static_cast<std::int32_t>(jitter_buffer_get_pointer_timestamp(c.jitter) -
                                                            (position + static_cast<std::uint32_t>(span))));
    }
    const std::int64_t ahead = static_cast<std::int64_t>(static_cast<std::int32_t>(position - c.streamPosition)) -
                               (elapsedMs_ - c.streamNewestMs) * kEngineRate / 1000;
    if (behind > kLateWindow || ahead > kAheadWindow) {
        if (c.latePackets++ == 0) c.lateSinceMs = elapsedMs_;
        if (c.latePackets < kNewStreamPackets || elapsedMs_ - c.lateSinceMs < kLateRunMs) {
            ++c.discarded;
            if (behind > kLateWindow) {
                // Still received (a late duplicate of the stream, say), but
                // not in the jitter: it says nothing of the network's.
                c.receiveStats.ReceivedLate(h.sequence, h.payloadLength);
                TraceDropped(c, ++c.lateDrops, "packet far behind playout");
            } else {
                TraceDropped(c, ++c.aheadDrops, "packet far ahead of the stream");
            }
            return 0;
        }
        TakeStream(c, h, *codec, span);
        position = c.streamPosition;
    } else {
        c.latePackets = 0;
    }
    c.streamHeardMs = elapsedMs_;
    if (sent > 0) {
        c.streamTimestamp = h.timestamp;
        c.streamPosition = position;
        c.streamNewestMs = elapsedMs_;
    }
    c.lastPayloadType = h.payloadType;
    c.clockRate = codec->plfreq;
    auto arrival = static_cast<std::uint32_t>(elapsedMs_ * codec->plfreq / 1000);
    c.receiveStats.Received(h.sequence, h.timestamp, arrival, h.payloadLength);
    JitterBufferPacket packet{};
    std::vector<char> copy(data + h.headerLength, data + h.headerLength + h.payloadLength);
    packet.data = copy.data();
    packet.len = static_cast<spx_uint32_t>(copy.size());
    packet.timestamp = position;
    packet.span = static_cast<spx_uint32_t>(span);
    packet.sequence = h.sequence;
    packet.user_data = h.payloadType;
    // The buffer library complains on standard error for every packet
    // it cannot hold: a full buffer drops the packet here instead, and
    // says so in the trace a bounded number of times.
    spx_int32_t held = 0;
    jitter_buffer_ctl(c.jitter, JITTER_BUFFER_GET_AVALIABLE_COUNT, &held);
    if (held >= kJitterPacketLimit) {
        ++c.discarded;
        TraceDropped(c, ++c.jitterFullDrops, "jitter buffer full");
        return 0;
    }
    jitter_buffer_put(c.jitter, &packet);
    ++c.packetsBuffered;
    return 0;
}

}  // namespace voiceengine
