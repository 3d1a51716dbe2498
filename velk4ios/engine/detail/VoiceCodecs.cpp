// The voice engine's codecs: the codec list, a channel's send codec, voice
// detection with DTX and FEC settings, the send path of the tick (a
// channel's 10 ms of microphone → encoder → RTP → transport) and the
// playout's decoding (jitter buffer → decoder or concealment).
//
// Threads: the settings on the media session's callers; Send and
// Receive10ms on the tick's thread. Guards: each channel's encoder, decoders
// and jitter buffer with the engine's `mutex_` (the settings take it, the
// tick holds it).
#include <algorithm>
#include <cstring>

#include "velk4ios/Trace.h"
#include "velk4ios/engine/detail/VoiceEngineImpl.h"

namespace voiceengine {

int VoiceEngineImpl::GetCodec(int index, CodecInst& codec) {
    if (index < 0 || index >= NumOfCodecs()) return Fail(kVoeInvalidArgument);
    codec = audiocodecs::List()[static_cast<std::size_t>(index)];
    return 0;
}

int VoiceEngineImpl::SetSendCodec(int channel, const CodecInst& codec) {
    return WithChannel(channel, [&](Channel& c) {
        auto encoder = audiocodecs::MakeEncoder(codec);
        if (!encoder) {
            Trace::Add(kTraceError, kTraceVoice, kTraceId, "SetSendCodec() codec %s/%d not supported", codec.plname,
                       codec.plfreq);
            return Fail(kVoeCodecError);
        }
        encoder->SetDtx(c.vad && !c.dtx ? false : c.vad);
        encoder->SetFec(c.fec);
        c.encoder = std::move(encoder);
        c.sendCodec = *audiocodecs::Find(codec);
        c.haveSendCodec = true;
        c.pending.clear();
        return 0;
    });
}

int VoiceEngineImpl::GetSendCodec(int channel, CodecInst& codec) {
    return WithChannel(channel, [&](Channel& c) {
        if (!c.haveSendCodec) return Fail(kVoeCodecError);
        codec = c.sendCodec;
        return 0;
    });
}

int VoiceEngineImpl::GetRecCodec(int channel, CodecInst& codec) {
    return WithChannel(channel, [&](Channel& c) {
        const CodecInst* entry = audiocodecs::FindByPayloadType(c.lastPayloadType);
        if (!entry) return Fail(kVoeCodecError);
        codec = *entry;
        return 0;
    });
}

int VoiceEngineImpl::SetVADStatus(int channel, bool enable, VadModes mode, bool disableDTX) {
    return WithChannel(channel, [&](Channel& c) {
        c.vad = enable;
        c.vadMode = mode;
        c.dtx = !disableDTX;
        if (c.encoder) c.encoder->SetDtx(enable && !disableDTX);
        return 0;
    });
}

int VoiceEngineImpl::GetVADStatus(int channel, bool& enabled, VadModes& mode, bool& disabledDTX) {
    return WithChannel(channel, [&](Channel& c) {
        enabled = c.vad;
        mode = c.vadMode;
        disabledDTX = !c.dtx;
        return 0;
    });
}

int VoiceEngineImpl::SetFECStatus(int channel, bool enable, int redPayloadtype) {
    return WithChannel(channel, [&](Channel& c) {
        c.fec = enable;
        c.redPayloadType = redPayloadtype;
        if (c.encoder) c.encoder->SetFec(enable);
        return 0;
    });
}

int VoiceEngineImpl::GetFECStatus(int channel, bool& enabled, int& redPayloadtype) {
    return WithChannel(channel, [&](Channel& c) {
        enabled = c.fec;
        redPayloadtype = c.redPayloadType;
        return 0;
    });
}

void VoiceEngineImpl::Send(Channel& c, const std::int16_t* mic) {
    if (!c.encoder || !c.transport) return;
    std::int16_t frame[kSamplesPer10ms];
    if (c.mute) {
        std::fill(frame, frame + kSamplesPer10ms, 0);
    } else {
        std::memcpy(frame, mic, sizeof frame);
    }
    if (c.fileAsMic.active) {
        std::int16_t file[kSamplesPer10ms];
        c.fileAsMic.Read(file);
        for (int i = 0; i < kSamplesPer10ms; ++i) {
            int v = c.fileAsMic.mix && !c.mute ? frame[i] + file[i] : file[i];
            frame[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
        }
    }
    c.pending.insert(c.pending.end(), frame, frame + kSamplesPer10ms);
    auto samples = static_cast<std::size_t>(c.encoder->FrameSamples());
    while (samples > 0 && c.pending.size() >= samples) {
        std::uint8_t packet[rtp::kHeaderSize + 1500];
        int n = c.encoder->Encode(c.pending.data(), packet + rtp::kHeaderSize, 1500);
        c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<long>(samples));
        std::uint32_t timestamp = c.timestamp;
        c.timestamp += static_cast<std::uint32_t>(c.sendCodec.pacsize);
        if (n < 0) {
            Trace::Add(kTraceError, kTraceVoice, kTraceId, "channel(%d) encode fail", c.id);
            continue;
        }
        // Opus in DTX answers silence with a 1-2 byte packet: nothing to send.
        if (c.vad && c.dtx && n <= 2) continue;
        rtp::WriteHeader(packet, static_cast<std::uint8_t>(c.sendCodec.pltype), false, c.sequence++, timestamp, c.ssrc);
        std::size_t length = rtp::kHeaderSize + static_cast<std::size_t>(n);
        if (c.transport->SendPacket(c.id, packet, length) > 0) {
            ++c.packetsSent;
            c.octetsSent += static_cast<std::uint32_t>(n);
        }
        c.lastRtpTimestamp = timestamp;
    }
}

// Fills 10 ms of a channel's received audio.
void VoiceEngineImpl::Receive10ms(Channel& c, std::int16_t* out) {
    while (c.playout.size() < static_cast<std::size_t>(kSamplesPer10ms)) {
        if (!c.buffering) {
            // Playout starts once two packets wait, so that a packet
            // a frame late still comes in time.
            if (c.packetsBuffered < kPrebufferPackets) {
                c.playout.insert(c.playout.end(), kSamplesPer10ms, 0);
                break;
            }
            c.buffering = true;
        }
        // Every packet the buffer holds spans the stream's frame (OnRtp):
        // asking for that much, playout never gets less than it asked for.
        int span = c.streamSpan > 0 ? c.streamSpan : kJitterStep;
        char buffer[kMaxPayloadBytes];
        JitterBufferPacket packet{};
        packet.data = buffer;
        packet.len = sizeof buffer;
        spx_int32_t offset = 0;
        int result = jitter_buffer_get(c.jitter, &packet, span, &offset);
        std::vector<std::int16_t> decoded(static_cast<std::size_t>(std::max(span, 960)));
        int n = 0;
        if (result == JITTER_BUFFER_OK) {
            auto it = c.decoders.find(static_cast<int>(packet.user_data));
            if (it != c.decoders.end()) {
                n = it->second->Decode(reinterpret_cast<const std::uint8_t*>(packet.data), packet.len, decoded.data(),
                                       decoded.size());
                span = static_cast<int>(packet.span);
            }
            if (n > 0) {
                ++c.framesDecoded;
            } else {
                n = 0;
            }
        }
        if (result == JITTER_BUFFER_INSERTION && packet.span > 0 && packet.span <= decoded.size()) {
            span = static_cast<int>(packet.span);  // the buffer grows by this much
        }
        if (n == 0) {
            auto it = c.decoders.find(c.lastPayloadType);
            if (it != c.decoders.end()) {
                it->second->Conceal(decoded.data(), span);
            } else {
                std::fill(decoded.begin(), decoded.begin() + span, 0);
            }
            n = span;
            ++c.framesConcealed;
        }
        c.playout.insert(c.playout.end(), decoded.begin(), decoded.begin() + n);
        jitter_buffer_tick(c.jitter);
    }
    std::memcpy(out, c.playout.data(), kSamplesPer10ms * sizeof(std::int16_t));
    c.playout.erase(c.playout.begin(), c.playout.begin() + kSamplesPer10ms);
    if (c.rxProcessing) c.rxProcessing->ProcessCapture(out, 0);
}

}  // namespace voiceengine
