/*
 * Converts between PCM recordings and AMR-NB with the opencore-amrnb codec, creating fresh codec
 * state on each call. Encoding mixes every input frame down to 16-bit mono, encodes it at 12.2
 * kbit/s and appends it after the AMR signature. Decoding unwraps 3GP data when the signature is
 * missing, takes one frame size from the first header byte, decodes frame by frame and prepends a
 * WAV header. The format helpers supply the CAF offset, frame sizes and the header.
 */
#include "messaging/lib/AmrDataConverter.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "messaging/lib/detail/AmrFormat.h"

using namespace tkdetail;

namespace {

// This caps the bytes kept from each encoded frame and sizes the decoder's input buffer.
constexpr std::size_t kMaxEncodedFrame = 32;

// With these deleters, the codec state is released on every return path.
struct EncoderDeleter {
    void operator()(void* state) const { Encoder_Interface_exit(state); }
};
struct DecoderDeleter {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};

// One input sample as signed 16-bit mono.
std::int16_t monoSample(const unsigned char* p, int channels, int bits) {
    if (bits == 16) {
        // Samples are little-endian: bytes 0x34 then 0x12 give 0x1234.
        auto left = static_cast<std::int16_t>(p[0] | (p[1] << 8));
        if (channels == 1) return left;
        auto right = static_cast<std::int16_t>(p[2] | (p[3] << 8));
        // Stereo samples are averaged: left 100 and right -50 give 25.
        return static_cast<std::int16_t>((static_cast<int>(left) + right) / 2);
    }
    // 8-bit samples are unsigned around 128; the left channel of a pair.
    return static_cast<std::int16_t>((static_cast<int>(p[0]) - 128) * 256);
}

}  // namespace

AmrDataConverter& AmrDataConverter::shareAmrDataConverter() {
    static AmrDataConverter converter;
    return converter;
}

std::optional<std::string> AmrDataConverter::EncodeWAVEToAMR(const std::optional<std::string>& data, int channel,
                                                             int nBitsPerSample) const {
    if (!data) return std::nullopt;
    // Unsupported formats are rejected before any codec state is created.
    if ((channel != 1 && channel != 2) || (nBitsPerSample != 8 && nBitsPerSample != 16)) return std::nullopt;
    // The argument 0 turns discontinuous transmission off.
    std::unique_ptr<void, EncoderDeleter> encoder(Encoder_Interface_init(0));
    if (!encoder) return std::nullopt;

    // One frame's worth of input bytes; for example, 160 stereo 16-bit samples take 640 bytes.
    const std::size_t inputFrame = kSamplesPerFrame * channel * (nBitsPerSample / 8);
    const std::size_t sampleBytes = channel * (nBitsPerSample / 8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data->data());
    std::size_t at = cafSampleOffset(*data);

    std::string out(kAmrSignature);
    out.reserve(kAmrSignature.size() + (data->size() - at) / inputFrame * kMaxEncodedFrame);
    short speech[kSamplesPerFrame];
    unsigned char frame[64];
    // Trailing bytes shorter than a full input frame are dropped, not encoded.
    while (data->size() - at >= kPcmBytesPerFrame && data->size() - at >= inputFrame) {
        for (std::size_t i = 0; i < kSamplesPerFrame; ++i) {
            speech[i] = monoSample(bytes + at + i * sampleBytes, channel, nBitsPerSample);
        }
        // MR122 selects the 12.2 kbit/s mode.
        int written = Encoder_Interface_Encode(encoder.get(), MR122, speech, frame, 0);
        // A frame yielding no bytes is skipped, and longer output is cut to 32 bytes.
        if (written > 0)
            out.append(reinterpret_cast<const char*>(frame), std::min<std::size_t>(written, kMaxEncodedFrame));
        at += inputFrame;
    }
    return out;
}

std::optional<std::string> AmrDataConverter::DecodeAMRToWAVE(const std::optional<std::string>& data) const {
    if (!data || data->empty()) return std::nullopt;
    std::optional<std::string> amr = data;
    // Data without the signature is tried as a 3GP container.
    if (data->compare(0, kAmrSignature.size(), kAmrSignature) != 0) amr = unwrap3gp(*data);
    if (!amr || amr->compare(0, kAmrSignature.size(), kAmrSignature) != 0) return std::nullopt;

    const auto* bytes = reinterpret_cast<const unsigned char*>(amr->data());
    const std::size_t size = amr->size();
    std::size_t at = kAmrSignature.size();
    // With fewer than 2 bytes after the signature, the AMR data is returned as it is.
    if (size - at < 2) return amr;
    const unsigned char header = bytes[at];
    // Every frame is assumed to be the size given by the first frame's header.
    const std::size_t frameSize = amrFrameSize(amrFrameType(header));
    // If the type is unknown or the first frame is cut short, the AMR data is returned undecoded.
    if (frameSize == 0 || size - at < frameSize) return amr;

    std::unique_ptr<void, DecoderDeleter> decoder(Decoder_Interface_init());
    if (!decoder) return std::nullopt;
    std::string samples;
    samples.reserve((size - at) / frameSize * kPcmBytesPerFrame);
    std::size_t frames = 0;
    unsigned char input[kMaxEncodedFrame];
    short pcm[kSamplesPerFrame];
    while (true) {
        // Clearing the buffer keeps bytes past frameSize at zero for the decoder.
        std::memset(input, 0, sizeof input);
        std::memcpy(input, bytes + at, frameSize);
        Decoder_Interface_Decode(decoder.get(), input, pcm, 0);
        for (short s : pcm) {
            samples.push_back(static_cast<char>(s & 0xFF));
            samples.push_back(static_cast<char>((s >> 8) & 0xFF));
        }
        ++frames;
        at += frameSize;
        // The next frame starts at the next byte equal to the first header.
        while (at < size && bytes[at] != header) ++at;
        // Decoding ends when no complete frame remains.
        if (at >= size || size - at < frameSize) break;
    }
    // The header is sized from the frame count; samples are stored low byte first.
    return wavHeader(frames) + samples;
}
