// The voice engine's codec list and its encoders and decoders. Audio enters
// and leaves a codec at the engine's rate (16 kHz mono); codecs at other
// rates resample inside. See VoiceEngine.h for which entries are carried by
// what.
//
// Thread contract: the list is constant; an encoder or decoder belongs to
// one channel and is used under its engine's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "velk4ios/engine/VoiceEngine.h"

constexpr int kEngineRate = 16000;
constexpr int kSamplesPer10ms = kEngineRate / 100;

// Linear resampling of mono 16-bit audio between two fixed rates (speexdsp).
class Resampler {
public:
    Resampler(int inRate, int outRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    // Returns the samples written to `out`.
    std::size_t Process(const std::int16_t* in, std::size_t inLength, std::int16_t* out, std::size_t outCapacity);

private:
    void* state_ = nullptr;
    bool same_;
};

class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    // 16 kHz samples per packet.
    virtual int FrameSamples() const = 0;
    // Encodes FrameSamples() samples; returns the bytes written or -1.
    virtual int Encode(const std::int16_t* pcm, std::uint8_t* out, std::size_t capacity) = 0;
    virtual void SetDtx(bool) {}
    virtual void SetFec(bool) {}
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Decodes one packet to 16 kHz samples; returns the count or -1.
    virtual int Decode(const std::uint8_t* data, std::size_t length, std::int16_t* out, std::size_t capacity) = 0;
    // Fills `samples` samples in place of a lost packet.
    virtual void Conceal(std::int16_t* out, int samples) = 0;
};

namespace audiocodecs {
const std::vector<CodecInst>& List();
// The entry with this payload type and name, or null.
const CodecInst* Find(const CodecInst& codec);
const CodecInst* FindByPayloadType(int payloadType);
// Null when the entry has no codec here (refused as a send codec).
std::unique_ptr<AudioEncoder> MakeEncoder(const CodecInst& codec);
std::unique_ptr<AudioDecoder> MakeDecoder(const CodecInst& codec);
// The 16 kHz samples of one packet of `codec`.
int FrameSamples(const CodecInst& codec);
}  // namespace audiocodecs
