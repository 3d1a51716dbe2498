/*
 * Builds the audio encoders and decoders from a fixed table of codec entries. A requested codec is
 * first matched against the table, and the matched entry's name then picks an implementation.
 * SILK, ISAC and opus use an Opus encoder or decoder at the engine rate. PCMU, PCMA and L16 use
 * sample coders that resample between the engine rate and the entry's own rate, and every other
 * entry yields no coder. Frame sizes are the entry's packet duration in engine samples. Resampler
 * wraps the Speex resampler and copies samples through unchanged when the rates match or it could
 * not be created.
 */
#include "velk4ios/engine/AudioCodecs.h"

#include <opus.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "velk4ios/engine/G711.h"

Resampler::Resampler(int inRate, int outRate) : same_(inRate == outRate) {
    if (!same_) {
        int error = 0;
        // Mono at quality 5 on Speex's 0 to 10 scale; a failed init leaves state_ null, so Process
        // falls back to copying.
        state_ =
            speex_resampler_init(1, static_cast<spx_uint32_t>(inRate), static_cast<spx_uint32_t>(outRate), 5, &error);
        if (error != RESAMPLER_ERR_SUCCESS) state_ = nullptr;
    }
}

Resampler::~Resampler() {
    if (state_) speex_resampler_destroy(static_cast<SpeexResamplerState*>(state_));
}

std::size_t Resampler::Process(const std::int16_t* in, std::size_t inLength, std::int16_t* out,
                               std::size_t outCapacity) {
    if (same_ || !state_) {
        // Passthrough copies at most outCapacity samples and reports how many.
        std::size_t n = std::min(inLength, outCapacity);
        if (n > 0) std::memcpy(out, in, n * sizeof *in);
        return n;
    }
    auto inLen = static_cast<spx_uint32_t>(inLength);
    auto outLen = static_cast<spx_uint32_t>(outCapacity);
    // On success the call sets outLen to the samples written; an error reports 0 samples.
    if (speex_resampler_process_int(static_cast<SpeexResamplerState*>(state_), 0, in, &inLen, out, &outLen) !=
        RESAMPLER_ERR_SUCCESS) {
        return 0;
    }
    return outLen;
}

