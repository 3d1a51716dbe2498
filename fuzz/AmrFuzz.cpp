// Fuzzes the voice conversion's readers: the CAF sample offset, the 3GP
// unwrapping and the AMR-NB decoding (through opencore-amr) of arbitrary
// bytes, and the encoding of arbitrary samples. An offset lies inside the
// input; an unwrapped file is never longer than its input plus the signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "messaging/lib/AmrDataConverter.h"
#include "messaging/lib/detail/AmrFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (tkdetail::cafSampleOffset(bytes) > size) std::abort();
    auto unwrapped = tkdetail::unwrap3gp(bytes);
    if (unwrapped && unwrapped->size() > size + tkdetail::kAmrSignature.size()) std::abort();
    auto& converter = AmrDataConverter::shareAmrDataConverter();
    auto wave = converter.DecodeAMRToWAVE(std::string(bytes));
    if (wave && wave->size() >= tkdetail::kWavHeaderSize && wave->compare(0, 4, "RIFF") == 0 &&
        (wave->size() - tkdetail::kWavHeaderSize) % tkdetail::kPcmBytesPerFrame != 0) {
        std::abort();
    }
    // The encoder over bounded input (it is slow per frame): the first byte
    // picks the sample format.
    if (size > 0 && size <= 8192) {
        const int channels = (data[0] & 1) ? 2 : 1;
        const int bits = (data[0] & 2) ? 16 : 8;
        converter.EncodeWAVEToAMR(std::string(bytes.substr(1)), channels, bits);
    }
    return 0;
}
