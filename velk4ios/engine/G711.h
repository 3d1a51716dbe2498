// G.711 mu-law and A-law sample coding (ITU-T G.711), used by the PCMU and
// PCMA codecs and by mu-law WAV files. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace g711 {
std::uint8_t LinearToUlaw(std::int16_t sample);
std::int16_t UlawToLinear(std::uint8_t code);
std::uint8_t LinearToAlaw(std::int16_t sample);
std::int16_t AlawToLinear(std::uint8_t code);
}  // namespace g711
