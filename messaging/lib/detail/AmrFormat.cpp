/*
 * Byte-level helpers for the voice conversion. Big-endian readers walk CAF chunk headers and 3GP
 * box sizes, and a little-endian writer builds the 48-byte WAV header. A bit-rate table gives the
 * AMR-NB frame sizes. Each function reads only its arguments and shares no state, so calls may
 * come in any order.
 */
#include "messaging/lib/detail/AmrFormat.h"

#include <cmath>
#include <cstdint>

namespace tkdetail {

namespace {

std::uint32_t readBigEndian32(std::string_view data, std::size_t at) {
    std::uint32_t v = 0;
    // The caller must make sure at + 4 is within data, because nothing is checked here. For
    // example, bytes 00 00 01 00 give 256.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
}

std::uint64_t readBigEndian64(std::string_view data, std::size_t at) {
    // High word first. The caller must make sure at + 8 is within data.
    return (static_cast<std::uint64_t>(readBigEndian32(data, at)) << 32) | readBigEndian32(data, at + 4);
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    // Least significant byte first. For example, 40 with bytes 2 gives 28 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::size_t amrFrameSize(unsigned frameType) {
    static const int kBitRates[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
    // Example for type 7: 12200 / 50 = 244 bits, / 8 = 30.5, + 0.5 floored = 31, plus the header
    // byte = 32. For type 0: 95 bits, 11.875, 12, so 13.
    if (frameType >= 8) return 0;
    // One header byte plus the speech bits of 20 ms, halves going up.
    return 1 + static_cast<std::size_t>(std::floor(kBitRates[frameType] / 50.0 / 8.0 + 0.5));
}

std::string wavHeader(std::size_t frames) {
    // Each frame is 160 samples of 2 bytes. For example, 50 frames, one second at 8000 Hz, give
    // 16000 bytes.
    auto dataSize = static_cast<std::uint32_t>(frames * kPcmBytesPerFrame);
    std::string h;
    h.reserve(kWavHeaderSize);
    h += "RIFF";
    // The RIFF size excludes its own first 8 bytes, so it is 48 - 8 = 40 plus the sample data.
    appendLittleEndian(h, 40 + dataSize, 4);
    h += "WAVEfmt ";
    appendLittleEndian(h, 20, 4);     // format chunk length
    appendLittleEndian(h, 1, 2);      // integer PCM
    appendLittleEndian(h, 1, 2);      // channels
    appendLittleEndian(h, 8000, 4);   // samples per second
    appendLittleEndian(h, 16000, 4);  // bytes per second
    appendLittleEndian(h, 2, 2);      // bytes per sample frame
    appendLittleEndian(h, 16, 2);     // bits per sample
    // These four zero bytes are counted in the format length of 20 (16 standard bytes + 4). That
    // brings the header to kWavHeaderSize: 4+4+8+4+16+4+4+4 = 48.
    appendLittleEndian(h, 0, 4);
    h += "data";
    appendLittleEndian(h, dataSize, 4);
    return h;
}

std::size_t cafSampleOffset(std::string_view data) {
    // A short input gives a shorter substr, so the comparison fails instead of throwing.
    if (data.substr(0, 4) != "caff") return 0;
    static const std::string_view kOrder[] = {"desc", "free", "data"};
    // The chunks start after the 8-byte file header. Each chunk header is a 4-byte type and an
    // 8-byte size, and the chunks must come in exactly this order.
    std::size_t at = 8;
    for (const auto& expected : kOrder) {
        if (at + 12 > data.size() || data.substr(at, 4) != expected) return 0;
        if (expected == "data") {
            // The 12-byte chunk header and the 4-byte edit count; the chunk's
            // size is not used, so an unfinished recording converts too.
            return std::min(at + 16, data.size());
        }
        // Only the low 32 bits of the 64-bit chunk size are kept.
        auto size = static_cast<std::uint32_t>(readBigEndian64(data, at + 4));
        if (size == 0) return 0;
        // For example, a "desc" chunk at 8 with size 32 puts the next header at 8 + 12 + 32 = 52.
        at += 12 + static_cast<std::size_t>(size);
    }
    return 0;
}

std::optional<std::string> unwrap3gp(std::string_view data) {
    // Any input that fails this test is passed through unchanged, not refused.
    if (data.size() <= 49 || data.substr(4, 4) != "ftyp") return std::string(data);
    std::uint32_t ftyp = readBigEndian32(data, 0);
    // The box after "ftyp" starts at its size rounded down to a multiple of 4, never before 16.
    // For example, 28 gives 28, 30 gives 16 + 4*3 = 28, and 18 gives 16.
    std::size_t next = ftyp < 20 ? 16 : 16 + 4 * ((static_cast<std::size_t>(ftyp) - 16) / 4);
    if (next > data.size() || data.size() - next < 8) return std::nullopt;
    std::uint32_t media = readBigEndian32(data, next);
    // The media size includes its 8-byte header. Subtracting only after checking media >= 8 keeps
    // both sides from wrapping.
    if (media < 8 || media - 8 > data.size() - next - 8) return std::nullopt;
    std::string out(kAmrSignature);
    // Only the box body follows the AMR signature. Its 8-byte header is skipped.
    out.append(data.substr(next + 8, media - 8));
    return out;
}

}  // namespace tkdetail
