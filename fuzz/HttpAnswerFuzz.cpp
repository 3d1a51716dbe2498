// Fuzzes the HTTP answer parsers of discovery and download: the bytes are
// fed to the download reader in pieces (with a kept prefix) and parsed as a
// navigation answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol-stack/Sockets/NavDiscovery.h"
#include "protocol-stack/Sockets/UpDown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    NavResponse nav;
    nav.Parse(text);
    Tokalo::CHttpResponse r(size ? std::string(data[0] % 16, 'k') : std::string());
    std::size_t step = size ? 1 + data[size - 1] % 97 : 1;
    for (std::size_t off = 0; off < size; off += step)
        if (!r.AddBytes(text.data() + off, std::min(step, size - off))) break;
    if (r.headerRead) r.headers.GetHeader("Accept-Ranges");
    return 0;
}
