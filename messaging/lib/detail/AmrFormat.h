// File-format pieces of the voice conversion: the AMR-NB frame sizes, the
// WAV header, the CAF sample offset and the 3GP unwrapping.
// Pure functions, thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tkdetail {

inline constexpr std::string_view kAmrSignature = "#!AMR\n";
inline constexpr std::size_t kSamplesPerFrame = 160;
inline constexpr std::size_t kPcmBytesPerFrame = 320;
inline constexpr std::size_t kWavHeaderSize = 48;

// Size in bytes (header included) of a frame of `frameType`; 0 for types
// without a size (8 to 15).
std::size_t amrFrameSize(unsigned frameType);
// The frame type in a frame header byte.
inline unsigned amrFrameType(unsigned char header) {
    return (header >> 3) & 0x0F;
}

// The WAV header for `frames` frames of 160 samples.
std::string wavHeader(std::size_t frames);

// Where the samples of a recording begin: after the audio-data chunk of a
// CAF file whose first chunks are "desc", "free", "data"; else 0.
std::size_t cafSampleOffset(std::string_view data);

// "#!AMR\n" plus the frames of the media box of a 3GP file; the input itself
// when it is not one (too short, no "ftyp"); nothing when its boxes do not
// fit in the data.
std::optional<std::string> unwrap3gp(std::string_view data);

}  // namespace tkdetail
