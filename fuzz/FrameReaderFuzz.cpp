// Fuzzes the TMTP frame reader and the packet dispatch field reads: the
// input is cut into pieces by its own first bytes and fed through the ring.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol-stack/Sockets/TmtpPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CircularBuffer ring;
    std::unique_ptr<TmtpInPacket> pending;
    std::size_t off = 0;
    std::size_t step = size ? 1 + data[0] % 64 : 1;
    while (off < size) {
        std::size_t n = std::min(step, size - off);
        if (!ring.Write(data + off, n)) break;
        off += n;
        for (;;) {
            std::unique_ptr<TmtpInPacket> p;
            uint16_t partial = 0;
            int r = ReadTmtpPackage(ring, pending, p, partial);
            if (r == TMTP_READ_REFUSED || r == TMTP_READ_ANSWER_TOO_LARGE) return 0;
            if (r != TMTP_READ_PACKET) break;
            UnscrambleTmtpPackage(*p);
            TmtpReader reader(*p);
            uint16_t v16;
            uint32_t v32;
            reader.Skip(8);
            reader.ReadU32(v32);
            reader.GetUtf8String();
            reader.GetUtf8String();
            reader.ReadU16(v16);
        }
    }
    return 0;
}