namespace {

// kNone covers the table entries no coder here handles: iLBC, AMR-WB, G722, CN, telephone-event
// and red.
enum class Kind { kOpus, kPcmu, kPcma, kL16, kNone };

CodecInst make(int pt, const char* name, int freq, int pac, int channels, int rate) {
    CodecInst c;
    c.pltype = pt;
    std::snprintf(c.plname, sizeof c.plname, "%s", name);
    c.plfreq = freq;
    c.pacsize = pac;
    c.channels = channels;
    c.rate = rate;
    return c;
}

Kind kindOf(const CodecInst& c) {
    std::string name = c.plname;
    // All three names get the Opus coder, whatever the entry's rate.
    if (name == "SILK" || name == "ISAC" || name == "opus") return Kind::kOpus;
    if (name == "PCMU") return Kind::kPcmu;
    if (name == "PCMA") return Kind::kPcma;
    if (name == "L16") return Kind::kL16;
    return Kind::kNone;
}

// Opus carrying a wideband voice entry: SILK-only at 16 kHz.
class OpusEncoderImpl final : public AudioEncoder {
public:
    explicit OpusEncoderImpl(const CodecInst& c) : frame_(audiocodecs::FrameSamples(c)) {
        int error = 0;
        // The encoder always runs at the engine rate with one channel; the entry only sets the
        // bitrate and frame length.
        enc_ = opus_encoder_create(kEngineRate, 1, OPUS_APPLICATION_VOIP, &error);
        if (error != OPUS_OK) enc_ = nullptr;
        if (!enc_) return;
        // An entry rate of 0 falls back to 32000 bit/s.
        opus_encoder_ctl(enc_, OPUS_SET_BITRATE(c.rate > 0 ? c.rate : 32000));
        opus_encoder_ctl(enc_, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
        opus_encoder_ctl(enc_, OPUS_SET_BANDWIDTH(OPUS_BANDWIDTH_WIDEBAND));
        opus_encoder_ctl(enc_, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_WIDEBAND));
        opus_encoder_ctl(enc_, OPUS_SET_COMPLEXITY(5));
    }
    ~OpusEncoderImpl() override {
        if (enc_) opus_encoder_destroy(enc_);
    }
    bool ok() const { return enc_ != nullptr; }
    int FrameSamples() const override { return frame_; }
    int Encode(const std::int16_t* pcm, std::uint8_t* out, std::size_t capacity) override {
        // frame_ must be a length Opus accepts; every Opus-kind entry in the table is 20 ms (320
        // at 16000, 960 at 48000). Returns the packet's byte count or -1.
        int n = opus_encode(enc_, pcm, frame_, out, static_cast<opus_int32>(capacity));
        return n < 0 ? -1 : n;
    }
    void SetDtx(bool on) override { opus_encoder_ctl(enc_, OPUS_SET_DTX(on ? 1 : 0)); }
    void SetFec(bool on) override {
        opus_encoder_ctl(enc_, OPUS_SET_INBAND_FEC(on ? 1 : 0));
        // Opus only adds in-band FEC when it expects loss, so the loss hint is set together with
        // it.
        opus_encoder_ctl(enc_, OPUS_SET_PACKET_LOSS_PERC(on ? 10 : 0));
    }

private:
    OpusEncoder* enc_ = nullptr;
    int frame_;
};

class OpusDecoderImpl final : public AudioDecoder {
public:
    OpusDecoderImpl() {
        int error = 0;
        // The decoder ignores the entry and always decodes to engine-rate mono.
        dec_ = opus_decoder_create(kEngineRate, 1, &error);
        if (error != OPUS_OK) dec_ = nullptr;
    }
    ~OpusDecoderImpl() override {
        if (dec_) opus_decoder_destroy(dec_);
    }
    bool ok() const { return dec_ != nullptr; }
    int Decode(const std::uint8_t* data, std::size_t length, std::int16_t* out, std::size_t capacity) override {
        int n = opus_decode(dec_, data, static_cast<opus_int32>(length), out, static_cast<int>(capacity), 0);
        return n < 0 ? -1 : n;
    }
    void Conceal(std::int16_t* out, int samples) override {
        // Opus conceals in multiples of 2.5 ms; 10 and 20 ms are fine.
        if (opus_decode(dec_, nullptr, 0, out, samples, 0) < 0) std::fill(out, out + samples, 0);
    }

private:
    OpusDecoder* dec_ = nullptr;
};

// PCMU, PCMA and L16 at their own rate and channel count.
class SampleEncoder final : public AudioEncoder {
public:
    SampleEncoder(const CodecInst& c, Kind kind)
        : kind_(kind),
          channels_(c.channels),
          frame_(audiocodecs::FrameSamples(c)),
          codecFrame_(c.pacsize),
          resampler_(kEngineRate, c.plfreq) {}
    int FrameSamples() const override { return frame_; }
    int Encode(const std::int16_t* pcm, std::uint8_t* out, std::size_t capacity) override {
        // The 64 spare samples take any resampler output beyond one packet.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(codecFrame_) + 64);
        std::size_t n = resampler_.Process(pcm, static_cast<std::size_t>(frame_), samples.data(), samples.size());
        // Zero-padding or trimming to pacsize makes each packet exactly one codec frame, even
        // while the resampler returns fewer samples as it fills its delay.
        samples.resize(static_cast<std::size_t>(codecFrame_), 0);
        (void)n;
        std::size_t bytesPerSample = kind_ == Kind::kL16 ? 2 : 1;
        // Example: PCMU stereo (payload 110) needs 160 x 1 x 2 = 320 bytes; L16 32 kHz stereo
        // (113) needs 320 x 2 x 2 = 1280.
        std::size_t need = samples.size() * bytesPerSample * static_cast<std::size_t>(channels_);
        if (need > capacity) return -1;
        std::size_t at = 0;
        for (std::int16_t s : samples) {
            // The mono input sample is written once for each channel.
            for (int ch = 0; ch < channels_; ++ch) {
                if (kind_ == Kind::kL16) {
                    // L16 is big-endian, high byte first.
                    out[at++] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8);
                    out[at++] = static_cast<std::uint8_t>(s);
                } else {
                    out[at++] = kind_ == Kind::kPcmu ? g711::LinearToUlaw(s) : g711::LinearToAlaw(s);
                }
            }
        }
        return static_cast<int>(at);
    }

private:
    Kind kind_;
    int channels_;
    int frame_;
    int codecFrame_;
    Resampler resampler_;
};

class SampleDecoder final : public AudioDecoder {
public:
    SampleDecoder(const CodecInst& c, Kind kind)
        : kind_(kind), channels_(c.channels), rate_(c.plfreq), resampler_(c.plfreq, kEngineRate) {}
    int Decode(const std::uint8_t* data, std::size_t length, std::int16_t* out, std::size_t capacity) override {
        std::size_t bytesPerSample = kind_ == Kind::kL16 ? 2 : 1;
        std::size_t frame = bytesPerSample * static_cast<std::size_t>(channels_);
        // Example: 640 bytes of L16 16 kHz stereo are 160 four-byte sample frames; a trailing
        // partial frame is dropped.
        std::size_t count = length / frame;
        // A packet shorter than one sample frame carries nothing to play.
        if (count == 0) return 0;
        std::vector<std::int16_t> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = data + i * frame;  // the left (first) channel
            if (kind_ == Kind::kL16) {
                samples[i] = static_cast<std::int16_t>((p[0] << 8) | p[1]);
            } else {
                samples[i] = kind_ == Kind::kPcmu ? g711::UlawToLinear(p[0]) : g711::AlawToLinear(p[0]);
            }
        }
        // The engine-rate sample count these samples stand for, rounded down by the integer
        // division.
        std::size_t expected = count * static_cast<std::size_t>(kEngineRate) / static_cast<std::size_t>(rate_);
        std::size_t n = resampler_.Process(samples.data(), count, out, capacity);
        // The resampler's latency leaves a few samples short: pad to the frame.
        while (n < expected && n < capacity) {
            // Padding repeats the last sample, or 0 when nothing came out, and never passes
            // capacity.
            out[n] = n > 0 ? out[n - 1] : 0;
            ++n;
        }
        return static_cast<int>(n);
    }
    // These codecs have no concealment: a lost frame plays as silence.
    void Conceal(std::int16_t* out, int samples) override { std::fill(out, out + samples, 0); }

