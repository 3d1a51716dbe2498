// Voice data conversion between recordings and AMR-NB files.
//
// Voice messages are recorded and played as 8 kHz mono 16-bit samples but
// travel as AMR-NB at 12.2 kbit/s. The encoder takes a recording (a CAF file
// of the recorder, or bare samples) and writes "#!AMR\n" plus one 32-byte
// frame per 160 samples. The decoder takes an AMR-NB file (or a 3GP file
// holding one) and writes a WAV file: a 48-byte header (format chunk of 20
// bytes) and 160 samples per frame.
//
// Thread contract: the converter holds no state; any thread, concurrently.
#pragma once

#include <optional>
#include <string>

class AmrDataConverter {
public:
    static AmrDataConverter& shareAmrDataConverter();

    // AMR-NB file of the recording; nothing for absent input or a sample
    // format other than 1 or 2 channels of 8 or 16 bits.
    std::optional<std::string> EncodeWAVEToAMR(const std::optional<std::string>& data, int channel,
                                               int nBitsPerSample) const;
    // WAV file of the AMR-NB (or 3GP) data; nothing when the input is empty
    // or holds no AMR-NB; the AMR-NB data itself when its first frame cannot
    // be read.
    std::optional<std::string> DecodeAMRToWAVE(const std::optional<std::string>& data) const;

private:
    AmrDataConverter() = default;
};
