// The call screens' two ring sounds, made here because no sound of the
// platform can be copied: the incoming call's ring ("voip/voip_call.mp3")
// and the caller's ring-back tone ("voip/voip_calling_ring.mp3"), each one
// pass of a loop, as 8 kHz mono 16-bit WAV under the file names the kit's
// resource bundle uses (the player reads the bytes, not the name).
// `zorvo-ring-sounds` writes them into resources/Tokalo.bundle/voip/; a test
// checks that the bundled files are what these functions make.
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ringsounds {

inline constexpr int kSampleRate = 8000;
inline constexpr const char* kRingFile = "voip/voip_call.mp3";
inline constexpr const char* kRingBackFile = "voip/voip_calling_ring.mp3";

// Two 0.3 s bursts of a 1000/1250 Hz warble 0.15 s apart, then 0.6 s of
// silence (1.35 s).
std::vector<std::int16_t> ring();
// 0.6 s of 440 + 480 Hz, then 0.6 s of silence (1.2 s).
std::vector<std::int16_t> ringBack();
// Writes both into `bundle` (the folder that holds "voip/"); false when a
// file cannot be written.
bool writeAll(const std::string& bundle);

}  // namespace ringsounds