private:
    Kind kind_;
    int channels_;
    int rate_;
    Resampler resampler_;
};

}  // namespace

namespace audiocodecs {

const std::vector<CodecInst>& List() {
    // Built once on first call; Find and FindByPayloadType return pointers into it that stay valid
    // for the rest of the program.
    static const std::vector<CodecInst> list = {
        make(103, "ISAC", 16000, 320, 1, 32000),
        make(105, "L16", 8000, 80, 1, 128000),
        make(107, "L16", 16000, 160, 1, 256000),
        make(108, "L16", 32000, 320, 1, 512000),
        make(111, "L16", 8000, 80, 2, 256000),
        make(112, "L16", 16000, 160, 2, 512000),
        make(113, "L16", 32000, 320, 2, 1024000),
        make(0, "PCMU", 8000, 160, 1, 64000),
        make(8, "PCMA", 8000, 160, 1, 64000),
        make(110, "PCMU", 8000, 160, 2, 128000),
        make(118, "PCMA", 8000, 160, 2, 128000),
        make(102, "iLBC", 8000, 240, 1, 13300),
        make(114, "AMR-WB", 16000, 320, 1, 20000),
        make(9, "G722", 16000, 320, 1, 64000),
        make(119, "G722", 16000, 320, 2, 64000),
        make(120, "opus", 48000, 960, 1, 32000),
        make(13, "CN", 8000, 240, 1, 0),
        make(98, "CN", 16000, 480, 1, 0),
        make(99, "CN", 32000, 960, 1, 0),
        make(100, "CN", 48000, 1440, 1, 0),
        make(106, "telephone-event", 8000, 240, 1, 0),
        make(127, "red", 8000, 0, 1, 0),
        make(124, "SILK", 16000, 320, 1, 32000),
    };
    return list;
}

const CodecInst* Find(const CodecInst& codec) {
    for (const CodecInst& c : List()) {
        // pacsize and rate are not compared, so a request with other values still matches its
        // table entry, and the entry's own values are used.
        if (c.pltype == codec.pltype && std::strcmp(c.plname, codec.plname) == 0 && c.plfreq == codec.plfreq &&
            c.channels == codec.channels) {
            return &c;
        }
    }
    return nullptr;
}

const CodecInst* FindByPayloadType(int payloadType) {
    for (const CodecInst& c : List()) {
        // The first match wins; no payload type appears twice in the table.
        if (c.pltype == payloadType) return &c;
    }
    return nullptr;
}

int FrameSamples(const CodecInst& c) {
    // Zero or negative values give 0, as with the red entry's pacsize of 0.
    if (c.plfreq <= 0 || c.pacsize <= 0) return 0;
    // This is the packet duration in engine samples: 160 samples at 8000 Hz are 20 ms, so the
    // result is kEngineRate / 50. The 64-bit product cannot overflow.
    return static_cast<int>(static_cast<long long>(c.pacsize) * kEngineRate / c.plfreq);
}

std::unique_ptr<AudioEncoder> MakeEncoder(const CodecInst& codec) {
    const CodecInst* entry = Find(codec);
    // Codecs not in the table, and table entries of kind kNone, give null.
    if (!entry) return nullptr;
    switch (kindOf(*entry)) {
        case Kind::kOpus: {
            auto e = std::make_unique<OpusEncoderImpl>(*entry);
            // A failed Opus setup gives null rather than an unusable encoder.
            if (!e->ok()) return nullptr;
            return e;
        }
        case Kind::kPcmu:
        case Kind::kPcma:
        case Kind::kL16:
            // Built from the table entry, not the request, so the table's rate, channel count and
            // packet size apply.
            return std::make_unique<SampleEncoder>(*entry, kindOf(*entry));
        case Kind::kNone:
            break;
    }
    return nullptr;
}

std::unique_ptr<AudioDecoder> MakeDecoder(const CodecInst& codec) {
    const CodecInst* entry = Find(codec);
    if (!entry) return nullptr;
    switch (kindOf(*entry)) {
        case Kind::kOpus: {
            // The Opus decoder takes nothing from the entry.
            auto d = std::make_unique<OpusDecoderImpl>();
            if (!d->ok()) return nullptr;
            return d;
        }
        case Kind::kPcmu:
        case Kind::kPcma:
        case Kind::kL16:
            return std::make_unique<SampleDecoder>(*entry, kindOf(*entry));
        case Kind::kNone:
            break;
    }
    return nullptr;
}

}  // namespace audiocodecs
